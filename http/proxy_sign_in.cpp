// The in-process answer to a proxy's 407: the choice of scheme and the
// steps of a handshake, bounded to one try per scheme and request.

#include "http/auth_challenge.h"
#include "http/proxy_info.h"

namespace {

struct TSchemeName {
  const char* Scheme;
  const char* ClassName;
};

// Strongest first.
constexpr TSchemeName kSchemes[] = {{"Negotiate", "TNetNegotiateAuthentication"},
                                    {"NTLM", "TNetNTLMAuthentication"},
                                    {"Digest", "TNetDigestAuthentication"},
                                    {"Basic", "TNetBasicAuthentication"}};

AnsiString schemeOf(const TNetAuthentication& auth) {
  for (const TSchemeName& s : kSchemes) {
    if (auth.ClassName() == s.ClassName) return s.Scheme;
  }
  return AnsiString();
}

}  // namespace

bool TNetProxyConnectionInfo::Tried(const AnsiString& AScheme) const {
  for (const AnsiString& s : FTriedSchemes) {
    if (SameText(s, AScheme)) return true;
  }
  return false;
}

bool TNetProxyConnectionInfo::AnswerChallenge(const TNetHeaderList& AChallenges,
                                              AnsiString& AScheme,
                                              std::vector<AnsiString>* ANotes) {
  if (ProxyServer.empty()) return false;
  const std::vector<TNetAuthChallenge> offered = ParseAuthChallengeList(AChallenges);
  if (TNetAuthentication* current = Authenticator()) {
    const AnsiString scheme = schemeOf(*current);
    // The pre-emptive Basic line went with this request already.
    if (scheme == "Basic" && !current->GetUsername().empty() && !Tried(scheme)) {
      FTriedSchemes.push_back(scheme);
    }
    // A handshake that this request started goes on, or ends here.
    if (current->Step > 0 && Tried(scheme)) {
      if (FindChallenge(offered, scheme) == nullptr) return false;
      current->SetChallenge(AChallenges);
      if (current->NextAction() != aaSend) return false;
      AScheme = scheme;
      return true;
    }
  }
  for (const TSchemeName& s : kSchemes) {
    if (FindChallenge(offered, s.Scheme) == nullptr || Tried(s.Scheme)) continue;
    const TNetAuthenticationClass found = FindAuthScheme(s.Scheme);
    if (!found) continue;
    FTriedSchemes.push_back(s.Scheme);
    std::unique_ptr<TNetAuthentication> auth = found();
    auth->ServerName = ProxyServer;
    auth->SetUsername(ProxyUsername);
    auth->SetPassword(ProxyPassword);
    auth->SetChallenge(AChallenges);
    // A scheme that cannot answer here (no credentials, no ticket, no
    // library) leaves the choice to the next one.
    if (auth->NextAction() != aaSend) {
      if (ANotes != nullptr && !auth->LastError.empty()) {
        ANotes->push_back(AnsiString(s.Scheme) + " cannot answer: " + auth->LastError);
      }
      continue;
    }
    SetAuthenticator(std::move(auth));
    AScheme = s.Scheme;
    return true;
  }
  return false;
}
