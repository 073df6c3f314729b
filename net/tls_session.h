#pragma once
// One TLS client session on a connected socket, run by the platform's TLS
// library: OpenSSL on Linux (net/stack_posix), Schannel on Windows
// (net/stack_win32). Failures raise ENetTLSError with a message naming the
// cause; the socket itself stays the caller's to close.

#include <memory>

#include "core/ansistring.h"
#include "net/socket_handle.h"

struct TNetTLSOptions {
  // The name sent as the server name indication and checked against the
  // peer's certificate.
  AnsiString ServerName;
  // A PEM bundle trusted instead of the system's store; empty for the store.
  AnsiString CAFile;
};

class TNetTLSSession {
 public:
  virtual ~TNetTLSSession() = default;

  // Runs the handshake (TLS 1.2 or newer) and checks the peer's chain and
  // host name. The time limit is in milliseconds, or NetNoTimeLimit.
  virtual void Handshake(int timeout) = 0;
  // True when Receive will return without waiting: decrypted bytes are
  // ready, or the peer has closed. Records that carry no application data
  // (such as session tickets) are consumed while waiting and do not end the
  // wait. False when the limit (milliseconds, or NetNoTimeLimit) passes.
  virtual bool WaitReadable(int milliseconds) = 0;
  // Up to length decrypted bytes, or 0 once the peer has closed (its close
  // notification or the end of the socket).
  virtual int Receive(void* buffer, int length) = 0;
  // Sends all length bytes and returns length.
  virtual int Send(const void* buffer, int length) = 0;
  // Sends the close notification when the session is up; never raises.
  virtual void Close() = 0;
};

// Made by the platform's back-end for a socket that is connected.
std::unique_ptr<TNetTLSSession> NewTLSSession(TNetSocketHandle& socket,
                                              const TNetTLSOptions& options);
