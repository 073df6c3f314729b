// The choice of scheme on a proxy's 407, in a program of its own: it
// registers the proxy schemes, which changes the process-wide registry.

#include <gtest/gtest.h>

#include <cstdlib>

#include "http/proxy_info.h"

namespace {

// The choice on a 407 without a ticket, so that Negotiate cannot answer here
// and the next scheme is taken.
TEST(ProxySignIn, StrongestThatCanAnswer) {
  // No ticket, and a realm configuration of none, so that Kerberos gives up
  // here without looking anything up.
  ::setenv("KRB5CCNAME", "FILE:/nonexistent/qd-no-ticket", 1);
  ::setenv("KRB5_CONFIG", "/nonexistent/qd-krb5.conf", 1);
  RegisterProxySignInSchemes();
  const struct {
    const char* name;
    std::vector<const char*> offered;
    const char* user;
    const char* chosen;  // "" when no answer
  } cases[] = {
      {"NTLM over Basic", {"Basic realm=\"r\"", "NTLM"}, "u", "NTLM"},
      {"Negotiate without a ticket gives way to NTLM",
       {"Negotiate", "NTLM", "Basic realm=\"r\""},
       "u",
       "NTLM"},
      {"Digest over Basic",
       {"Basic realm=\"r\"", "Digest realm=\"r\", nonce=\"n\""},
       "u",
       "Digest"},
      {"one line with three schemes", {"Negotiate, NTLM, Basic realm=\"r\""}, "u", "NTLM"},
      {"without credentials nothing answers", {"NTLM", "Digest realm=\"r\", nonce=\"n\""}, "", ""},
      {"an unknown scheme", {"Magic"}, "u", ""},
  };
  for (const auto& c : cases) {
    TNetProxyConnectionInfo proxy;
    proxy.ProxyServer = "127.0.0.1";
    proxy.ProxyPort = 3128;
    proxy.ProxyUsername = c.user;
    proxy.ProxyPassword = "p";
    TNetHeaderList challenges;
    for (const char* l : c.offered) challenges.Add(l);
    proxy.BeginRequest();
    AnsiString scheme;
    EXPECT_EQ(proxy.AnswerChallenge(challenges, scheme), *c.chosen != '\0') << c.name;
    EXPECT_EQ(scheme, c.chosen) << c.name;
  }
}

TEST(ProxySignIn, EachSchemeOncePerRequest) {
  RegisterProxySignInSchemes();
  TNetProxyConnectionInfo proxy;
  proxy.ProxyServer = "127.0.0.1";
  proxy.ProxyPort = 3128;
  proxy.ProxyUsername = "u";
  proxy.ProxyPassword = "p";
  proxy.BasicAuthentication = true;
  TNetHeaderList lines;
  // The pre-emptive Basic line counts as Basic's try.
  proxy.AddProxyHeaders(lines);
  TNetHeaderList basicOnly;
  basicOnly.Add("Basic realm=\"r\"");
  AnsiString scheme;
  proxy.BeginRequest();
  EXPECT_FALSE(proxy.AnswerChallenge(basicOnly, scheme));
  TNetHeaderList digest;
  digest.Add("Digest realm=\"r\", nonce=\"n\"");
  digest.Add("Basic realm=\"r\"");
  proxy.BeginRequest();
  EXPECT_TRUE(proxy.AnswerChallenge(digest, scheme));
  EXPECT_EQ(scheme, "Digest");
  // Refused: nothing is left.
  EXPECT_FALSE(proxy.AnswerChallenge(digest, scheme));
  // No proxy, no answer: the 407 came from an origin server.
  TNetProxyConnectionInfo none;
  none.ProxyUsername = "u";
  EXPECT_FALSE(none.AnswerChallenge(digest, scheme));
}

}  // namespace
