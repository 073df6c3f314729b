// The registration of the schemes that answer a proxy beside Basic.

#include "http/auth_digest.h"
#include "http/auth_ntlm.h"
#include "http/authentication.h"

void RegisterProxySignInSchemes() {
  const std::pair<const char*, TNetAuthenticationClass> schemes[] = {
      {"Negotiate", NegotiateAuthenticationClass()},
      {"NTLM", NTLMAuthenticationClass()},
      {"Digest", DigestAuthenticationClass()}};
  for (const auto& [name, cls] : schemes) {
    if (!FindAuthScheme(name)) RegisterAuthScheme(name, cls);
  }
}
