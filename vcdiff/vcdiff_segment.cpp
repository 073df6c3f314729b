#include "vcdiff/vcdiff_segment.h"

#include <algorithm>
#include <cstring>

void TVcdiffSegment::Read(uint64_t offset, uint8_t* out, uint64_t count) {
  if (count >= BlockSize) {
    stream->SetPosition(static_cast<int64_t>(start + offset));
    stream->ReadBuffer(out, static_cast<int64_t>(count));
    return;
  }
  if (memory.empty()) memory.resize(BlockSize * BlockCount);
  while (count > 0) {
    const uint64_t index = offset / BlockSize;
    const size_t slot = static_cast<size_t>(index % BlockCount);
    uint8_t* data = memory.data() + slot * BlockSize;
    TBlock& block = blocks[slot];
    if (block.Index != index) {
      const uint64_t from = index * BlockSize;
      block.Index = UINT64_MAX;
      block.Length = std::min(BlockSize, size - from);
      stream->SetPosition(static_cast<int64_t>(start + from));
      stream->ReadBuffer(data, static_cast<int64_t>(block.Length));
      block.Index = index;
    }
    const uint64_t at = offset - index * BlockSize;
    const uint64_t n = std::min(count, block.Length - at);
    std::memcpy(out, data + at, static_cast<size_t>(n));
    out += n;
    offset += n;
    count -= n;
  }
}
