#pragma once
// The source segment of a window: a range of the source file, or of the
// target written so far, that copies read from. Bytes are read from the
// stream when a copy needs them, so the segment's size costs no memory: a
// long copy goes straight from the stream to its place, and a short one
// through a few small aligned blocks kept in memory, since deltas of changed
// records copy many short strings from all over the source.

#include <array>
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
  static constexpr uint64_t BlockSize = 4096;
  static constexpr size_t BlockCount = 16;

  struct TBlock {
    uint64_t Index = UINT64_MAX;  // the block's offset / BlockSize; UINT64_MAX: empty
    uint64_t Length = 0;
  };

  TStream* stream = nullptr;
  uint64_t start = 0;
  uint64_t size = 0;
  std::array<TBlock, BlockCount> blocks{};
  std::vector<uint8_t> memory;  // BlockCount blocks, made at the first short copy
};
