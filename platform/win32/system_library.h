#pragma once
// Loading the system's own DLLs. A DLL named without a folder is looked for
// in the program's folder first, and that folder may hold files the program
// did not bring (an unpacked update, whatever else was put beside it): a file
// there named like a system DLL would run inside the program. System DLLs are
// therefore loaded from the system folder only.

#include "platform/win32/windows_api.h"

namespace platform {

// The system DLL of that file name, loaded from the system folder, or nullptr
// with the reason in GetLastError. Systems that know the search flags (all
// since Windows 8, and Windows 7 with update KB2533623) are asked for the
// system folder alone; older ones refuse the flag, and are given the full
// path in the system folder instead.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace platform
