#include "http/auth_ntlm.h"

#include <stdexcept>

#include "http/auth_challenge.h"
#include "http/decoder_mime.h"
#include "http/encoder_mime.h"
#include "http/ntlm_messages.h"
#include "platform/auth_crypto.h"

namespace {

// The challenge of the scheme among the lines: found tells whether there is
// one, token is its token68 decoded (empty for a bare challenge); false for
// a token that is no Base64.
bool challengeToken(const TNetAuthentication& auth, const AnsiString& scheme, bool& found,
                    AnsiString& token) {
  found = false;
  token.clear();
  if (!auth.Challenge) return true;
  const std::vector<TNetAuthChallenge> all = ParseAuthChallengeList(*auth.Challenge);
  const TNetAuthChallenge* c = FindChallenge(all, scheme);
  if (c == nullptr) return true;
  found = true;
  if (c->Token68.empty()) return true;
  const std::optional<AnsiString> decoded = DecodeBase64(c->Token68);
  if (!decoded) return false;
  token = *decoded;
  return true;
}

// One step of the platform's sign-in context: a bare challenge starts it,
// the server's token goes on with it. A bare challenge after our token, or a
// context that fails, refuses.
TNetAuthAction contextStep(TNetAuthentication& auth,
                           std::unique_ptr<platform::TSignInContext>& context,
                           platform::TSignInPackage package, const AnsiString& token,
                           AnsiString& pending) {
  if (auth.Step == 0 && token.empty()) {
    if (!platform::TSignInContext::Available(package)) return aaFail;
    context = std::make_unique<platform::TSignInContext>(package, auth.ServerName,
                                                         auth.GetUsername(), auth.GetPassword());
  } else if (auth.Step != 1 || token.empty() || !context) {
    return aaFail;
  }
  AnsiString output;
  const platform::TSignInState state = context->Step(token, output);
  if (state == platform::TSignInState::Failed || output.empty()) {
    auth.LastError = context->Error();
    context.reset();
    return aaFail;
  }
  pending = output;
  auth.Step = 1;
  return aaSend;
}

}  // namespace

void TNetNTLMAuthentication::Reset() {
  RetryCount = 0;
  Step = 0;
  FPending.clear();
  FContext.reset();
}

TNetAuthAction TNetNTLMAuthentication::NextAction() {
  ++RetryCount;
  bool found = false;
  AnsiString token;
  if (!challengeToken(*this, "NTLM", found, token) || !found) return aaFail;
  if (GetUsername().empty()) {
    if (!platform::TSignInContext::Available(platform::TSignInPackage::Ntlm)) {
      return aaAskProgram;
    }
    return contextStep(*this, FContext, platform::TSignInPackage::Ntlm, token, FPending);
  }
  try {
    if (Step == 0 && token.empty()) {
      FPending = NtlmNegotiateMessage();
      Step = 1;
      return aaSend;
    }
    // Only the answer to our NEGOTIATE is taken: a bare challenge after it,
    // or one after AUTHENTICATE, refuses the credentials.
    if (Step != 1 || token.empty()) return aaFail;
    const std::optional<TNtlmChallenge> challenge = ParseNtlmChallenge(token);
    if (!challenge) return aaFail;
    const AnsiString nonce = ClientNonce.empty() ? platform::RandomBytes(8) : ClientNonce;
    FPending = NtlmAuthenticateMessage(*challenge, NtlmIdentity(GetUsername(), GetPassword()),
                                       nonce, NtlmTimeNow());
    Step = 2;
    return aaSend;
  } catch (const std::runtime_error& e) {
    // The platform cannot make the message (no MD4 in its library): the
    // scheme cannot answer here.
    LastError = e.what();
    return aaFail;
  }
}

AnsiString TNetNTLMAuthentication::AuthorizationValue() {
  if (FPending.empty()) return AnsiString();
  const AnsiString value = "NTLM " + TNetEncoderMIME::EncodeText(FPending);
  FPending.clear();
  return value;
}

TNetNegotiateAuthentication::TNetNegotiateAuthentication() = default;
TNetNegotiateAuthentication::~TNetNegotiateAuthentication() = default;

void TNetNegotiateAuthentication::Reset() {
  RetryCount = 0;
  Step = 0;
  FPending.clear();
  FContext.reset();
}

TNetAuthAction TNetNegotiateAuthentication::NextAction() {
  ++RetryCount;
  bool found = false;
  AnsiString token;
  if (!challengeToken(*this, "Negotiate", found, token) || !found) return aaFail;
  return contextStep(*this, FContext, platform::TSignInPackage::Negotiate, token, FPending);
}

AnsiString TNetNegotiateAuthentication::AuthorizationValue() {
  if (FPending.empty()) return AnsiString();
  const AnsiString value = "Negotiate " + TNetEncoderMIME::EncodeText(FPending);
  FPending.clear();
  return value;
}

TNetAuthenticationClass NTLMAuthenticationClass() {
  return {[] { return std::make_unique<TNetNTLMAuthentication>(); }, "TNetNTLMAuthentication"};
}

TNetAuthenticationClass NegotiateAuthenticationClass() {
  return {[] { return std::make_unique<TNetNegotiateAuthentication>(); },
          "TNetNegotiateAuthentication"};
}
