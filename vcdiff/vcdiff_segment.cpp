#include "vcdiff/vcdiff_segment.h"

#include <algorithm>
#include <cstring>

void TVcdiffSegment::Read(uint64_t offset, uint8_t* out, uint64_t count) {
  while (count > 0) {
    if (offset >= blockOffset && offset < blockOffset + block.size()) {
      const uint64_t n = std::min<uint64_t>(count, blockOffset + block.size() - offset);
      std::memcpy(out, block.data() + (offset - blockOffset), static_cast<size_t>(n));
      out += n;
      offset += n;
      count -= n;
    } else if (count >= BlockSize) {
      // A long copy goes straight from the stream to its place.
      stream->SetPosition(static_cast<int64_t>(start + offset));
      stream->ReadBuffer(out, static_cast<int64_t>(count));
      return;
    } else {
      const uint64_t n = std::min<uint64_t>(BlockSize, size - offset);
      block.resize(static_cast<size_t>(n));
      blockOffset = offset;
      stream->SetPosition(static_cast<int64_t>(start + offset));
      stream->ReadBuffer(block.data(), static_cast<int64_t>(n));
    }
  }
}
