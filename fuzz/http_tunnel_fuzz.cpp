// The reader of a proxy's reply to CONNECT, fed in pieces whose sizes come
// from the input's first byte. Any outcome is fine except a crash, a hang, a
// head past its bounds, or a reader that takes bytes after the head's end or
// gives another result for another cut of the same bytes. Then the same bytes
// as what a proxy sends on up to two connections (separated by a line "--",
// "<tls>" where the tunnel's handshake takes over) to a client that fetches
// two https URLs through it and answers challenges in process.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "http/body_streams.h"
#include "http/http_client.h"
#include "http/tunnel_reply.h"
#include "net/memory/secure_memory_io_handler.h"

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

  std::vector<std::string> connections;
  const size_t at = text.find("\n--\n");
  connections.push_back(text.substr(0, at));
  if (at != std::string::npos) connections.push_back(text.substr(at + 4));
  testsupport::SecureMemoryIOHandler handler(connections);
  handler.PieceSize = static_cast<int>(piece);
  TNetHTTP http;
  http.SetIOHandler(&handler);
  http.HandleRedirects = (data[0] & 1) != 0;
  http.HTTPOptions = hoInProcessAuth;
  http.ProxyParams.ProxyServer = "proxy.example";
  http.ProxyParams.ProxyPort = 3128;
  http.ProxyParams.ProxyUsername = "u";
  http.ProxyParams.ProxyPassword = "p";
  http.ProxyParams.BasicAuthentication = (data[0] & 2) != 0;
  for (int request = 0; request < 2; ++request) {
    // A bounded stream, so that a large announced length costs no memory.
    TNetBoundedTextStream body(1 << 16);
    try {
      http.GetToStream(request == 0 ? "https://h.example/a" : "https://other.example:8443/b",
                       &body);
    } catch (const Exception&) {
    }
  }
  // The proxy's credentials never travel inside a tunnel.
  const std::string& sent = handler.Transcript;
  for (size_t tls = sent.find("\n[tls "); tls != std::string::npos;
       tls = sent.find("\n[tls ", tls + 1)) {
    const size_t end = sent.find("\n[connect ", tls);
    if (sent.substr(tls, end - tls).find("\r\nProxy-Authorization: ") != std::string::npos) {
      __builtin_trap();
    }
  }
  return 0;
}
