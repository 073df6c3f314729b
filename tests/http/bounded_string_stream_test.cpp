// The text stream with a limit: each row is a run of writes, announced
// lengths and moves of the position, each either taken or refused with
// ENetBodyTooLong; a refused step changes nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "http/body_streams.h"

namespace {

enum TStep { kWrite, kSetSize, kSeek };

struct TStepCase {
  TStep step;
  std::string text;  // written by kWrite
  int64_t number;    // the size of kSetSize, the position of kSeek
  bool refused;
};

struct TStreamCase {
  const char* name;
  uint64_t limit;
  std::vector<TStepCase> steps;
  std::string kept;
  int64_t position;
};

TEST(BoundedStringStream, KeepsUpToTheLimit) {
  constexpr int64_t far = std::numeric_limits<int64_t>::max() - 2;
  const TStreamCase cases[] = {
      {"one byte past the limit",
       10,
       {{kWrite, "hello", 0, false}, {kWrite, "world", 0, false}, {kWrite, "!", 0, true}},
       "helloworld",
       10},
      {"announced length past the limit before any byte",
       100,
       {{kSetSize, "", 101, true}, {kSetSize, "", int64_t{64} << 20, true}},
       "",
       0},
      {"announced length at the limit",
       4,
       {{kSetSize, "", 4, false}, {kWrite, "abcd", 0, false}, {kWrite, "e", 0, true}},
       "abcd",
       4},
      {"starts over when the client rewinds",
       4,
       {{kWrite, "abcd", 0, false},
        {kSeek, "", 0, false},
        {kSetSize, "", 0, false},
        {kWrite, "xy", 0, false}},
       "xy",
       2},
      {"overwriting within the limit",
       4,
       {{kWrite, "abcd", 0, false}, {kSeek, "", 1, false}, {kWrite, "XY", 0, false}},
       "aXYd",
       3},
      {"zero limit takes nothing",
       0,
       {{kWrite, "", 0, false}, {kSetSize, "", 0, false}, {kWrite, "a", 0, true}},
       "",
       0},
      {"a write far past the end",
       10,
       {{kWrite, "ab", 0, false}, {kSeek, "", far, false}, {kWrite, "cdefg", 0, true}},
       "ab",
       far},
      {"a limit past what memory can address",
       std::numeric_limits<uint64_t>::max(),
       {{kWrite, "ab", 0, false}, {kSeek, "", far, false}, {kWrite, "cdefg", 0, true}},
       "ab",
       far},
  };
  for (const TStreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    TNetBoundedStringStream s(c.limit);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const TStepCase& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      const AnsiString before = s.DataString();
      bool refused = false;
      try {
        switch (step.step) {
          case kWrite:
            EXPECT_EQ(s.Write(step.text.data(), static_cast<int64_t>(step.text.size())),
                      static_cast<int64_t>(step.text.size()));
            break;
          case kSetSize:
            s.SetSize(step.number);
            break;
          case kSeek:
            s.SetPosition(step.number);
            break;
        }
      } catch (const ENetBodyTooLong& e) {
        refused = true;
        EXPECT_EQ(e.Message, "The body is longer than expected");
        EXPECT_EQ(s.DataString(), before);
      }
      EXPECT_EQ(refused, step.refused);
    }
    EXPECT_EQ(s.DataString(), c.kept);
    EXPECT_EQ(s.Position(), c.position);
  }
}

// Taking the text leaves an empty stream at its start that takes bytes
// again up to the limit.
TEST(BoundedStringStream, TakeEmptiesTheStream) {
  TNetBoundedStringStream s(3);
  s.WriteBuffer("abc", 3);
  EXPECT_EQ(s.Take(), "abc");
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  s.WriteBuffer("xyz", 3);
  EXPECT_THROW(s.WriteBuffer("!", 1), ENetBodyTooLong);
  EXPECT_EQ(s.Take(), "xyz");
}

}  // namespace
