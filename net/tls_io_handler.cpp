#include "net/tls_io_handler.h"

#include "net/exceptions.h"

TNetIOHandlerTLS::~TNetIOHandlerTLS() {
  endSession();
}

void TNetIOHandlerTLS::endSession() {
  if (!session) return;
  session->Close();
  session.reset();
}

void TNetIOHandlerTLS::CloseHandler() {
  endSession();
  TNetIOHandlerSocket::CloseHandler();
}

void TNetIOHandlerTLS::ConnectTo(const AnsiString& host, int port, const AnsiString& boundIP,
                                 int boundPort, int boundPortMin, int boundPortMax, int timeout) {
  endSession();
  TNetIOHandlerSocket::ConnectTo(host, port, boundIP, boundPort, boundPortMin, boundPortMax,
                                 timeout);
  if (!passThrough) StartSecure(host, timeout);
}

void TNetIOHandlerTLS::StartSecure(const AnsiString& serverName, int timeout) {
  if (!IsOpen()) throw ENetClosedSocket("Disconnected.");
  endSession();
  auto fresh = NewTLSSession(*SocketHandle(), TNetTLSOptions{serverName, CAFile});
  fresh->Handshake(timeout > 0 ? timeout : HandshakeTimeout);
  session = std::move(fresh);
}

bool TNetIOHandlerTLS::WaitReadable(int milliseconds) {
  if (session) return session->WaitReadable(milliseconds);
  return TNetIOHandlerSocket::WaitReadable(milliseconds);
}

int TNetIOHandlerTLS::ReceiveInto(void* buffer, int length) {
  if (!IsOpen()) throw ENetClosedSocket("Disconnected.");
  if (session) return session->Receive(buffer, length);
  return TNetIOHandlerSocket::ReceiveInto(buffer, length);
}

int TNetIOHandlerTLS::SendFrom(const void* buffer, int length) {
  if (!IsOpen()) throw ENetClosedSocket("Disconnected.");
  if (session) return session->Send(buffer, length);
  return TNetIOHandlerSocket::SendFrom(buffer, length);
}
