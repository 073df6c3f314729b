#pragma once
// The standard streams of command-line tools and of the unattended road.

namespace platform {

// What standard error is connected to.
enum class StdErrorKind { Terminal, Pipe, Other };
StdErrorKind StdErrorConnection();

// Gives a program without standard streams its parent's console. The Windows
// program is a GUI program: the system hands it the standard handles it was
// started with (a redirection, a pipe, or, under Wine, a Unix shell's), but
// started from a console window without any it has none. Then it attaches to
// the console of the process that started it, when that one has a console,
// and its standard output and error write there; it never creates a console
// or a window of its own. Streams it was given stay as they are. Elsewhere
// the standard streams are always the ones the program was started with.
void UseParentConsole();

// Puts standard output into binary mode, so that bytes written to it reach a
// file or a pipe unchanged (Windows would turn LF into CR LF otherwise).
void SetStdoutBinary();

}  // namespace platform
