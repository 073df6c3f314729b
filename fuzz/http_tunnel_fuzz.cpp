// The reader of a proxy's reply to CONNECT, fed in pieces whose sizes come
// from the input's first byte. Any outcome is fine except a crash, a hang, a
// head past its bounds, or a reader that takes bytes after the head's end or
// gives another result for another cut of the same bytes.

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "http/tunnel_reply.h"

namespace {

struct Outcome {
  bool failed = false;
  bool complete = false;
  size_t taken = 0;
  int code = -1;
  int lines = 0;
};

Outcome Read(const std::string& text, size_t piece) {
  Outcome o;
  TNetTunnelReply reply;
  try {
    while (o.taken < text.size() && !reply.Complete()) {
      const size_t n = std::min(piece, text.size() - o.taken);
      const size_t took = reply.Feed(text.data() + o.taken, n);
      if (took > n || (took < n && !reply.Complete())) __builtin_trap();
      o.taken += took;
    }
  } catch (const Exception&) {
    o.failed = true;
  }
  o.complete = reply.Complete();
  o.code = reply.StatusCode;
  o.lines = reply.HeaderLines.Count();
  if (o.lines > TNetTunnelReply::MaxLines || o.taken > TNetTunnelReply::MaxHeadBytes + 1) {
    __builtin_trap();
  }
  if (o.complete && (o.taken < 2 || text[o.taken - 1] != '\n' || o.code < 0 || o.code > 999)) {
    __builtin_trap();
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome whole = Read(text, text.size() + 1);
  const Outcome cut = Read(text, piece);
  if (whole.failed != cut.failed || whole.complete != cut.complete || whole.code != cut.code ||
      whole.lines != cut.lines || (!whole.failed && whole.taken != cut.taken)) {
    __builtin_trap();
  }
  return 0;
}
