#pragma once
// Whether two paths name one file, and where the running program's file is:
// the update road keeps the files it runs from and writes to (the program,
// its lock, its log) out of reach of a package's entries, whatever names or
// links lead to them.

#include "platform/ansi_text.h"

namespace platform {

// True when both paths exist and lead to the same file (the same device and
// file number; links followed).
bool SameFile(const AnsiString& a, const AnsiString& b);

// The path of the running program's file, or empty when the system does not
// say.
AnsiString ProgramPath();

// The system's text for the last failed call of this thread (errno, or
// GetLastError on Windows), without a trailing line break.
AnsiString LastSystemErrorText();

}  // namespace platform
