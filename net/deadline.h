#pragma once
// A time limit for a wait that may be made of several waits: it starts when
// it is made, and each wait takes what is left of it.

#include <chrono>

#include "net/stack.h"

class TNetDeadline {
 public:
  // A limit in milliseconds; NetNoTimeLimit, or any other negative value,
  // for none.
  explicit TNetDeadline(int milliseconds)
      : limit(milliseconds < 0 ? NetNoTimeLimit : milliseconds),
        start(std::chrono::steady_clock::now()) {}

  // The milliseconds left (0 once the limit has passed), or NetNoTimeLimit.
  int Remaining() const {
    if (limit == NetNoTimeLimit) return NetNoTimeLimit;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    return spent >= limit ? 0 : static_cast<int>(limit - spent);
  }

  // The limit as given, or NetNoTimeLimit.
  int Limit() const { return limit; }
  bool Unlimited() const { return limit == NetNoTimeLimit; }

 private:
  int limit;
  std::chrono::steady_clock::time_point start;
};
