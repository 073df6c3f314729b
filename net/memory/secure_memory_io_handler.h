#pragma once
// An in-memory handler that can secure its transport, for tests of what the
// HTTP client does around TLS: no encryption happens, but the handler keeps
// the order of events. Each connection's bytes may hold TlsMark: the bytes
// before it are what the peer sends in plain text, the bytes after it what it
// sends once the handshake has run (a TLS server never speaks before the
// client's hello, so nothing after the mark arrives earlier). Transcript
// holds everything the client sent, with a line for every connect and every
// handshake between the bytes:
//   "\n[connect HOST:PORT]\n", "\n[tls NAME]\n".

#include <cstdint>
#include <string>
#include <vector>

#include "net/memory/memory_io_handler.h"

namespace testsupport {

class SecureMemoryIOHandler : public MemoryIOHandler {
 public:
  static constexpr const char* TlsMark = "<tls>";

  explicit SecureMemoryIOHandler(std::vector<std::string> connections);

  void ConnectTo(const AnsiString& host, int port, const AnsiString& boundIP, int boundPort,
                 int boundPortMin, int boundPortMax, int timeout) override;
  void CloseHandler() override;
  bool WaitReadable(int milliseconds) override;
  int ReceiveInto(void* buffer, int length) override;
  int SendFrom(const void* buffer, int length) override;

  bool CanSecure() const override { return true; }
  void SetPassThrough(bool on) override { passThrough = on; }
  void StartSecure(const AnsiString& serverName, int timeout) override;
  bool Secured() const override { return secured; }

  // A receive takes a random number of bytes (1 to 17) drawn from this seed
  // when it is not 0, else PieceSize bytes.
  void RandomPieces(uint32_t seed) { random = seed; }

  std::string Transcript;
  // The server names of every handshake, in order.
  std::vector<std::string> SecuredNames;

 private:
  std::vector<std::string> texts;
  // Where the current connection's mark is, or npos without one.
  size_t markAt = std::string::npos;
  size_t received = 0;
  bool passThrough = false;
  bool secured = false;
  uint32_t random = 0;
};

}  // namespace testsupport
