// Time limits made of several waits: a negative limit never passes, a
// limit of 0 has passed from the start, and a positive one counts down from
// when it was made.

#include <gtest/gtest.h>

#include "net/deadline.h"

namespace {

struct TDeadlineCase {
  int milliseconds;
  int limit;
  int leastLeft;
  int mostLeft;
};

TEST(NetDeadline, RemainingAndLimit) {
  const TDeadlineCase cases[] = {
      {NetNoTimeLimit, NetNoTimeLimit, NetNoTimeLimit, NetNoTimeLimit},
      {-1, NetNoTimeLimit, NetNoTimeLimit, NetNoTimeLimit},
      {0, 0, 0, 0},
      {600000, 600000, 1, 600000},
  };
  for (const TDeadlineCase& c : cases) {
    const TNetDeadline deadline(c.milliseconds);
    EXPECT_EQ(deadline.Limit(), c.limit) << c.milliseconds;
    EXPECT_EQ(deadline.Unlimited(), c.limit == NetNoTimeLimit) << c.milliseconds;
    const int left = deadline.Remaining();
    EXPECT_GE(left, c.leastLeft) << c.milliseconds;
    EXPECT_LE(left, c.mostLeft) << c.milliseconds;
  }
}

}  // namespace
