#pragma once
// Special folders and the current directory, as ANSI-code-page paths.

#include "platform/ansi_text.h"

namespace platform {

constexpr int CSIDL_COMMON_APPDATA = 35;

// The path of a special folder (only the common application-data folder is
// known); ok reports whether the query succeeded. The folder is not created.
AnsiString GetSpecialFolderPath(int csidl, bool& ok);
AnsiString GetCurrentDirectory();
// Makes path the current directory; false when it cannot be entered.
bool SetCurrentDirectory(const AnsiString& path);
AnsiString GetSystemDirectory();
// The Windows folder: on Windows the system's, on Linux the sandbox root's
// "Windows", the system folder's parent.
AnsiString GetWindowsDirectory();

}  // namespace platform
