// The TLS failure texts: every cause gives the words users and logs have
// always read, with and without a detail, and keeps its cause and detail for
// handlers that tell the failures apart.

#include <gtest/gtest.h>

#include "net/exceptions.h"

namespace {

struct TCauseCase {
  TNetTLSCause cause;
  const char* detail;
  const char* message;
};

TEST(TLSError, EachCauseGivesItsText) {
  const TCauseCase cases[] = {
      {tcUntrustedChain, "", "TLS: untrusted certificate chain"},
      {tcUntrustedChain, "unable to get local issuer certificate",
       "TLS: untrusted certificate chain: unable to get local issuer certificate"},
      {tcCertificateExpired, "", "TLS: certificate expired"},
      {tcCertificateExpired, "certificate has expired",
       "TLS: certificate expired: certificate has expired"},
      {tcHostMismatch, "", "TLS: host name mismatch"},
      {tcHostMismatch, "127.0.0.1", "TLS: host name mismatch: 127.0.0.1"},
      {tcProtocolTooOld, "", "TLS: protocol version too old"},
      {tcProtocolTooOld, "TLS 1.0", "TLS: protocol version too old: TLS 1.0"},
      {tcHandshakeFailed, "", "TLS: handshake failed"},
      {tcHandshakeFailed, "no answer from the server within 400 ms",
       "TLS: handshake failed: no answer from the server within 400 ms"},
      {tcConnectionFailed, "", "TLS: connection failed"},
      {tcConnectionFailed, "handshake failed: x", "TLS: connection failed: handshake failed: x"},
  };
  for (const TCauseCase& c : cases) {
    const ENetTLSError e(c.cause, c.detail);
    EXPECT_EQ(e.Message, c.message);
    EXPECT_EQ(e.Cause, c.cause) << c.message;
    EXPECT_EQ(e.Detail, c.detail) << c.message;
  }
  EXPECT_EQ(ENetTLSError(tcHostMismatch).Message, "TLS: host name mismatch");
}

}  // namespace
