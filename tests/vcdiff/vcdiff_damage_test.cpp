// Deltas that are damaged or use what the decoder does not support: each is
// refused with EVcdiffError saying why, before any memory that its claims
// would take.

#include <gtest/gtest.h>

#include "tests/vcdiff/vcdiff_test_support.h"

namespace {

using namespace vcdifftest;

struct DamageCase {
  const char* name;
  std::string source;
  std::string delta;
  uint64_t maxTargetSize;
  const char* why;  // a part of the message
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Of(std::initializer_list<char> bytes) {
  return std::string(bytes);
}

constexpr char kAdd3 = 4;
constexpr char kAddSized = 1;
constexpr char kCopy4Self = 20;
constexpr char kCopy4Here = 36;
constexpr char kCopy4Near0 = 52;
const uint64_t kTiB = uint64_t{1} << 40;

std::string AddAbc(TWindowParts p = {}) {
  p.TargetLength = p.TargetLength ? p.TargetLength : 3;
  if (p.Data.empty()) p.Data = "abc";
  if (p.Instructions.empty()) p.Instructions = Of({kAdd3});
  return Header() + Window(p);
}

std::vector<DamageCase> Cases() {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  return {
      // The header.
      {"wrong magic", "", std::string("\xD6\xC3\xC5\x00\x00", 5), 10, "not a VCDIFF"},
      {"version 1", "", std::string("\xD6\xC3\xC4\x01\x00", 5), 10, "version"},
      {"secondary compressor", "",
       std::string("\xD6\xC3\xC4\x00\x01\x02", 6) + Window({.TargetLength = 0}), 10,
       "secondary compression"},
      {"own code table", "", std::string("\xD6\xC3\xC4\x00\x02\x00", 6), 10, "code table"},
      {"unknown header bit", "", std::string("\xD6\xC3\xC4\x00\x08", 5), 10, "header indicator"},
      {"application header over 64 KiB", "",
       std::string("\xD6\xC3\xC4\x00\x04", 5) + Integer(65537) + std::string(65537, 'n'), 10,
       "application header"},
      {"application header cut short", "",
       std::string("\xD6\xC3\xC4\x00\x04", 5) + Integer(100) + "new//old/", 10, "ends early"},
      // The window's framing.
      {"unknown window bit", "", Header() + Window({.Indicator = 8}), 10, "window indicator"},
      {"source and target at once", "abc", Header() + Window({.Indicator = 3, .SegmentSize = 1}),
       10, "both"},
      {"secondary compression of a section", "", AddAbc({.DeltaIndicator = 1}), 10,
       "secondary compression"},
      {"window of 2^40 bytes over a bound of 1 MiB", "",
       Header() +
           Window({.TargetLength = kTiB, .Data = "x", .Instructions = Of({0}) + Integer(kTiB)}),
       1 << 20, "target window length out of range"},
      {"window of 2^40 bytes whose sections never come", "",
       (Header() +
        Window({.TargetLength = kTiB, .Data = "x", .Instructions = Of({0}) + Integer(kTiB)}))
           .substr(0, 20),
       2 * kTiB, "ends early"},
      {"windows together over the bound", "", AddAbc() + AddAbc().substr(5), 5,
       "target window length out of range"},
      {"segment larger than the source", alphabet,
       Header() + Window({.Indicator = 1, .SegmentSize = 27}), 10, "source segment size"},
      {"segment running past the source", alphabet,
       Header() + Window({.Indicator = 1, .SegmentSize = 4, .SegmentPosition = 23}), 10,
       "source segment position"},
      {"segment in target not yet written", "",
       Header() + Window({.Indicator = 2, .SegmentSize = 1}), 10, "source segment size"},
      {"encoding length too large for the window", "",
       Header() + Window({.EncodingLengthError = 1000}), 10, "delta encoding length out of range"},
      {"encoding length not matching the sections", "", AddAbc({.EncodingLengthError = -1}), 10,
       "does not match"},
      {"data section longer than the window", "",
       Header() + Window({.TargetLength = 3, .Data = "abcd", .Instructions = Of({kAdd3})}), 10,
       "data section length out of range"},
      {"integer of more than 64 bits", "",
       Header() + std::string(1, '\0') + std::string(10, '\xFF') + "\x01", 10, "too large"},
      {"cut inside a section", "", AddAbc().substr(0, AddAbc().size() - 1), 10, "ends early"},
      // The instructions.
      {"checksum mismatch", "", AddAbc({.Checksum = true, .Target = "abd"}), 10, "checksum"},
      {"add past the window", "",
       Header() + Window({.TargetLength = 2, .Data = "ab", .Instructions = Of({kAdd3})}), 10,
       "past the target window"},
      {"following size past the window", "",
       Header() +
           Window({.TargetLength = 3, .Data = "abc", .Instructions = Of({kAddSized}) + Integer(4)}),
       10, "out of range"},
      {"add without its data", "", AddAbc({.TargetLength = 3, .Data = "ab"}), 10,
       "data section ends early"},
      {"window shorter than claimed", "", AddAbc({.TargetLength = 4}), 10,
       "shorter than announced"},
      {"data left over", "",
       Header() + Window({.TargetLength = 4,
                          .Data = "abc",
                          .Instructions = Of({3, 35, 2}),
                          .Addresses = Integer(2)}),
       10, "left over"},
      {"address left over", "", AddAbc({.Addresses = Of({0})}), 10, "left over"},
      {"copy with no source and no output yet", "",
       Header() +
           Window({.TargetLength = 4, .Instructions = Of({kCopy4Self}), .Addresses = Integer(0)}),
       10, "nothing to copy"},
      {"copy from the current position", "abcd",
       Header() + Window({.Indicator = 1,
                          .SegmentSize = 4,
                          .TargetLength = 4,
                          .Instructions = Of({kCopy4Self}),
                          .Addresses = Integer(4)}),
       10, "out of range"},
      {"copy zero bytes back", "abcd",
       Header() + Window({.Indicator = 1,
                          .SegmentSize = 4,
                          .TargetLength = 4,
                          .Instructions = Of({kCopy4Here}),
                          .Addresses = Integer(0)}),
       10, "out of range"},
      {"copy further back than the segment", "abcd",
       Header() + Window({.Indicator = 1,
                          .SegmentSize = 4,
                          .TargetLength = 4,
                          .Instructions = Of({kCopy4Here}),
                          .Addresses = Integer(5)}),
       10, "out of range"},
      {"near offset past the current position", "abcd",
       Header() + Window({.Indicator = 1,
                          .SegmentSize = 4,
                          .TargetLength = 4,
                          .Instructions = Of({kCopy4Near0}),
                          .Addresses = Integer(4)}),
       10, "out of range"},
      {"copy without its address", "abcd",
       Header() + Window({.Indicator = 1,
                          .SegmentSize = 4,
                          .TargetLength = 4,
                          .Instructions = Of({kCopy4Self})}),
       10, "address section ends early"},
  };
}

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, IsRefusedSayingWhy) {
  const DamageCase& c = GetParam();
  try {
    Apply(c.source, c.delta, c.maxTargetSize);
    ADD_FAILURE() << "accepted";
  } catch (const EVcdiffError& e) {
    EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Vcdiff, Damaged, ::testing::ValuesIn(Cases()));

// Cut at every byte, a two-window delta is refused, or (cut exactly between
// windows) yields only the windows before the cut.
TEST(VcdiffTruncated, EveryPrefixIsRefusedOrShort) {
  const std::string first = Window({.TargetLength = 5,
                                    .Data = "hello",
                                    .Instructions = Of({6}),
                                    .Checksum = true,
                                    .Target = "hello"});
  const std::string second = Window({.Indicator = 2,
                                     .SegmentSize = 5,
                                     .TargetLength = 10,
                                     .Instructions = Of({26}),
                                     .Addresses = Integer(0),
                                     .Checksum = true,
                                     .Target = "hellohello"});
  const std::string delta = Header() + first + second;
  ASSERT_EQ(Apply("", delta, 15), "hellohellohello");
  std::vector<size_t> accepted;
  for (size_t n = 0; n < delta.size(); ++n) {
    try {
      const std::string out = Apply("", delta.substr(0, n), 15);
      accepted.push_back(n);
      EXPECT_EQ(out, std::string("hello").substr(0, out.size())) << "cut at " << n;
    } catch (const EVcdiffError&) {
    }
  }
  EXPECT_EQ(accepted, (std::vector<size_t>{Header().size(), Header().size() + first.size()}));
}

}  // namespace
