#pragma once
// TNetProxyConnectionInfo: the HTTP client's proxy settings (its ProxyParams).
// With a ProxyServer set, the client connects to ProxyServer:ProxyPort and
// writes the absolute URI in the request line. With BasicAuthentication set,
// AddProxyHeaders puts "Proxy-Authorization" on the request: credentials go
// only to a configured proxy (without one, the header carries no user name
// or password).
//
//   http.ProxyParams.ProxyServer = "proxy.local";
//   http.ProxyParams.ProxyPort = 3128;
//   http.ProxyParams.ProxyUsername = "user";
//   http.ProxyParams.ProxyPassword = "secret";
//   http.ProxyParams.BasicAuthentication = true;

#include <memory>
#include <vector>

#include "core/ansistring.h"
#include "http/authentication.h"
#include "http/header_list.h"

class TNetProxyConnectionInfo {
 public:
  TNetProxyConnectionInfo() { ClearSettings(); }
  ~TNetProxyConnectionInfo();
  TNetProxyConnectionInfo(const TNetProxyConnectionInfo&) = delete;
  TNetProxyConnectionInfo& operator=(const TNetProxyConnectionInfo&) = delete;

  // Plain copies of the settings; the target's authenticator stays.
  void Assign(const TNetProxyConnectionInfo& ASource);
  // Empties server, user name and password; the port becomes 0.
  void ClearSettings();
  // Adds "Proxy-Authorization" to the header lines of a request with the
  // method word AMethod and the request-line target AUri (schemes such as
  // Digest sign both).
  void AddProxyHeaders(TNetHeaderList& AHeaderLines, const AnsiString& AMethod = "GET",
                       const AnsiString& AUri = AnsiString());

  // Starts the answers to the proxy's challenges for one request afresh:
  // each scheme is tried at most once per request.
  void BeginRequest() { FTriedSchemes.clear(); }
  // Answers a 407 in-process with the strongest scheme that the proxy
  // offers (in AChallenges) and this side can do: Negotiate, NTLM, Digest,
  // Basic. A handshake under way goes on with the proxy's answer; a scheme
  // whose answer the proxy refused is not tried again in the request, nor
  // is a pre-emptive Basic line with credentials. True, with the scheme's
  // name in AScheme, when the request is to be sent again; false when
  // nothing is left to try. Never without a ProxyServer, so that no
  // credentials go to an origin server that answers 407.
  // ANotes, when given, receives a line for each scheme that could not
  // answer and the platform's reason.
  bool AnswerChallenge(const TNetHeaderList& AChallenges, AnsiString& AScheme,
                       std::vector<AnsiString>* ANotes = nullptr);

  // The authenticator in use, or none. One made for another server (other
  // than by letter case) or another port is discarded first, so changing
  // ProxyServer or ProxyPort makes the next request build a new one.
  TNetAuthentication* Authenticator();
  void SetAuthenticator(std::unique_ptr<TNetAuthentication> AValue);

  AnsiString ProxyServer;
  int ProxyPort = 0;
  AnsiString ProxyUsername;
  AnsiString ProxyPassword;
  bool BasicAuthentication = false;

 private:
  bool Tried(const AnsiString& AScheme) const;

  std::unique_ptr<TNetAuthentication> FAuthenticator;
  std::vector<AnsiString> FTriedSchemes;
  // The endpoint the authenticator was made for.
  AnsiString FAuthServer;
  int FAuthPort = 0;
};
