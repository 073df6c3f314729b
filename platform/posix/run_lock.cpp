#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace

std::unique_ptr<RunLock> TryLockFolder(const std::string& folder) {
  const std::string path = folder + "/qdupdate.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return nullptr;
    throw std::runtime_error("cannot lock " + path + ": " + std::strerror(error));
  }
  return std::make_unique<FileLock>(fd);
}

}  // namespace platform
