#pragma once
// Helpers of the delta decoder's tests: building deltas by hand, applying
// them from memory, and running xdelta3 in a scratch folder.

#include <cstdint>
#include <filesystem>
#include <string>

#include "vcdiff/vcdiff_decoder.h"

namespace vcdifftest {

namespace fs = std::filesystem;

// The format's variable-length integer.
std::string Integer(uint64_t value);

// The file header: magic, version and an indicator of 0.
std::string Header();

struct TWindowParts {
  uint8_t Indicator = 0;  // source/target bits; the checksum bit is added when Checksum is set
  uint64_t SegmentSize = 0;
  uint64_t SegmentPosition = 0;
  uint64_t TargetLength = 0;  // the length the window claims
  std::string Data;
  std::string Instructions;
  std::string Addresses;
  bool Checksum = false;
  std::string Target;  // what the window decodes to, for its checksum
  uint8_t DeltaIndicator = 0;
  int64_t EncodingLengthError = 0;  // added to the true delta encoding length
};

// One window with its lengths filled in.
std::string Window(const TWindowParts& parts);

// Applies delta to source in memory with the given bound; the target's bytes.
std::string Apply(const std::string& source, const std::string& delta, uint64_t maxTargetSize);

// A fresh folder for the current test.
fs::path ScratchDir();
std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::string& data);
bool HaveXdelta3();
// Runs a shell command; its exit status.
int RunShell(const std::string& command);
std::string Quote(const std::string& text);

}  // namespace vcdifftest
