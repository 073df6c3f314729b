#pragma once
// A socket handler that carries TLS: after the connect (or, with
// pass-through on, after StartSecure) every byte goes through a TLS session
// of the platform's library, with the peer's certificate checked against the
// system's store or against CAFile. There is no way to switch the checks off.

#include <memory>

#include "net/io_handler.h"
#include "net/tls_session.h"

class TNetIOHandlerTLS : public TNetIOHandlerSocket {
 public:
  TNetIOHandlerTLS() = default;
  ~TNetIOHandlerTLS() override;

  void CloseHandler() override;
  // Connects; unless pass-through is on, runs the handshake with host as the
  // server's name within the connect's time limit (HandshakeTimeout when the
  // connect has none).
  void ConnectTo(const AnsiString& host, int port, const AnsiString& boundIP, int boundPort,
                 int boundPortMin, int boundPortMax, int timeout) override;
  bool WaitReadable(int milliseconds) override;
  int ReceiveInto(void* buffer, int length) override;
  int SendFrom(const void* buffer, int length) override;

  bool CanSecure() const override { return true; }
  void SetPassThrough(bool on) override { passThrough = on; }
  void StartSecure(const AnsiString& serverName, int timeout) override;
  bool Secured() const override { return session != nullptr; }

  // A PEM bundle to trust instead of the system's store.
  AnsiString CAFile;
  // The handshake's limit in milliseconds when the connect has none, so that
  // a peer that accepts and never answers does not hold the caller forever.
  int HandshakeTimeout = 30000;

 private:
  void endSession();

  bool passThrough = false;
  std::unique_ptr<TNetTLSSession> session;
};
