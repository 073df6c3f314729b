#include "platform/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/native_path.h"

namespace platform {

bool SameFile(const AnsiString& a, const AnsiString& b) {
  struct stat first, second;
  return ::stat(posix::ToNativePath(a).c_str(), &first) == 0 &&
         ::stat(posix::ToNativePath(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

AnsiString ProgramPath() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
  return AnsiString(buffer, static_cast<size_t>(n));
}

AnsiString LastSystemErrorText() {
  return std::strerror(errno);
}

}  // namespace platform
