#include "tests/vcdiff/vcdiff_test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/streams.h"
#include "vcdiff/vcdiff_decoder.h"

namespace vcdifftest {

std::string Integer(uint64_t value) {
  std::string digits(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) digits.insert(digits.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return digits;
}

std::string Header() {
  return std::string("\xD6\xC3\xC4\x00\x00", 5);
}

std::string Window(const TWindowParts& p) {
  std::string body = Integer(p.TargetLength) + std::string(1, static_cast<char>(p.DeltaIndicator)) +
                     Integer(p.Data.size()) + Integer(p.Instructions.size()) +
                     Integer(p.Addresses.size());
  if (p.Checksum) {
    const uint32_t sum = static_cast<uint32_t>(
        adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(p.Target.data()),
                static_cast<uInt>(p.Target.size())));
    for (int shift = 24; shift >= 0; shift -= 8) body += static_cast<char>(sum >> shift);
  }
  body += p.Data + p.Instructions + p.Addresses;
  std::string w(1, static_cast<char>(p.Indicator | (p.Checksum ? 0x04 : 0)));
  if (p.Indicator & 0x03) w += Integer(p.SegmentSize) + Integer(p.SegmentPosition);
  return w +
         Integer(static_cast<uint64_t>(static_cast<int64_t>(body.size()) + p.EncodingLengthError)) +
         body;
}

std::string Apply(const std::string& source, const std::string& delta, uint64_t maxTargetSize) {
  TStringStream sourceStream(source);
  TStringStream deltaStream(delta);
  TStringStream target;
  const uint64_t written = ApplyVcdiff(sourceStream, deltaStream, target, maxTargetSize);
  EXPECT_EQ(written, target.DataString().size());
  return target.DataString();
}

fs::path ScratchDir() {
  const char* bin = std::getenv("QD_TEST_BINARY_DIR");
  const fs::path root =
      fs::path(bin && *bin ? bin : fs::temp_directory_path().string()) / "vcdiff_scratch";
  std::string owner = "none";
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    owner = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : owner)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  const fs::path dir = root / owner;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status >= 0 && (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1;
}

bool HaveXdelta3() {
  return RunShell("command -v xdelta3 >/dev/null 2>&1") == 0;
}

std::string Quote(const std::string& text) {
  std::string r = "'";
  for (const char c : text) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

}  // namespace vcdifftest
