#pragma once
// The connection-based schemes: NTLM (our own messages over the platform's
// MD4 and HMAC-MD5, NTLMv2 only, when a user name is given; without one, the
// platform's NTLM package with the signed-in user where there is one) and
// Negotiate (SPNEGO through the platform's sign-in context). Each message goes out once, on the
// request that follows the challenge it answers; once the handshake is through, the connection is
// signed in and later requests on it carry no header.

#include <memory>

#include "http/authentication.h"
#include "platform/sign_in_context.h"

class TNetNTLMAuthentication : public TNetAuthentication {
 public:
  TNetAuthAction NextAction() override;
  // NEGOTIATE, then AUTHENTICATE.
  int StepCount() const override { return 2; }
  void Reset() override;
  AnsiString AuthorizationValue() override;
  bool KeepsConnection() const override { return true; }
  AnsiString ClassName() const override { return "TNetNTLMAuthentication"; }

  // The 8-byte client nonce of the next AUTHENTICATE; random when empty.
  AnsiString ClientNonce;

 private:
  AnsiString FPending;
  // The platform's context when it signs in for the user.
  std::unique_ptr<platform::TSignInContext> FContext;
};

class TNetNegotiateAuthentication : public TNetAuthentication {
 public:
  TNetNegotiateAuthentication();
  ~TNetNegotiateAuthentication() override;
  TNetAuthAction NextAction() override;
  int StepCount() const override { return 2; }
  void Reset() override;
  AnsiString AuthorizationValue() override;
  bool KeepsConnection() const override { return true; }
  AnsiString ClassName() const override { return "TNetNegotiateAuthentication"; }

 private:
  std::unique_ptr<platform::TSignInContext> FContext;
  AnsiString FPending;
};

TNetAuthenticationClass NTLMAuthenticationClass();
TNetAuthenticationClass NegotiateAuthenticationClass();
