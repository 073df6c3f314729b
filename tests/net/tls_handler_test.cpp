// The TLS socket handler under a TCP client, against nginx with TLS and
// small peers of tests/support/servers, with certificates made by openssl for
// this run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/exceptions.h"
#include "net/tcp_client.h"
#include "net/tls_io_handler.h"
#include "tests/support/real_server.h"
#include "tests/support/scoped_env.h"

namespace {

using interop::RealServer;
using testsupport::ScopedEnv;

// The certificates of this run, made once for all tests.
const std::string& Certs() {
  static const std::string dir = [] {
    const std::string d = interop::ScratchDir("tls_certs");
    EXPECT_TRUE(interop::MakeTestCertificates(d));
    return d;
  }();
  return dir;
}

std::string Cert(const std::string& name) {
  return Certs() + "/" + name;
}

const std::string smallBody = "a small file over TLS\n";

// nginx with TLS serving the named certificate, with small.txt in its root.
std::unique_ptr<RealServer> StartNginx(const std::string& name, const std::string& test,
                                       const std::string& protocols = "TLSv1.2 TLSv1.3",
                                       const std::string& ciphers = "HIGH:!aNULL:!MD5") {
  auto server = std::make_unique<RealServer>(
      "nginx-tls", interop::ScratchDir(test),
      std::vector<std::string>{Cert(name + ".pem"), Cert(name + ".key"), protocols, ciphers});
  interop::WriteFile(server->Www() + "/small.txt", smallBody);
  return server;
}

// A client with a TLS handler of its own, not yet connected.
struct TLSClient {
  TLSClient(const std::string& host, int port, const std::string& caFile) {
    handler = new TNetIOHandlerTLS;
    handler->CAFile = caFile;
    client.SetIOHandler(handler);
    client.SetHost(host);
    client.SetPort(port);
  }

  // One GET on the connection; the body as its Content-Length gives it.
  std::string Get(const std::string& path) {
    client.SendText("GET " + path + " HTTP/1.1\r\nHost: " + client.Host() + "\r\n\r\n");
    const std::string status = client.ReadLine();
    EXPECT_EQ(status, "HTTP/1.1 200 OK");
    int64_t length = -1;
    for (std::string line = client.ReadLine(); !line.empty(); line = client.ReadLine()) {
      if (line.rfind("Content-Length: ", 0) == 0) length = std::stoll(line.substr(16));
    }
    EXPECT_GE(length, 0);
    std::string body(static_cast<size_t>(std::max<int64_t>(length, 0)), '\0');
    client.ReadExact(body.data(), static_cast<int64_t>(body.size()));
    return body;
  }

  TNetTCPClient client;
  TNetIOHandlerTLS* handler = nullptr;  // owned by the client
};

// The message of the ENetTLSError that opening the connection raises, or
// nothing when it connects or raises anything else.
std::optional<std::string> TLSRefusal(TLSClient& c, int timeout = -1) {
  try {
    c.client.OpenConnection(timeout);
  } catch (const ENetTLSError& e) {
    return e.Message;
  } catch (const Exception& e) {
    ADD_FAILURE() << "not a TLS error: " << e.Message;
    return std::nullopt;
  }
  return std::nullopt;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The lines of nginx's access log (connection number, request count on it,
// port, request, status, bytes, TLS protocol), once count of them hold needle.
std::vector<std::string> AccessLog(const RealServer& server, const std::string& needle = "",
                                   size_t count = 0) {
  std::vector<std::string> lines;
  const std::string text = interop::LogWith(server.Dir() + "/access.log", needle, count);
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return lines;
}

// A field of a log line counted from its start (the request, which holds
// spaces, comes after the first three) or, for a negative index, from its end.
std::string Field(const std::string& line, int index) {
  if (index < 0) {
    size_t end = line.size();
    for (int i = -1; i > index; --i) end = line.rfind(' ', end - 1);
    const size_t from = line.rfind(' ', end - 1) + 1;
    return line.substr(from, end - from);
  }
  size_t from = 0;
  for (int i = 0; i < index; ++i) from = line.find(' ', from) + 1;
  return line.substr(from, line.find(' ', from) - from);
}

TEST(TLSHandler, GetsWholeBodiesTwiceOnOneKeptConnection) {
  struct Case {
    const char* protocols;
    const char* host;
    const char* negotiated;
  } cases[] = {
      {"TLSv1.2 TLSv1.3", "127.0.0.1", "TLSv1.3"},
      {"TLSv1.2 TLSv1.3", "localhost", "TLSv1.3"},
      {"TLSv1.2", "127.0.0.1", "TLSv1.2"},
      {"TLSv1.2", "localhost", "TLSv1.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.protocols) + " " + c.host);
    auto server = StartNginx("server", "tls_kept", c.protocols);
    ASSERT_NE(server->Port(), 0);
    interop::WriteFile(server->Www() + "/big.bin", std::string(300000, 'b') + "end");
    TLSClient tls(c.host, server->Port(), Cert("ca.pem"));
    tls.client.OpenConnection();
    EXPECT_TRUE(tls.handler->Secured());
    // Nothing but session tickets has come yet: the wait consumes them and
    // times out, and the probe for a close neither blocks nor closes.
    EXPECT_FALSE(tls.handler->WaitReadable(300));
    tls.client.ProbeForClose(false);
    ASSERT_TRUE(tls.client.IsConnected());
    EXPECT_EQ(tls.Get("/small.txt"), smallBody);
    tls.client.ProbeForClose(false);
    ASSERT_TRUE(tls.client.IsConnected());
    EXPECT_EQ(tls.Get("/big.bin"), std::string(300000, 'b') + "end");
    tls.client.CloseConnection();
    const auto log = AccessLog(*server, "GET /big.bin ", 1);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(Field(log[0], 0), Field(log[1], 0)) << "one connection";
    EXPECT_EQ(Field(log[1], 1), "2");
    EXPECT_EQ(Field(log[1], -1), c.negotiated);
  }
}

TEST(TLSHandler, RefusesPeersThatFailTheChecks) {
  struct Case {
    const char* cert;
    const char* host;
    const char* caFile;
    const char* protocols;
    const char* ciphers;
    const char* message;
  } cases[] = {
      {"untrusted", "127.0.0.1", "ca.pem", "TLSv1.2 TLSv1.3", "HIGH",
       "TLS: untrusted certificate chain"},
      {"server", "127.0.0.1", "other-ca.pem", "TLSv1.2 TLSv1.3", "HIGH",
       "TLS: untrusted certificate chain"},
      {"expired", "127.0.0.1", "ca.pem", "TLSv1.2 TLSv1.3", "HIGH", "TLS: certificate expired"},
      {"wronghost", "127.0.0.1", "ca.pem", "TLSv1.2 TLSv1.3", "HIGH",
       "TLS: host name mismatch: 127.0.0.1"},
      {"wronghost", "localhost", "ca.pem", "TLSv1.2 TLSv1.3", "HIGH",
       "TLS: host name mismatch: localhost"},
      {"server", "127.0.0.1", "ca.pem", "TLSv1 TLSv1.1", "DEFAULT:@SECLEVEL=0",
       "TLS: protocol version too old"},
      {"server", "localhost", "ca.pem", "TLSv1", "DEFAULT:@SECLEVEL=0",
       "TLS: protocol version too old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cert) + " " + c.host + " " + c.protocols);
    auto server = StartNginx(c.cert, "tls_refused", c.protocols, c.ciphers);
    ASSERT_NE(server->Port(), 0);
    if (std::string(c.protocols).find("TLSv1.2") == std::string::npos) {
      // The old server does answer a client that asks for its version: the
      // refusal is the client's own.
      const auto probe = interop::RunProgram(
          "openssl",
          {"s_client", "-connect", "127.0.0.1:" + std::to_string(server->Port()), "-tls1",
           "-cipher", "DEFAULT:@SECLEVEL=0", "-CAfile", Cert("ca.pem")},
          server->Dir());
      EXPECT_NE(probe.out.find("Protocol  : TLSv1\n"), std::string::npos) << probe.out;
    }
    TLSClient tls(c.host, server->Port(), Cert(c.caFile));
    const auto refusal = TLSRefusal(tls);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_TRUE(StartsWith(*refusal, c.message)) << *refusal;
    EXPECT_FALSE(tls.client.IsConnected());
    EXPECT_FALSE(tls.handler->Secured());
    EXPECT_TRUE(AccessLog(*server).empty());
  }
}

TEST(TLSHandler, TrustsTheCABundleOrTheStoreThatTheEnvironmentNames) {
  struct Case {
    const char* caFile;
    const char* certFile;  // SSL_CERT_FILE
    const char* certDir;   // SSL_CERT_DIR
    bool trusted;
  } cases[] = {
      {"ca.pem", "", "no-such-folder", true},
      {"", "ca.pem", "no-such-folder", true},
      {"", "other-ca.pem", "no-such-folder", false},
      {"", "other-ca.pem", "store", true},
      {"ca.pem", "other-ca.pem", "no-such-folder", true},
      {"other-ca.pem", "ca.pem", "store", false},
  };
  auto server = StartNginx("server", "tls_trust");
  ASSERT_NE(server->Port(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("CAFile ") + c.caFile + ", SSL_CERT_FILE " + c.certFile +
                 ", SSL_CERT_DIR " + c.certDir);
    // An empty name leaves SSL_CERT_FILE unset.
    ScopedEnv certFile("SSL_CERT_FILE",
                       *c.certFile ? std::optional<std::string>(Cert(c.certFile)) : std::nullopt);
    ScopedEnv certDir("SSL_CERT_DIR", Cert(c.certDir));
    TLSClient tls("127.0.0.1", server->Port(), *c.caFile ? Cert(c.caFile) : std::string());
    const auto refusal = TLSRefusal(tls);
    if (c.trusted) {
      EXPECT_FALSE(refusal.has_value()) << *refusal;
      EXPECT_EQ(tls.Get("/small.txt"), smallBody);
    } else {
      ASSERT_TRUE(refusal.has_value());
      EXPECT_TRUE(StartsWith(*refusal, "TLS: untrusted certificate chain")) << *refusal;
    }
  }
}

TEST(TLSHandler, AnUnreadableCABundleIsRefused) {
  auto server = StartNginx("server", "tls_bundle");
  ASSERT_NE(server->Port(), 0);
  const std::string notPem = Certs() + "/not-pem.txt";
  interop::WriteFile(notPem, "not a certificate\n");
  for (const std::string& bundle : {Certs() + "/missing.pem", notPem}) {
    SCOPED_TRACE(bundle);
    TLSClient tls("127.0.0.1", server->Port(), bundle);
    const auto refusal = TLSRefusal(tls);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_TRUE(StartsWith(*refusal, "TLS: untrusted certificate chain: the CA bundle " + bundle))
        << *refusal;
  }
}

TEST(TLSHandler, AServerThatNeverAnswersEndsAtTheHandshakeLimit) {
  RealServer silent("tls-silent", interop::ScratchDir("tls_silent"));
  ASSERT_NE(silent.Port(), 0);
  struct Case {
    int handshakeTimeout;
    int connectTimeout;
  } cases[] = {{400, -1}, {60000, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connectTimeout);
    TLSClient tls("127.0.0.1", silent.Port(), Cert("ca.pem"));
    tls.handler->HandshakeTimeout = c.handshakeTimeout;
    const auto refusal = TLSRefusal(tls, c.connectTimeout);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, "TLS: handshake failed: no answer from the server within 400 ms");
    EXPECT_FALSE(tls.client.IsConnected());
  }
}

// A damaged record arrives in the same receive as the good one before it, so
// it is met while OpenSSL's read-ahead records are taken: a failure still.
TEST(TLSHandler, APeerEndingInTheMiddleOfABody) {
  struct Case {
    const char* how;
    bool graceful;  // read as a plain close; otherwise a TLS failure
  } cases[] = {{"notify", true}, {"close", true}, {"reset", false}, {"corrupt", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const bool corrupt = std::string(c.how) == "corrupt";
    std::vector<std::string> extra{Cert("server.pem"), Cert("server.key")};
    if (!corrupt) extra.push_back(c.how);
    RealServer peer(corrupt ? "tls-corrupt" : "tls-cut", interop::ScratchDir("tls_cut"), extra);
    ASSERT_NE(peer.Port(), 0);
    TLSClient tls("127.0.0.1", peer.Port(), Cert("ca.pem"));
    tls.client.OpenConnection();
    tls.client.SendText("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    std::string body(100000, '\0');
    const auto readResponse = [&] {
      EXPECT_EQ(tls.client.ReadLine(), "HTTP/1.1 200 OK");
      EXPECT_EQ(tls.client.ReadLine(), "Content-Length: 100000");
      EXPECT_EQ(tls.client.ReadLine(), "");
      tls.client.ReadExact(body.data(), 100000);
    };
    if (c.graceful) {
      EXPECT_THROW(readResponse(), ENetConnClosedGracefully);
    } else {
      // A reset may also discard what had arrived unread, so it can be
      // noticed at any of the reads.
      try {
        readResponse();
        ADD_FAILURE() << "the reset was not noticed";
      } catch (const ENetTLSError& e) {
        EXPECT_TRUE(StartsWith(e.Message, "TLS: connection failed: ")) << e.Message;
      }
    }
  }
}

TEST(TLSHandler, PassThroughStaysPlainUntilStartSecure) {
  auto server = StartNginx("server", "tls_tunnel_origin");
  ASSERT_NE(server->Port(), 0);
  for (const std::string name : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(name);
    RealServer relay("tls-relay", interop::ScratchDir("tls_tunnel_relay"),
                     {std::to_string(server->Port())});
    ASSERT_NE(relay.Port(), 0);
    TLSClient tls("127.0.0.1", relay.Port(), Cert("ca.pem"));
    tls.handler->SetPassThrough(true);
    tls.client.OpenConnection();
    EXPECT_FALSE(tls.handler->Secured());
    const std::string target = name + ":" + std::to_string(server->Port());
    tls.client.SendText("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
    EXPECT_EQ(tls.client.ReadLine(), "HTTP/1.1 200 Connection established");
    EXPECT_EQ(tls.client.ReadLine(), "");
    tls.handler->StartSecure(name, 5000);
    EXPECT_TRUE(tls.handler->Secured());
    EXPECT_EQ(tls.Get("/small.txt"), smallBody);
    tls.client.CloseConnection();
    EXPECT_EQ(interop::ReadFile(relay.Dir() + "/relay.log"), "CONNECT " + target + " HTTP/1.1\n");
  }
  const auto log = AccessLog(*server, "GET /small.txt ", 2);
  ASSERT_EQ(log.size(), 2u);
  for (const auto& line : log) EXPECT_EQ(Field(line, -1), "TLSv1.3") << line;
}

// Sends into a connection that the peer has closed fail with ENetTLSError
// instead of a signal that would end the process.
TEST(TLSHandler, SendingToAGonePeerRaises) {
  RealServer peer("tls-cut", interop::ScratchDir("tls_gone"),
                  {Cert("server.pem"), Cert("server.key"), "close"});
  ASSERT_NE(peer.Port(), 0);
  TLSClient tls("127.0.0.1", peer.Port(), Cert("ca.pem"));
  tls.client.OpenConnection();
  tls.client.SendText("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const std::string block(16384, 'q');
  std::optional<std::string> failure;
  for (int i = 0; i < 500 && !failure; ++i) {
    try {
      tls.client.SendText(block);
    } catch (const ENetTLSError& e) {
      failure = e.Message;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(StartsWith(*failure, "TLS: connection failed: ")) << *failure;
}

// Without a server name there is nothing to check the certificate for.
TEST(TLSHandler, AnEmptyServerNameIsRefused) {
  auto server = StartNginx("server", "tls_no_name");
  ASSERT_NE(server->Port(), 0);
  TLSClient tls("127.0.0.1", server->Port(), Cert("ca.pem"));
  tls.handler->SetPassThrough(true);
  tls.client.OpenConnection();
  try {
    tls.handler->StartSecure("", 5000);
    ADD_FAILURE() << "no exception";
  } catch (const ENetTLSError& e) {
    EXPECT_EQ(e.Message, "TLS: handshake failed: no server name to check the certificate for");
  }
  EXPECT_FALSE(tls.handler->Secured());
}

TEST(TLSHandler, StartSecureOnAClosedHandlerRaises) {
  TNetIOHandlerTLS handler;
  EXPECT_THROW(handler.StartSecure("127.0.0.1", 1000), ENetClosedSocket);
  EXPECT_FALSE(handler.Secured());
}

}  // namespace
