// Reads arbitrary bytes as an NTLM CHALLENGE message, both raw and as the
// Base64 token of a "Proxy-Authenticate" line; a message that parses must be
// answered with an AUTHENTICATE message that carries its target
// information.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/auth_ntlm.h"
#include "http/encoder_mime.h"
#include "http/ntlm_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<TNtlmChallenge> challenge = ParseNtlmChallenge(bytes);
  if (challenge) {
    if (challenge->ServerChallenge.size() != 8 || challenge->TargetInfo.size() > bytes.size()) {
      std::abort();
    }
    const AnsiString reply =
        NtlmAuthenticateMessage(*challenge, NtlmIdentity("DOM\\user", "secret"), "01234567", 1);
    if (reply.find(challenge->TargetInfo) == std::string::npos) std::abort();
  }
  TNetNTLMAuthentication auth;
  auth.SetUsername("user");
  auth.SetPassword("secret");
  TStringList first;
  first.Add("NTLM");
  auth.SetChallenge(first);
  if (auth.NextAction() != aaSend) std::abort();
  TStringList second;
  second.Add("NTLM " + TNetEncoderMIME::EncodeText(bytes));
  auth.SetChallenge(second);
  auth.ClientNonce = "01234567";
  if ((auth.NextAction() == aaSend) != challenge.has_value()) std::abort();
  return 0;
}
