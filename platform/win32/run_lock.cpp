#include "platform/run_lock.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace platform {

namespace {

class MutexLock : public RunLock {
 public:
  explicit MutexLock(HANDLE mutex) : mutex(mutex) {}
  ~MutexLock() override {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }

 private:
  HANDLE mutex;
};

// The mutex's name for a folder. A name may not hold a backslash outside its
// namespace prefix, and the same folder may be spelt in either case, so the
// path is folded to lower case with its separators replaced. Object names are
// limited to MAX_PATH characters, which a deep working folder plus the
// prefix exceeds: then the name keeps the path's start and ends with a hash
// of the whole folded path, so that two deep folders still get two mutexes.
std::string mutexName(const std::string& folder) {
  std::string path = folder;
  if (!path.empty()) CharLowerBuffA(path.data(), static_cast<DWORD>(path.size()));
  for (char& c : path)
    if (c == '\\' || c == '/' || c == ':') c = '_';
  const std::string prefix = "Global\\qdupdate-";
  constexpr size_t longest = MAX_PATH - 1;
  if (prefix.size() + path.size() <= longest) return prefix + path;
  // FNV-1a over the folded path.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : path) hash = (hash ^ c) * 1099511628211ull;
  char digest[20];
  std::snprintf(digest, sizeof digest, "-%016llx", static_cast<unsigned long long>(hash));
  return prefix + path.substr(0, longest - prefix.size() - 17) + digest;
}

}  // namespace

std::unique_ptr<RunLock> TryLockFolder(const std::string& folder) {
  const std::string name = mutexName(folder);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    // A mutex that a run of another account (the system's scheduled task)
    // made is there but not open to this one: that run holds the folder.
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return nullptr;
    throw std::runtime_error("cannot create the mutex " + name + ": error " +
                             std::to_string(error));
  }
  const DWORD wait = WaitForSingleObject(mutex, 0);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return nullptr;
  }
  return std::make_unique<MutexLock>(mutex);
}

}  // namespace platform
