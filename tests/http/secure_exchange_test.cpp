// The client around TLS, over an in-memory handler that can secure its
// transport: direct https heads, the proxy's CONNECT tunnel with its
// challenges, refusals and bounds, the refused https-to-http redirect, Secure
// cookies and the reuse of a tunnel. Every case runs with the peer's bytes
// arriving whole, one byte at a time and in random pieces (the seed is
// printed).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "http/http_client.h"
#include "net/memory/secure_memory_io_handler.h"
#include "tests/http/exchange_fixture.h"

namespace {

using testsupport::Delivery;

const std::string kTls = testsupport::SecureMemoryIOHandler::TlsMark;

std::string Connect(const std::string& endpoint) {
  return "\n[connect " + endpoint + "]\n";
}

std::string Tls(const std::string& name) {
  return "\n[tls " + name + "]\n";
}

// The updater's request head; extra lines go after "User-Agent".
std::string Head(const std::string& target, const std::string& host, const std::string& extra) {
  return "GET " + target + " HTTP/1.1\r\nHost: " + host +
         "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0\r\n" + extra + "\r\n";
}

// The same head with the empty proxy credentials that every request without
// a proxy carries.
std::string DirectHead(const std::string& target, const std::string& host,
                       const std::string& extra = "") {
  return Head(target, host, "Proxy-Authorization: Basic Og==\r\n" + extra);
}

std::string ConnectHead(const std::string& authority, const std::string& extra) {
  return "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n" + extra + "\r\n";
}

const std::string kCredentials = "Proxy-Authorization: Basic dTpw\r\n";  // u:p

std::string Ok(const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
         "\r\n" + body;
}

const std::string kEstablished = "HTTP/1.1 200 Connection established\r\n\r\n";

struct SecureRequest {
  std::string url;
  std::string body;     // when kind is empty
  std::string kind;     // exception class
  std::string message;  // exception message
};

struct SecureCase {
  const char* name;
  std::vector<std::string> peer;  // what the peer sends on each connection
  std::vector<SecureRequest> requests;
  std::string transcript;  // what the client sends, with its connects and handshakes
  std::function<void(TNetHTTP&)> setup;
};

void ThroughProxy(TNetHTTP& http) {
  http.ProxyParams.ProxyServer = "proxy.local";
  http.ProxyParams.ProxyPort = 3128;
  http.ProxyParams.ProxyUsername = "u";
  http.ProxyParams.ProxyPassword = "p";
}

std::vector<SecureCase> Cases() {
  const std::string manyLines = [] {
    std::string lines;
    for (int i = 0; i < 101; ++i) lines += "X-Line: " + std::to_string(i) + "\r\n";
    return lines;
  }();
  const std::string bounds = "The proxy's reply to CONNECT exceeds its bounds.";
  return {
      {"direct https: origin form, Host with the port 443",
       {Ok("ok")},
       {{"https://h.example/a?q=1", "ok"}},
       Connect("h.example:443") + Tls("h.example") + DirectHead("/a?q=1", "h.example:443")},
      {"direct https on another port names it in Host",
       {Ok("ok")},
       {{"https://h.example:8443/a", "ok"}},
       Connect("h.example:8443") + Tls("h.example") + DirectHead("/a", "h.example:8443")},
      {"tunnel: CONNECT with the credentials, the request inside without them",
       {kEstablished + kTls + Ok("in")},
       {{"https://origin.example/a", "in"}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials) +
           Tls("origin.example") + Head("/a", "origin.example:443", ""),
       ThroughProxy},
      {"tunnel: a 407 answered with the credentials on the same connection",
       {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
        "Content-Length: 4\r\n\r\ndeny" +
        kEstablished + kTls + Ok("in")},
       {{"https://origin.example/a", "in"}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", "") +
           ConnectHead("origin.example:443", kCredentials) + Tls("origin.example") +
           Head("/a", "origin.example:443", ""),
       [](TNetHTTP& http) {
         ThroughProxy(http);
         http.ProxyParams.BasicAuthentication = false;
         http.HTTPOptions = hoInProcessAuth;
       }},
      {"tunnel: a 407 that closes is answered on a new connection",
       {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
        "Connection: close\r\nContent-Length: 0\r\n\r\n",
        kEstablished + kTls + Ok("in")},
       {{"https://origin.example/a", "in"}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", "") +
           Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials) +
           Tls("origin.example") + Head("/a", "origin.example:443", ""),
       [](TNetHTTP& http) {
         ThroughProxy(http);
         http.ProxyParams.BasicAuthentication = false;
         http.HTTPOptions = hoInProcessAuth;
       }},
      {"tunnel: a 407 the client cannot answer is the protocol error",
       {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
        "Content-Length: 4\r\n\r\ndeny"},
       {{"https://origin.example/a", "", "ENetHTTPProtocolException",
         "HTTP/1.1 407 Proxy Authentication Required"}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials),
       ThroughProxy},
      {"tunnel: the length headers of a 2xx are ignored",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n" + kTls +
        Ok("in")},
       {{"https://origin.example/a", "in"}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials) +
           Tls("origin.example") + Head("/a", "origin.example:443", ""),
       ThroughProxy},
      {"tunnel: a 403 is refused with its status",
       {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", kEstablished + kTls + Ok("in")},
       {{"https://origin.example/a", "", "ENetException",
         "Proxy refused the tunnel: 403 Forbidden"},
        {"https://origin.example/b", "in"}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials) +
           Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials) +
           Tls("origin.example") + Head("/b", "origin.example:443", ""),
       ThroughProxy},
      {"tunnel: a redirect status is refused too",
       {"HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\n\r\n"},
       {{"https://origin.example/a", "", "ENetException", "Proxy refused the tunnel: 302 Found"}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials),
       ThroughProxy},
      {"tunnel: a reply of more than 100 header lines",
       {"HTTP/1.1 200 OK\r\n" + manyLines + "\r\n"},
       {{"https://origin.example/a", "", "ENetException", bounds}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials),
       ThroughProxy},
      {"tunnel: a reply line over 8 KiB",
       {"HTTP/1.1 200 OK\r\nX: " + std::string(8200, 'x') + "\r\n\r\n"},
       {{"https://origin.example/a", "", "ENetException", bounds}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials),
       ThroughProxy},
      {"tunnel: a reply that is not HTTP",
       {"SSH-2.0-x\r\n\r\n"},
       {{"https://origin.example/a", "", "ENetException",
         "The proxy's reply to CONNECT is not HTTP."}},
       Connect("proxy.local:3128") + ConnectHead("origin.example:443", kCredentials),
       ThroughProxy},
      {"tunnel: reused for the same origin, rebuilt for another host or port",
       {kEstablished + kTls + Ok("1") + Ok("2"), kEstablished + kTls + Ok("3"),
        kEstablished + kTls + Ok("4")},
       {{"https://o1.example/a", "1"},
        {"https://o1.example/b", "2"},
        {"https://o2.example/c", "3"},
        {"https://o2.example:8443/d", "4"}},
       Connect("proxy.local:3128") + ConnectHead("o1.example:443", kCredentials) +
           Tls("o1.example") + Head("/a", "o1.example:443", "") + Head("/b", "o1.example:443", "") +
           Connect("proxy.local:3128") + ConnectHead("o2.example:443", kCredentials) +
           Tls("o2.example") + Head("/c", "o2.example:443", "") + Connect("proxy.local:3128") +
           ConnectHead("o2.example:8443", kCredentials) + Tls("o2.example") +
           Head("/d", "o2.example:8443", ""),
       ThroughProxy},
      {"tunnel: closed by the origin's Connection close, then a new one",
       {kEstablished + kTls + Ok("1", "Connection: close\r\n"), kEstablished + kTls + Ok("2")},
       {{"https://o1.example/a", "1"}, {"https://o1.example/b", "2"}},
       Connect("proxy.local:3128") + ConnectHead("o1.example:443", kCredentials) +
           Tls("o1.example") + Head("/a", "o1.example:443", "") + Connect("proxy.local:3128") +
           ConnectHead("o1.example:443", kCredentials) + Tls("o1.example") +
           Head("/b", "o1.example:443", ""),
       ThroughProxy},
      {"plain http through the proxy after a tunnel needs a plain connection",
       {kEstablished + kTls + Ok("1"), Ok("2")},
       {{"https://o1.example/a", "1"}, {"http://o1.example/b", "2"}},
       Connect("proxy.local:3128") + ConnectHead("o1.example:443", kCredentials) +
           Tls("o1.example") + Head("/a", "o1.example:443", "") + Connect("proxy.local:3128") +
           Head("http://o1.example:80/b", "o1.example", kCredentials),
       ThroughProxy},
      {"a redirect from https to http is refused without a request",
       {"HTTP/1.1 302 Found\r\nLocation: http://h.example/x\r\nContent-Length: 0\r\n\r\n",
        Ok("never")},
       {{"https://h.example/a", "", "ENetException",
         "Redirect from https to http refused: http://h.example/x"}},
       Connect("h.example:443") + Tls("h.example") + DirectHead("/a", "h.example:443")},
      // The text before the first "://" is the scheme, so this relative
      // location names the host cdn.example and a scheme of its own, which
      // would be spoken in plain text on the old port.
      {"a relative redirect whose query holds an https URL is refused",
       {"HTTP/1.1 302 Found\r\nLocation: /login?next=https://cdn.example/qd.zip\r\n"
        "Content-Length: 0\r\n\r\n",
        Ok("never")},
       {{"https://h.example/a", "", "ENetException",
         "Redirect from https to http refused: /login?next=https://cdn.example/qd.zip"}},
       Connect("h.example:443") + Tls("h.example") + DirectHead("/a", "h.example:443")},
      {"a redirect from https to another scheme is refused",
       {"HTTP/1.1 301 Moved\r\nLocation: ftp://h.example/x\r\nContent-Length: 0\r\n\r\n",
        Ok("never")},
       {{"https://h.example/a", "", "ENetException",
         "Redirect from https to http refused: ftp://h.example/x"}},
       Connect("h.example:443") + Tls("h.example") + DirectHead("/a", "h.example:443")},
      {"a redirect with a carriage return is refused without a request",
       {"HTTP/1.1 302 Found\r\nLocation: /b\rProxy-Authorization: Basic dTpw\r\n"
        "Content-Length: 0\r\n\r\n" +
        Ok("never")},
       {{"https://h.example/a", "", "ENetURIException", "Control character in the URL"}},
       Connect("h.example:443") + Tls("h.example") + DirectHead("/a", "h.example:443")},
      {"a redirect from http to https is followed",
       {"HTTP/1.1 301 Moved\r\nLocation: https://h.example/b\r\nContent-Length: 0\r\n\r\n",
        Ok("secure")},
       {{"http://h.example/a", "secure"}},
       Connect("h.example:80") + DirectHead("/a", "h.example") + Connect("h.example:443") +
           Tls("h.example") + DirectHead("/b", "h.example:443")},
      {"a relative redirect on https stays on https",
       {"HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n" + Ok("same")},
       {{"https://h.example/a", "same"}},
       Connect("h.example:443") + Tls("h.example") + DirectHead("/a", "h.example:443") +
           DirectHead("/b", "h.example:443")},
      {"a Secure cookie goes only over TLS",
       {Ok("1", "Set-Cookie: s=1; secure; path=/\r\nSet-Cookie: c=2; path=/\r\n") + Ok("2"),
        Ok("3"), Ok("4")},
       {{"http://h.example/a", "1"},
        {"http://h.example/b", "2"},
        {"https://h.example/c", "3"},
        {"http://h.example/d", "4"}},
       Connect("h.example:80") + DirectHead("/a", "h.example") +
           DirectHead("/b", "h.example", "Cookie: c=2\r\n") + Connect("h.example:443") +
           Tls("h.example") + DirectHead("/c", "h.example:443", "Cookie: c=2; s=1\r\n") +
           Connect("h.example:80") + DirectHead("/d", "h.example", "Cookie: c=2\r\n")},
  };
}

class SecureExchange : public ::testing::TestWithParam<Delivery> {};

INSTANTIATE_TEST_SUITE_P(Deliveries, SecureExchange,
                         ::testing::Values(Delivery::Whole, Delivery::Bytes, Delivery::Random),
                         [](const auto& info) { return testsupport::DeliveryName(info.param); });

TEST_P(SecureExchange, Table) {
  const uint32_t seed = httptest::RunSeed();
  for (const SecureCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    testsupport::SecureMemoryIOHandler handler(c.peer);
    handler.CloseWhenDone = false;
    if (GetParam() == Delivery::Bytes) handler.PieceSize = 1;
    if (GetParam() == Delivery::Random) handler.RandomPieces(seed | 1);
    TNetHTTP http;
    httptest::ConfigureLikeUpdater(http);
    http.SetIOHandler(&handler);
    if (c.setup) c.setup(http);
    for (const SecureRequest& r : c.requests) {
      SCOPED_TRACE(r.url);
      try {
        const AnsiString body = http.GetString(r.url);
        EXPECT_EQ(r.kind, "") << "no exception";
        EXPECT_EQ(body, r.body);
      } catch (const std::exception& e) {
        EXPECT_EQ(httptest::ExceptionKind(e), r.kind);
        EXPECT_EQ(std::string(e.what()), r.message);
      }
    }
    EXPECT_EQ(handler.Transcript, c.transcript);
  }
}

// Bytes that arrive with the reply that opens the tunnel, before the
// client's hello, would be read as the server's side of the handshake.
TEST(SecureExchangeLocal, BytesBeforeTheHandshake) {
  testsupport::SecureMemoryIOHandler handler({kEstablished + "early" + kTls + Ok("x")});
  TNetHTTP http;
  httptest::ConfigureLikeUpdater(http);
  http.SetIOHandler(&handler);
  ThroughProxy(http);
  try {
    http.GetString("https://origin.example/a");
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(httptest::ExceptionKind(e), "ENetException");
    EXPECT_STREQ(e.what(), "The proxy sent data after opening the tunnel.");
  }
  EXPECT_TRUE(handler.SecuredNames.empty());
  EXPECT_FALSE(http.IsConnected());
}

// An https target through the proxy needs a handler that can secure the
// tunnel, as a direct one does; the client's own socket handler cannot.
TEST(SecureExchangeLocal, ProxySecureWithoutASecureHandler) {
  TNetHTTP http;
  ThroughProxy(http);
  try {
    http.GetString("https://origin.example/");
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(httptest::ExceptionKind(e), "ENetIOHandlerPropInvalid");
    EXPECT_STREQ(e.what(), "IOHandler value is not valid");
  }
  EXPECT_FALSE(http.IsConnected());
}

// The handler stays the caller's: the client refers to it and forgets it
// when it goes first, and never frees it.
TEST(SecureExchangeLocal, TheCallersHandlerIsNotOwned) {
  testsupport::SecureMemoryIOHandler outlives({Ok("ok")});
  {
    TNetHTTP http;
    http.SetIOHandler(&outlives);
    EXPECT_FALSE(http.OwnsIOHandler());
    EXPECT_EQ(http.GetString("https://h.example/"), "ok");
  }
  EXPECT_EQ(outlives.SecuredNames, std::vector<std::string>{"h.example"});
  TNetHTTP http;
  {
    testsupport::SecureMemoryIOHandler goesFirst({Ok("ok")});
    http.SetIOHandler(&goesFirst);
  }
  EXPECT_EQ(http.IOHandler(), nullptr);
}

}  // namespace
