// Deltas built by hand, one feature of the format in each: adds, runs,
// copies in every kind of address mode, copies that overlap their own output
// or run from the source segment into the target window, combined
// instruction codes, and windows that copy from the target written before.

#include <gtest/gtest.h>

#include "tests/vcdiff/vcdiff_test_support.h"

namespace {

using namespace vcdifftest;

// Instruction codes of the default code table.
constexpr char kRunSized = 0;
char AddOf(int size) {
  return static_cast<char>(1 + size);
}  // 0: size follows
char CopyOf(int size, int mode) {  // 0: size follows; else 4 to 18
  return static_cast<char>(19 + 16 * mode + (size == 0 ? 0 : size - 3));
}
char AddThenCopy(int add, int copy, int mode) {
  return static_cast<char>(mode < 6 ? 163 + 12 * mode + 3 * (add - 1) + (copy - 4)
                                    : 235 + 4 * (mode - 6) + (add - 1));
}
char CopyThenAdd(int mode) {
  return static_cast<char>(247 + mode);
}

const std::string kAlphabet = [] {
  std::string s;
  for (int i = 0; i < 20; ++i) s += "abcdefghijklmnopqrstuvwxyz";
  return s;
}();

struct HandmadeCase {
  const char* name;
  std::string source;
  std::string delta;
  std::string target;
};

void PrintTo(const HandmadeCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Of(std::initializer_list<char> bytes) {
  return std::string(bytes);
}

std::vector<HandmadeCase> Cases() {
  const uint64_t s = kAlphabet.size();
  return {
      {"header only", "", Header(), ""},
      {"add without source", "",
       Header() + Window({.TargetLength = 3,
                          .Data = "abc",
                          .Instructions = Of({AddOf(3)}),
                          .Checksum = true,
                          .Target = "abc"}),
       "abc"},
      {"add with its size following", "",
       Header() + Window({.TargetLength = 20,
                          .Data = "0123456789abcdefghij",
                          .Instructions = Of({AddOf(0)}) + Integer(20)}),
       "0123456789abcdefghij"},
      {"run", "",
       Header() + Window({.TargetLength = 5, .Data = "x", .Instructions = Of({kRunSized, 5})}),
       "xxxxx"},
      // Modes 0 (the address itself), 2 and 3 (offsets from the near cache)
      // and 6 and 7 (a byte picking an entry of the same cache).
      {"copies through the address caches", kAlphabet,
       Header() + Window({.Indicator = 1,
                          .SegmentSize = s,
                          .TargetLength = 24,
                          .Instructions = Of({CopyOf(4, 0), CopyOf(4, 2), CopyOf(4, 6),
                                              CopyOf(4, 0), CopyOf(4, 7), CopyOf(4, 3)}),
                          .Addresses = Integer(10) + Integer(5) + Of({10}) + Integer(300) +
                                       Of({44}) + Integer(0)}),
       "klmnpqrsklmnopqropqrpqrs"},
      // Mode 1 counts back from the current position; the copy overlaps the
      // bytes it writes and repeats them.
      {"copy overlapping its output", "",
       Header() + Window({.TargetLength = 9,
                          .Data = "ab",
                          .Instructions = Of({AddOf(2), CopyOf(7, 1)}),
                          .Addresses = Integer(2)}),
       "ababababa"},
      {"copy from the source into the target window", "abcd",
       Header() + Window({.Indicator = 1,
                          .SegmentSize = 4,
                          .TargetLength = 4,
                          .Instructions = Of({CopyOf(4, 0)}),
                          .Addresses = Integer(2)}),
       "cdcd"},
      {"segment inside the source", kAlphabet,
       Header() + Window({.Indicator = 1,
                          .SegmentSize = 5,
                          .SegmentPosition = 27,
                          .TargetLength = 5,
                          .Instructions = Of({CopyOf(0, 0), 5}),
                          .Addresses = Integer(0),
                          .Checksum = true,
                          .Target = "bcdef"}),
       "bcdef"},
      {"add then copy, copy then add", kAlphabet,
       Header() + Window({.Indicator = 1,
                          .SegmentSize = s,
                          .TargetLength = 22,
                          .Data = "XYZ!",
                          .Instructions = Of({AddThenCopy(1, 6, 0), AddThenCopy(2, 4, 6),
                                              CopyThenAdd(0), CopyOf(4, 8)}),
                          .Addresses = Integer(1) + Of({1}) + Integer(513) + Of({1})}),
       "XbcdefgYZbcdetuvw!tuvw"},
      {"two windows, the second copying from the target", "",
       Header() +
           Window({.TargetLength = 5,
                   .Data = "hello",
                   .Instructions = Of({AddOf(5)}),
                   .Checksum = true,
                   .Target = "hello"}) +
           Window({.Indicator = 2,
                   .SegmentSize = 4,
                   .SegmentPosition = 1,
                   .TargetLength = 6,
                   .Data = "!",
                   .Instructions = Of({CopyOf(5, 0), AddOf(1)}),
                   .Addresses = Integer(0),
                   .Checksum = true,
                   .Target = "elloe!"}),
       "helloelloe!"},
      {"instructions of size 0", "abcd",
       Header() + Window({.Indicator = 1,
                          .SegmentSize = 4,
                          .TargetLength = 0,
                          .Instructions = Of({AddOf(0), 0, CopyOf(0, 0), 0}),
                          .Addresses = Integer(1)}),
       ""},
      {"empty window with a checksum", "abc", Header() + Window({.Checksum = true, .Target = ""}),
       ""},
  };
}

class Handmade : public ::testing::TestWithParam<HandmadeCase> {};

TEST_P(Handmade, DecodesToItsTarget) {
  const HandmadeCase& c = GetParam();
  EXPECT_EQ(Apply(c.source, c.delta, c.target.size()), c.target);
  // The bound is the target's size exactly: one byte less is refused.
  if (!c.target.empty()) {
    EXPECT_THROW(Apply(c.source, c.delta, c.target.size() - 1), EVcdiffError);
  }
}

INSTANTIATE_TEST_SUITE_P(Vcdiff, Handmade, ::testing::ValuesIn(Cases()));

}  // namespace
