// Reads arbitrary text as "Proxy-Authenticate" values and lets the Digest
// scheme answer them: the parser must stay within its bounds, and a value
// that parses must describe only text that it holds.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/auth_challenge.h"
#include "http/auth_digest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TStringList lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.Add(text.substr(start, end - start));
    start = end + 1;
  }
  for (int i = 0; i < lines.Count(); ++i) {
    std::vector<TNetAuthChallenge> out;
    if (!ParseAuthChallenges(lines[i], out)) {
      if (!out.empty()) std::abort();
      continue;
    }
    if (out.size() > MaxChallenges) std::abort();
    for (const auto& c : out) {
      if (c.Scheme.empty() || c.Params.size() > MaxChallengeParams) std::abort();
      if (lines[i].find(c.Scheme) == std::string::npos) std::abort();
      if (!c.Token68.empty() && lines[i].find(c.Token68) == std::string::npos) std::abort();
    }
  }
  TNetDigestAuthentication digest;
  digest.SetUsername("user");
  digest.SetPassword("password");
  digest.ClientNonce = "0a4f113b";
  for (int round = 0; round < 2; ++round) {
    digest.SetChallenge(lines);
    if (digest.NextAction() != aaSend) break;
    digest.SetRequest("GET", "http://example.org/");
    if (digest.AuthorizationValue().rfind("Digest ", 0) != 0) std::abort();
  }
  return 0;
}
