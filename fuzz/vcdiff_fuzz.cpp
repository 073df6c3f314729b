// Applies arbitrary bytes as a delta. The input's first two bytes give the
// length n of the source that follows them (cut to what is there); the rest
// is the delta. A delta either applies, writing at most the bound and exactly
// the byte count it returns, or is refused with EVcdiffError; any other
// exception, a crash or a leak is a finding.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/streams.h"
#include "vcdiff/vcdiff_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t n = std::min<size_t>(size - 2, static_cast<size_t>(data[0]) << 8 | data[1]);
  const char* bytes = reinterpret_cast<const char*>(data);
  TStringStream source(std::string(bytes + 2, n));
  TStringStream delta(std::string(bytes + 2 + n, size - 2 - n));
  TMemoryStream target;
  constexpr uint64_t bound = 1 << 20;
  try {
    const uint64_t written = ApplyVcdiff(source, delta, target, bound);
    if (written > bound || static_cast<uint64_t>(target.Size()) != written) std::abort();
  } catch (const EVcdiffError&) {
  }
  return 0;
}
