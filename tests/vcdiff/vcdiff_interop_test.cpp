// What the decoder makes of the deltas that xdelta3 writes
// (xdelta3 -e -S none [-s OLD] NEW): random and real-looking files, one and
// several windows, sizes 0 and 1 and either side of a window's end, with and
// without a source. Each result is compared byte for byte with the new file.

#include <gtest/gtest.h>

#include <random>

#include "core/streams.h"
#include "tests/vcdiff/vcdiff_test_support.h"
#include "vcdiff/vcdiff_decoder.h"

namespace {

using namespace vcdifftest;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// A text database of records like the reference files hold.
std::string Records(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    s += std::to_string(100000 + i) + ";Part " + std::to_string(rng() % 5000) + ";" +
         std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100) + ";group " +
         std::to_string(rng() % 40) + "\r\n";
  }
  return s;
}

// Overwrites `blocks` blocks of `size` bytes at positions spread over text.
std::string Changed(std::string text, size_t blocks, size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  for (size_t b = 0; b < blocks && text.size() >= size; ++b) {
    const size_t at = rng() % (text.size() - size + 1);
    for (size_t i = 0; i < size; ++i) text[at + i] = static_cast<char>(rng());
  }
  return text;
}

// Moves the halves and inserts and deletes pieces, so that copies come from
// all over the source.
std::string Shuffled(const std::string& text) {
  const size_t q = text.size() / 4;
  return text.substr(2 * q, q) + "inserted piece" + text.substr(0, q) + text.substr(3 * q) +
         text.substr(q + 7, q - 7);
}

struct InteropCase {
  const char* name;
  std::string oldFile;  // empty with hasSource false: encoded without a source
  std::string newFile;
  bool hasSource;
  const char* options;  // further xdelta3 options
};

void PrintTo(const InteropCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<InteropCase> Cases() {
  const std::string random = RandomBytes(100000, 1);
  const std::string records = Records(6000, 2);
  const size_t w = 16384;
  return {
      {"both empty", "", "", true, ""},
      {"one byte each", "a", "b", true, ""},
      {"one byte to empty", "a", "", true, ""},
      {"empty to one byte", "", "z", true, ""},
      {"one byte without source", "", "q", false, ""},
      {"random without source", "", RandomBytes(50000, 3), false, ""},
      {"records without source", "", records, false, ""},
      {"zeros without source", "", std::string(70000, '\0'), false, "-W 16384"},
      {"random with edits", random, Changed(random, 8, 100, 4), true, ""},
      {"random in small windows", random, Changed(random, 8, 100, 5), true, "-W 16384"},
      {"window size exactly", random.substr(0, w), Changed(random.substr(0, w), 2, 10, 6), true,
       "-W 16384"},
      {"window size less one", random.substr(0, w), Changed(random.substr(0, w - 1), 2, 10, 7),
       true, "-W 16384"},
      {"window size plus one", random.substr(0, w), Changed(random.substr(0, w + 1), 2, 10, 8),
       true, "-W 16384"},
      {"two windows exactly", random.substr(0, 2 * w), Changed(random.substr(0, 2 * w), 3, 10, 9),
       true, "-W 16384"},
      {"records with changed blocks", records, Changed(records, 16, 512, 10), true, ""},
      {"records moved around", records, Shuffled(records), true, "-W 16384"},
      {"random moved around", random, Shuffled(random), true, ""},
      {"records at level 9", records, Shuffled(Changed(records, 4, 64, 11)), true, "-9"},
      {"records at level 1", records, Shuffled(Changed(records, 4, 64, 12)), true, "-1"},
      {"unrelated files", random, RandomBytes(30000, 13), true, "-W 16384"},
      {"grown by repeats", records.substr(0, 5000),
       records.substr(0, 5000) + records.substr(0, 5000) + records.substr(0, 5000), true, ""},
  };
}

class Xdelta3 : public ::testing::TestWithParam<InteropCase> {};

TEST_P(Xdelta3, DeltaRebuildsTheNewFile) {
  if (!HaveXdelta3()) GTEST_SKIP() << "xdelta3 is not installed (Debian: xdelta3)";
  const InteropCase& c = GetParam();
  const fs::path dir = ScratchDir();
  WriteBytes(dir / "old", c.oldFile);
  WriteBytes(dir / "new", c.newFile);
  const std::string source = c.hasSource ? "-s " + Quote((dir / "old").string()) + " " : "";
  ASSERT_EQ(RunShell("xdelta3 -f -e -S none " + std::string(c.options) + " " + source +
                     Quote((dir / "new").string()) + " " + Quote((dir / "delta").string())),
            0);

  // From files, as the engine applies it.
  {
    TFileStream oldFile((dir / "old").string(), fmOpenRead);
    TFileStream delta((dir / "delta").string(), fmOpenRead);
    TFileStream target((dir / "out").string(), fmCreate);
    EXPECT_EQ(ApplyVcdiff(oldFile, delta, target, c.newFile.size()), c.newFile.size());
  }
  EXPECT_TRUE(ReadBytes(dir / "out") == c.newFile);

  // The bound is the new file's size: one byte less is refused.
  const std::string delta = ReadBytes(dir / "delta");
  if (!c.newFile.empty()) {
    EXPECT_THROW(Apply(c.oldFile, delta, c.newFile.size() - 1), EVcdiffError);
  }
}

INSTANTIATE_TEST_SUITE_P(Vcdiff, Xdelta3, ::testing::ValuesIn(Cases()));

// Any changed byte of a delta from xdelta3 is refused, or (in the application
// header, which only names the files) changes nothing.
TEST(Xdelta3Damaged, EveryFlippedByteIsRefusedOrHarmless) {
  if (!HaveXdelta3()) GTEST_SKIP() << "xdelta3 is not installed (Debian: xdelta3)";
  const fs::path dir = ScratchDir();
  const std::string oldFile = Records(300, 21);
  const std::string newFile = Shuffled(Changed(oldFile, 3, 40, 22));
  WriteBytes(dir / "old", oldFile);
  WriteBytes(dir / "new", newFile);
  ASSERT_EQ(
      RunShell("cd " + Quote(dir.string()) + " && xdelta3 -f -e -S none -W 16384 -s old new delta"),
      0);
  const std::string delta = ReadBytes(dir / "delta");
  ASSERT_EQ(Apply(oldFile, delta, newFile.size()), newFile);
  for (size_t i = 0; i < delta.size(); ++i) {
    std::string damaged = delta;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x20);
    try {
      EXPECT_EQ(Apply(oldFile, damaged, newFile.size()), newFile) << "byte " << i;
    } catch (const EVcdiffError&) {
    }
  }
}

}  // namespace
