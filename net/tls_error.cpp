// The texts of the TLS failures, the same for every TLS back-end, so that
// users and logs read one wording whichever system carries the session.

#include "net/exceptions.h"

AnsiString NetTLSCauseText(TNetTLSCause cause) {
  switch (cause) {
    case tcUntrustedChain:
      return "untrusted certificate chain";
    case tcCertificateExpired:
      return "certificate expired";
    case tcHostMismatch:
      return "host name mismatch";
    case tcProtocolTooOld:
      return "protocol version too old";
    case tcHandshakeFailed:
      return "handshake failed";
    case tcConnectionFailed:
      return "connection failed";
  }
  return "connection failed";
}

namespace {

AnsiString tlsMessage(TNetTLSCause cause, const AnsiString& detail) {
  AnsiString message = "TLS: " + NetTLSCauseText(cause);
  if (!detail.empty()) message += ": " + detail;
  return message;
}

}  // namespace

ENetTLSError::ENetTLSError(TNetTLSCause cause, AnsiString detail)
    : ENetException(tlsMessage(cause, detail)), Cause(cause), Detail(std::move(detail)) {}
