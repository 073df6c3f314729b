#include "vcdiff/vcdiff_window.h"

#include <algorithm>
#include <cstring>

#include "vcdiff/vcdiff_address_cache.h"
#include "vcdiff/vcdiff_cursor.h"

namespace {

class TWindowDecoder {
 public:
  TWindowDecoder(const TVcdiffSections& sections, TVcdiffSegment& source, uint8_t* target,
                 uint64_t targetSize)
      : data(sections.Data.data(), sections.Data.size(), "data section"),
        instructions(sections.Instructions.data(), sections.Instructions.size(),
                     "instruction section"),
        addresses(sections.Addresses.data(), sections.Addresses.size(), "address section"),
        source(source),
        target(target),
        targetSize(targetSize) {}

  void run(const TVcdiffCodeTable& table) {
    while (instructions.Remaining() > 0) {
      const TVcdiffCode& code = table[instructions.Byte()];
      execute(code.First);
      execute(code.Second);
    }
    if (written != targetSize) throw EVcdiffError("window shorter than announced");
    if (data.Remaining() > 0 || addresses.Remaining() > 0) {
      throw EVcdiffError("bytes left over after the window's instructions");
    }
  }

 private:
  void execute(const TVcdiffInstruction& instruction) {
    if (instruction.Type == vcdNoop) return;
    const uint64_t room = targetSize - written;
    uint64_t size = instruction.Size;
    if (size == 0) {
      size = instructions.Integer(room);
    } else if (size > room) {
      throw EVcdiffError("instruction runs past the target window");
    }
    // An instruction of size 0 still takes its data byte or its address, so
    // that the sections stay in step, but moves nothing (the target window
    // may be empty and have no memory at all).
    uint8_t* out = target + written;
    switch (instruction.Type) {
      case vcdAdd: {
        const uint8_t* from = data.Take(static_cast<size_t>(size));
        if (size > 0) std::memcpy(out, from, static_cast<size_t>(size));
        break;
      }
      case vcdRun: {
        const uint8_t value = data.Byte();
        if (size > 0) std::memset(out, value, static_cast<size_t>(size));
        break;
      }
      case vcdCopy: {
        const uint64_t address = cache.Decode(addresses, source.Size() + written, instruction.Mode);
        if (size > 0) copy(address, out, size);
        break;
      }
      case vcdNoop:
        break;
    }
    written += size;
  }

  // Copies size bytes from address in the window's address space to out. The
  // part in the source segment is read from it; the part in the target window
  // is copied forward byte by byte in effect, so that a copy overlapping its
  // own output repeats the bytes it has just written. The format asks writers
  // to keep a copy inside the segment or inside the window; one that crosses
  // from the first into the second is read as the address space says, which
  // is as safe as any other copy.
  void copy(uint64_t address, uint8_t* out, uint64_t size) {
    if (address < source.Size()) {
      const uint64_t n = std::min(size, source.Size() - address);
      source.Read(address, out, n);
      out += n;
      size -= n;
      address = source.Size();
    }
    // The bytes from `from` on repeat with the period out - from, and every
    // stretch copied is a whole number of periods long, so each stretch can
    // be taken from `from` again: the stretches double until the copy is done.
    const uint8_t* from = target + (address - source.Size());
    while (size > 0) {
      const uint64_t n = std::min<uint64_t>(size, static_cast<uint64_t>(out - from));
      std::memcpy(out, from, static_cast<size_t>(n));
      out += n;
      size -= n;
    }
  }

  TVcdiffCursor data;
  TVcdiffCursor instructions;
  TVcdiffCursor addresses;
  TVcdiffSegment& source;
  TVcdiffAddressCache cache;
  uint8_t* target;
  uint64_t targetSize;
  uint64_t written = 0;
};

}  // namespace

void DecodeVcdiffWindow(const TVcdiffCodeTable& table, const TVcdiffSections& sections,
                        TVcdiffSegment& source, uint8_t* target, uint64_t targetSize) {
  TWindowDecoder(sections, source, target, targetSize).run(table);
}
