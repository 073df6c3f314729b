#pragma once
// The Digest scheme (RFC 7616) with the algorithms MD5 and SHA-256 (and
// their "-sess" forms) and the protection "auth"; a challenge without "qop"
// is answered the way RFC 2069 did. The strongest algorithm that the
// challenges offer is used. Each value carries the next nonce count, so a
// value may be sent on every request until the server calls the nonce
// stale, which starts the count afresh with the new nonce.

#include "http/auth_challenge.h"
#include "http/authentication.h"

class TNetDigestAuthentication : public TNetAuthentication {
 public:
  TNetAuthAction NextAction() override;
  int StepCount() const override { return 1; }
  void Reset() override;
  AnsiString AuthorizationValue() override;
  bool KeepsConnection() const override { return false; }
  AnsiString ClassName() const override { return "TNetDigestAuthentication"; }

  AnsiString Realm;
  // The client nonce of the next value; a fresh random one is drawn when
  // it is empty.
  AnsiString ClientNonce;

 private:
  bool FAnswered = false;
  TNetAuthChallenge FChallenge;
  AnsiString FAlgorithm;
  bool FQopAuth = false;
  unsigned FNonceCount = 0;
};

TNetAuthenticationClass DigestAuthenticationClass();
