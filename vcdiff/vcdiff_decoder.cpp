#include "vcdiff/vcdiff_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "vcdiff/vcdiff_code_table.h"
#include "vcdiff/vcdiff_input.h"
#include "vcdiff/vcdiff_segment.h"
#include "vcdiff/vcdiff_window.h"

namespace {

// The header indicator's bits.
constexpr uint8_t VcdDecompress = 0x01;
constexpr uint8_t VcdCodeTable = 0x02;
constexpr uint8_t VcdAppHeader = 0x04;
// The window indicator's bits; the checksum bit is xdelta3's.
constexpr uint8_t VcdSource = 0x01;
constexpr uint8_t VcdTarget = 0x02;
constexpr uint8_t VcdAdler32 = 0x04;

// xdelta3 writes the two file names into the application header; anything
// longer than this is not a header of a delta that we apply.
constexpr uint64_t MaxAppHeaderSize = 65536;

// The most bytes that the three sections of a window may take per target
// byte, and a few more: every instruction and every address is at most a
// code byte and two 10-byte integers and yields at least one byte.
// The limit is capped well below 2^64 so that sums of section lengths cannot
// wrap.
constexpr uint64_t MaxEncodingPerTargetByte = 32;
constexpr uint64_t EncodingSlack = 64;
constexpr uint64_t MaxEncodingLength = uint64_t{1} << 60;

void readHeader(TVcdiffInput& in) {
  static constexpr uint8_t magic[] = {0xD6, 0xC3, 0xC4};
  for (const uint8_t m : magic) {
    if (in.Byte() != m) throw EVcdiffError("not a VCDIFF delta");
  }
  if (in.Byte() != 0) throw EVcdiffError("unknown VCDIFF version");
  const uint8_t indicator = in.Byte();
  if (indicator & VcdDecompress) throw EVcdiffError("secondary compression is not supported");
  if (indicator & VcdCodeTable)
    throw EVcdiffError("application-defined code tables are not supported");
  if (indicator & ~(VcdDecompress | VcdCodeTable | VcdAppHeader)) {
    throw EVcdiffError("unknown header indicator bits");
  }
  if (indicator & VcdAppHeader) in.Skip(in.Integer(MaxAppHeaderSize, "application header length"));
}

uint32_t readBigEndian32(TVcdiffInput& in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | in.Byte();
  return value;
}

uint32_t adler32Of(const std::vector<uint8_t>& bytes) {
  uLong sum = adler32(0L, Z_NULL, 0);
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const uInt n = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    sum = adler32(sum, p, n);
    p += n;
    left -= n;
  }
  return static_cast<uint32_t>(sum);
}

// The number of bytes that an integer takes in the format.
uint64_t integerLength(uint64_t value) {
  uint64_t n = 1;
  while (value >>= 7) ++n;
  return n;
}

class TDecoder {
 public:
  TDecoder(TStream& source, TStream& delta, TStream& target, uint64_t maxTargetSize)
      : source(source), in(delta), target(target), maxTargetSize(maxTargetSize) {}

  uint64_t run() {
    targetStart = static_cast<uint64_t>(target.Position());
    readHeader(in);
    while (!in.AtEnd()) window();
    return written;
  }

 private:
  void window() {
    const uint8_t indicator = in.Byte();
    if (indicator & ~(VcdSource | VcdTarget | VcdAdler32)) {
      throw EVcdiffError("unknown window indicator bits");
    }
    if ((indicator & VcdSource) && (indicator & VcdTarget)) {
      throw EVcdiffError("window copies from both source and target");
    }
    TVcdiffSegment segment;
    if (indicator & (VcdSource | VcdTarget)) {
      TStream& from = (indicator & VcdSource) ? source : target;
      const uint64_t available = (indicator & VcdSource) ? sourceSize() : written;
      const uint64_t size = in.Integer(available, "source segment size");
      const uint64_t position = in.Integer(available - size, "source segment position");
      const uint64_t start = (indicator & VcdSource) ? 0 : targetStart;
      segment = TVcdiffSegment(from, start + position, size);
    }

    const uint64_t encodingLength = in.Integer(UINT64_MAX, "delta encoding length");
    const uint64_t targetLength = in.Integer(maxTargetSize - written, "target window length");
    const uint64_t maxEncoding = targetLength > MaxEncodingLength / MaxEncodingPerTargetByte
                                     ? MaxEncodingLength
                                     : targetLength * MaxEncodingPerTargetByte + EncodingSlack;
    if (encodingLength > maxEncoding) throw EVcdiffError("delta encoding length out of range");
    if (in.Byte() != 0) throw EVcdiffError("secondary compression is not supported");
    const uint64_t dataLength = in.Integer(targetLength, "data section length");
    const uint64_t instLength = in.Integer(maxEncoding, "instruction section length");
    const uint64_t addrLength = in.Integer(maxEncoding, "address section length");
    const uint64_t checksumLength = (indicator & VcdAdler32) ? 4 : 0;
    if (encodingLength != integerLength(targetLength) + 1 + integerLength(dataLength) +
                              integerLength(instLength) + integerLength(addrLength) +
                              checksumLength + dataLength + instLength + addrLength) {
      throw EVcdiffError("delta encoding length does not match its sections");
    }
    const uint32_t checksum = checksumLength ? readBigEndian32(in) : 0;
    in.Block(sections.Data, dataLength);
    in.Block(sections.Instructions, instLength);
    in.Block(sections.Addresses, addrLength);

    targetWindow.resize(static_cast<size_t>(targetLength));
    DecodeVcdiffWindow(DefaultVcdiffCodeTable(), sections, segment, targetWindow.data(),
                       targetLength);
    if (checksumLength && adler32Of(targetWindow) != checksum) {
      throw EVcdiffError("target window checksum mismatch");
    }
    // A window that read the target back left its position elsewhere.
    if (indicator & VcdTarget) target.SetPosition(static_cast<int64_t>(targetStart + written));
    target.WriteBuffer(targetWindow.data(), static_cast<int64_t>(targetLength));
    written += targetLength;
  }

  uint64_t sourceSize() {
    if (!knownSourceSize) {
      const int64_t size = source.Size();
      sourceSizeValue = size > 0 ? static_cast<uint64_t>(size) : 0;
      knownSourceSize = true;
    }
    return sourceSizeValue;
  }

  TStream& source;
  TVcdiffInput in;
  TStream& target;
  const uint64_t maxTargetSize;
  uint64_t targetStart = 0;
  uint64_t written = 0;
  bool knownSourceSize = false;
  uint64_t sourceSizeValue = 0;
  TVcdiffSections sections;
  std::vector<uint8_t> targetWindow;
};

}  // namespace

uint64_t ApplyVcdiff(TStream& source, TStream& delta, TStream& target, uint64_t maxTargetSize) {
  return TDecoder(source, delta, target, maxTargetSize).run();
}
