#pragma once
// Reads a delta from a stream in order, through a buffer of its own: single
// bytes, the format's variable-length integers, and blocks of announced
// length. The stream ending early raises EVcdiffError, and a block is taken
// into memory only as its bytes arrive, so a length that the delta merely
// claims costs no memory.

#include <cstdint>
#include <vector>

#include "core/streams.h"

class TVcdiffInput {
 public:
  explicit TVcdiffInput(TStream& stream) : stream(stream), buffer(BufferSize) {}

  // True when the stream has no byte left.
  bool AtEnd();
  uint8_t Byte();
  // An integer of at most max (see TVcdiffCursor::Integer).
  uint64_t Integer(uint64_t max, const char* what);
  // Replaces out's contents with the next size bytes.
  void Block(std::vector<uint8_t>& out, uint64_t size);
  void Skip(uint64_t size);

 private:
  static constexpr size_t BufferSize = 65536;
  bool fill();

  TStream& stream;
  std::vector<uint8_t> buffer;
  size_t pos = 0;
  size_t end = 0;
};
