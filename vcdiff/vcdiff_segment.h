#pragma once
// The source segment of a window: a range of the source file, or of the
// target written so far, that copies read from. Bytes are read from the
// stream when a copy needs them, through one small block kept in memory, so
// the segment's size costs no memory.

#include <cstdint>
#include <vector>

#include "core/streams.h"

class TVcdiffSegment {
 public:
  // An empty segment: the window has no source.
  TVcdiffSegment() = default;
  // The size bytes of stream from start on; the caller has checked that the
  // stream holds them.
  TVcdiffSegment(TStream& stream, uint64_t start, uint64_t size)
      : stream(&stream), start(start), size(size) {}

  uint64_t Size() const { return size; }
  // Copies count bytes from offset in the segment to out; offset + count is
  // at most Size().
  void Read(uint64_t offset, uint8_t* out, uint64_t count);

 private:
  static constexpr uint64_t BlockSize = 65536;

  TStream* stream = nullptr;
  uint64_t start = 0;
  uint64_t size = 0;
  std::vector<uint8_t> block;
  uint64_t blockOffset = 0;
};
