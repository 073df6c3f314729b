#include "vcdiff/vcdiff_input.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "vcdiff/vcdiff_error.h"

namespace {

[[noreturn]] void truncated() {
  throw EVcdiffError("the delta ends early");
}

}  // namespace

bool TVcdiffInput::fill() {
  if (pos < end) return true;
  const int64_t got = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
  pos = 0;
  end = got > 0 ? static_cast<size_t>(got) : 0;
  return end > 0;
}

bool TVcdiffInput::AtEnd() {
  return !fill();
}

uint8_t TVcdiffInput::Byte() {
  if (!fill()) truncated();
  return buffer[pos++];
}

uint64_t TVcdiffInput::Integer(uint64_t max, const char* what) {
  uint64_t value = 0;
  for (;;) {
    const uint8_t b = Byte();
    if (value > (UINT64_MAX >> 7)) throw EVcdiffError(std::string(what) + " too large");
    value = (value << 7) | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  if (value > max) throw EVcdiffError(std::string(what) + " out of range");
  return value;
}

void TVcdiffInput::Block(std::vector<uint8_t>& out, uint64_t size) {
  out.clear();
  while (out.size() < size) {
    if (!fill()) truncated();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(end - pos, size - out.size()));
    out.insert(out.end(), buffer.begin() + static_cast<ptrdiff_t>(pos),
               buffer.begin() + static_cast<ptrdiff_t>(pos + n));
    pos += n;
  }
}

void TVcdiffInput::Skip(uint64_t size) {
  while (size > 0) {
    if (!fill()) truncated();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(end - pos, size));
    pos += n;
    size -= n;
  }
}
