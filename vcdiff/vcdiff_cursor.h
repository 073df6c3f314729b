#pragma once
// Reads the fields of one section of a delta window in order: single bytes,
// the format's variable-length integers (base 128, most significant digit
// first, the high bit set on every byte but the last) and runs of bytes.
// Reading past the end of the section raises EVcdiffError, so an instruction
// can never look beyond the bytes its window announced.

#include <cstddef>
#include <cstdint>

#include "vcdiff/vcdiff_error.h"

class TVcdiffCursor {
 public:
  TVcdiffCursor(const uint8_t* data, size_t size, const char* section)
      : p(data), left(size), section(section) {}

  size_t Remaining() const { return left; }

  uint8_t Byte() {
    need(1);
    --left;
    return *p++;
  }

  // An integer of at most max; a larger one, or one that does not fit in 64
  // bits, is damage.
  uint64_t Integer(uint64_t max) {
    uint64_t value = 0;
    for (;;) {
      const uint8_t b = Byte();
      if (value > (UINT64_MAX >> 7))
        throw EVcdiffError(std::string("integer too large in ") + section);
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    if (value > max) throw EVcdiffError(std::string("value out of range in ") + section);
    return value;
  }

  // The next n bytes of the section.
  const uint8_t* Take(size_t n) {
    need(n);
    const uint8_t* here = p;
    p += n;
    left -= n;
    return here;
  }

 private:
  void need(size_t n) const {
    if (n > left) throw EVcdiffError(std::string(section) + " ends early");
  }

  const uint8_t* p;
  size_t left;
  const char* section;
};
