#pragma once
// An environment variable set or unset for one scope; the value it had
// before, or its absence, comes back when the scope ends, also when a test
// fails inside it.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace testsupport {

class ScopedEnv {
 public:
  // Sets name to value, or unsets it when value is none.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name(std::move(name)) {
    if (const char* old = std::getenv(this->name.c_str())) saved = old;
    if (value)
      ::setenv(this->name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(this->name.c_str());
  }
  ~ScopedEnv() {
    if (saved)
      ::setenv(name.c_str(), saved->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name;
  std::optional<std::string> saved;
};

}  // namespace testsupport
