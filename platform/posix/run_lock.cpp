#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

class FileLock : public RunLock {
 public:
  explicit FileLock(int fd) : fd(fd) {}
  ~FileLock() override { ::close(fd); }

 private:
  int fd;
};

// Whether the path still names the open file: a lock on a file that was
// replaced or removed since it was opened guards nothing.
bool stillNamed(int fd, const std::string& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

std::unique_ptr<RunLock> TryLockFolder(const std::string& folder) {
  const std::string path = folder + "/qdupdate.lock";
  // Another run that replaces the file between the open and the lock makes
  // the lock worthless; then the new file is tried, a few times at most.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // A link in the lock's place is refused rather than followed, so that
    // the run never creates or locks a file somewhere else.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return nullptr;
      throw std::runtime_error("cannot lock " + path + ": " + std::strerror(error));
    }
    if (stillNamed(fd, path)) return std::make_unique<FileLock>(fd);
    ::close(fd);
  }
  throw std::runtime_error("cannot lock " + path + ": the file keeps being replaced");
}

}  // namespace platform
