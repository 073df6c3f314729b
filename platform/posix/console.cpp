#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// POSIX streams carry bytes unchanged already.
void SetStdoutBinary() {}

StdErrorKind StdErrorConnection() {
  if (::isatty(STDERR_FILENO)) return StdErrorKind::Terminal;
  struct stat st {};
  if (::fstat(STDERR_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) return StdErrorKind::Pipe;
  return StdErrorKind::Other;
}

// A program here always has the streams it was started with.
void UseParentConsole() {}

}  // namespace platform
