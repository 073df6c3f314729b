#include "net/memory/secure_memory_io_handler.h"

#include <algorithm>
#include <cstring>

#include "net/exceptions.h"

namespace testsupport {

namespace {

// The peer's bytes with every mark taken out, for the base handler.
std::vector<std::string> WithoutMarks(std::vector<std::string> texts) {
  const std::string mark = SecureMemoryIOHandler::TlsMark;
  for (std::string& t : texts) {
    const size_t at = t.find(mark);
    if (at != std::string::npos) t.erase(at, mark.size());
  }
  return texts;
}

}  // namespace

SecureMemoryIOHandler::SecureMemoryIOHandler(std::vector<std::string> connections)
    : MemoryIOHandler(WithoutMarks(connections)), texts(std::move(connections)) {}

void SecureMemoryIOHandler::ConnectTo(const AnsiString& host, int port, const AnsiString& boundIP,
                                      int boundPort, int boundPortMin, int boundPortMax,
                                      int timeout) {
  const size_t index = Connects;
  MemoryIOHandler::ConnectTo(host, port, boundIP, boundPort, boundPortMin, boundPortMax, timeout);
  markAt = texts[index].find(TlsMark);
  received = 0;
  secured = false;
  Transcript += "\n[connect " + host + ":" + std::to_string(port) + "]\n";
  if (!passThrough) StartSecure(host, timeout);
}

void SecureMemoryIOHandler::CloseHandler() {
  secured = false;
  MemoryIOHandler::CloseHandler();
}

void SecureMemoryIOHandler::StartSecure(const AnsiString& serverName, int) {
  if (!IsOpen()) throw ENetClosedSocket("Disconnected.");
  // The handshake begins where the plain bytes end; a plain byte that the
  // client has not read by then would be lost to it.
  if (markAt != std::string::npos && received != markAt) {
    throw ENetTLSError(tcHandshakeFailed, "plain bytes unread");
  }
  secured = true;
  SecuredNames.push_back(serverName);
  Transcript += "\n[tls " + serverName + "]\n";
}

bool SecureMemoryIOHandler::WaitReadable(int milliseconds) {
  // The bytes after the mark wait for the handshake.
  if (!secured && markAt != std::string::npos && received >= markAt) return false;
  return MemoryIOHandler::WaitReadable(milliseconds);
}

int SecureMemoryIOHandler::ReceiveInto(void* buffer, int length) {
  if (!secured && markAt != std::string::npos) {
    length = static_cast<int>(
        std::min<size_t>(static_cast<size_t>(std::max(length, 0)), markAt - received));
  }
  if (random != 0) {
    random = random * 1103515245u + 12345u;
    PieceSize = 1 + static_cast<int>((random >> 16) % 17);
  }
  const int n = MemoryIOHandler::ReceiveInto(buffer, length);
  received += static_cast<size_t>(std::max(n, 0));
  return n;
}

int SecureMemoryIOHandler::SendFrom(const void* buffer, int length) {
  Transcript.append(static_cast<const char*>(buffer), static_cast<size_t>(std::max(length, 0)));
  return MemoryIOHandler::SendFrom(buffer, length);
}

}  // namespace testsupport
