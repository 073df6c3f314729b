#include "platform/console.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/win32/windows_api.h"

namespace platform {

namespace {

bool given(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}

// Points the C stream and the process's standard handle at the console that
// the process is attached to.
void openConsoleOutput(FILE* stream, DWORD which) {
  if (std::freopen("CONOUT$", "w", stream) == nullptr) return;
  std::setvbuf(stream, nullptr, _IONBF, 0);
  const intptr_t h = _get_osfhandle(_fileno(stream));
  if (h != -1) SetStdHandle(which, reinterpret_cast<HANDLE>(h));
}

}  // namespace

void SetStdoutBinary() {
  _setmode(_fileno(stdout), _O_BINARY);
}

StdErrorKind StdErrorConnection() {
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return StdErrorKind::Other;
  switch (GetFileType(h)) {
    case FILE_TYPE_CHAR:
      return StdErrorKind::Terminal;
    case FILE_TYPE_PIPE:
      return StdErrorKind::Pipe;
    default:
      return StdErrorKind::Other;
  }
}

void UseParentConsole() {
  const bool output = given(STD_OUTPUT_HANDLE);
  const bool error = given(STD_ERROR_HANDLE);
  if (output && error) return;
  // Only a console that exists already is attached; without one the program
  // stays without streams, and its log goes to its log file alone.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!output) openConsoleOutput(stdout, STD_OUTPUT_HANDLE);
  if (!error) openConsoleOutput(stderr, STD_ERROR_HANDLE);
}

}  // namespace platform
