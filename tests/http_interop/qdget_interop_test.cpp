// qdget against real servers and proxies: nginx (also with TLS), Python's HTTP/1.0 server,
// squid and tinyproxy with Basic authentication (squid also as the tunnel to
// nginx over TLS); and against scripted
// servers for what no real server sends (broken framing, a full accept
// queue). Each row gives qdget's
// arguments, the bytes expected on standard output, the result lines
// expected on standard error and the exit status; {U} stands for the web
// server's base URL, {P} for the proxy's address.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "http/http_client.h"
#include "http/http_exceptions.h"
#include "net/tls_io_handler.h"
#include "tests/support/real_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/script_server.h"

namespace {

using interop::CountLines;
using interop::RealServer;

const std::string smallBody = "hello from the update server\n";

std::string BigBody() {
  std::mt19937 rnd(20261210);
  std::string s(300000, '\0');
  for (auto& c : s) c = static_cast<char>(rnd());
  return s;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string out;  // "@big" for the big body
  std::string err;
  int exitCode;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Runs qdget for one row, with {U} and {P} filled in.
void Check(const Case& c, const std::string& base, const std::string& proxy,
           const std::string& dir) {
  std::vector<std::string> args;
  for (const auto& a : c.args) args.push_back(Replace(Replace(a, "{U}", base), "{P}", proxy));
  const auto run = interop::RunProgram(interop::QdgetPath(), args, dir);
  const std::string out = c.out == "@big" ? BigBody() : c.out;
  EXPECT_EQ(run.out.size(), out.size());
  EXPECT_TRUE(run.out == out) << "body differs";
  EXPECT_EQ(run.err, Replace(Replace(c.err, "{U}", base), "{P}", proxy));
  EXPECT_EQ(run.exitCode, c.exitCode);
}

class NginxTest : public ::testing::TestWithParam<Case> {
 public:
  static void SetUpTestSuite() {
    nginx = std::make_unique<RealServer>("nginx", interop::ScratchDir("nginx"));
    interop::WriteFile(nginx->Www() + "/small.txt", smallBody);
    interop::WriteFile(nginx->Www() + "/big.bin", BigBody());
  }
  static void TearDownTestSuite() { nginx.reset(); }
  static std::unique_ptr<RealServer> nginx;
};
std::unique_ptr<RealServer> NginxTest::nginx;

TEST_P(NginxTest, Fetch) {
  ASSERT_NE(nginx->Port(), 0);
  const std::string dir = interop::ScratchDir(std::string("nginx_") + GetParam().name);
  Check(GetParam(), nginx->Url(""), "", dir);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NginxTest,
    ::testing::Values(
        Case{"counted", {"{U}/big.bin"}, "@big", "done \"{U}/big.bin\" 300000\n", 0},
        Case{
            "chunked", {"{U}/chunked/big.bin"}, "@big", "done \"{U}/chunked/big.bin\" 300000\n", 0},
        Case{"moved_absolute", {"{U}/r301abs"}, smallBody, "done \"{U}/r301abs\" 29\n", 0},
        Case{"moved_relative", {"{U}/r301rel"}, smallBody, "done \"{U}/r301rel\" 29\n", 0},
        Case{"temporary_chain", {"{U}/r307a"}, smallBody, "done \"{U}/r307a\" 29\n", 0},
        // Reaching the maximum is a failed request, not an empty body.
        Case{"loop_to_maximum",
             {"-m", "5", "{U}/loop"},
             "",
             "fail \"{U}/loop\" ETooManyRedirects 0 \"Too many redirects (5); the last led to "
             "/loop\"\n",
             1},
        Case{"redirects_off",
             {"-R", "{U}/r301abs"},
             "",
             "fail \"{U}/r301abs\" ENetHTTPProtocolException 301 \"HTTP/1.1 301 Moved "
             "Permanently\"\n",
             1},
        Case{"cookie_round_trip",
             {"{U}/setcookie", "{U}/showcookie"},
             "cookie set\ncookie: qdsession=s3cr3t\n",
             "done \"{U}/setcookie\" 11\ndone \"{U}/showcookie\" 25\n",
             0},
        Case{"not_found",
             {"{U}/missing.zip", "{U}/small.txt"},
             smallBody,
             "fail \"{U}/missing.zip\" ENetHTTPProtocolException 404 \"HTTP/1.1 404 Not Found\"\n"
             "done \"{U}/small.txt\" 29\n",
             1},
        Case{"bad_port",
             {"http://127.0.0.1:8o/small.txt"},
             "",
             "fail \"http://127.0.0.1:8o/small.txt\" EConvertError 0 \"'8o' is not a valid "
             "integer value\"\n",
             1}),
    [](const auto& info) { return std::string(info.param.name); });

// The redirect loop went exactly to the maximum, and the three requests of
// one run, the second one relative, shared one connection.
TEST_F(NginxTest, RedirectCountAndKeepAlive) {
  ASSERT_NE(nginx->Port(), 0);
  const std::string dir = interop::ScratchDir("nginx_keepalive");
  const auto before = interop::ReadFile(nginx->Dir() + "/access.log");
  const auto run = interop::RunProgram(interop::QdgetPath(),
                                       {"-m", "4", nginx->Url("/loop"), nginx->Url("/small.txt"),
                                        "small.txt", nginx->Url("/small.txt")},
                                       dir);
  // The loop fails at the maximum; the next requests go on over the same
  // connection.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, smallBody + smallBody + smallBody);
  const std::string log = interop::LogWith(nginx->Dir() + "/access.log", "small.txt",
                                           CountLines(before, "small.txt") + 3)
                              .substr(before.size());
  EXPECT_EQ(CountLines(log, "\"GET /loop HTTP/1.1\""), 4u) << log;
  std::istringstream in(log);
  std::vector<std::pair<std::string, int>> connections;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string connection;
    int requests = 0;
    fields >> connection >> requests;
    connections.emplace_back(connection, requests);
  }
  ASSERT_EQ(connections.size(), 7u) << log;
  for (size_t i = 0; i < connections.size(); ++i) {
    EXPECT_EQ(connections[i].first, connections[0].first) << "request " << i << ":\n" << log;
    EXPECT_EQ(connections[i].second, static_cast<int>(i) + 1) << log;
  }
}

// The error page of a 404 reaches the caller as ReplyBody, byte for byte
// what curl receives for the same URL, and the client stays usable.
TEST_F(NginxTest, ErrorBodyIsTheReplyBody) {
  ASSERT_NE(nginx->Port(), 0);
  const std::string dir = interop::ScratchDir("nginx_reply_body");
  const std::string url = nginx->Url("/missing.zip");
  const auto curl = interop::RunProgram("curl", {"-s", url}, dir);
  ASSERT_EQ(curl.exitCode, 0);
  ASSERT_NE(curl.out.find("404 Not Found"), std::string::npos) << curl.out;
  TNetHTTP http;
  http.HandleRedirects = true;
  try {
    http.GetString(url);
    ADD_FAILURE() << "no exception";
  } catch (const ENetHTTPProtocolException& e) {
    EXPECT_EQ(e.ReplyCode, 404);
    EXPECT_EQ(e.Message, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(e.ReplyBody, curl.out);
  }
  EXPECT_EQ(http.GetString("/small.txt"), smallBody);
}

// An HTTP/1.0 server that closes after each body: every request opens its
// own connection, with the 1.1 and the 1.0 request line alike.
TEST(Http10Server, ClosesAfterEachBody) {
  RealServer server("http10", interop::ScratchDir("http10"));
  ASSERT_NE(server.Port(), 0);
  interop::WriteFile(server.Www() + "/small.txt", smallBody);
  for (const bool http10 : {false, true}) {
    std::vector<std::string> args;
    if (http10) args.push_back("-0");
    for (int i = 0; i < 3; ++i) args.push_back(server.Url("/small.txt"));
    const auto run = interop::RunProgram(interop::QdgetPath(), args, server.Dir());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, smallBody + smallBody + smallBody);
    EXPECT_EQ(CountLines(run.err, "done "), 3u) << run.err;
  }
  const auto log = interop::LogWith(server.Dir() + "/http10.log", "HTTP/1.0\" 200", 3);
  EXPECT_EQ(CountLines(log, "\"GET /small.txt HTTP/1.1\" 200"), 3u) << log;
  EXPECT_EQ(CountLines(log, "\"GET /small.txt HTTP/1.0\" 200"), 3u) << log;
}

// qdget against a scripted server that sends the row's response and waits
// for the client to close, or against a listener whose queue is full when
// the row has no response.
struct ScriptedCase {
  const char* name;
  std::optional<std::string> response;
  std::vector<std::string> args;
  std::string err;
  int exitCode;
  size_t outSize = 0;
};

void PrintTo(const ScriptedCase& c, std::ostream* os) {
  *os << c.name;
}

class ScriptedServerTest : public ::testing::TestWithParam<ScriptedCase> {};

TEST_P(ScriptedServerTest, Fetch) {
  const ScriptedCase& c = GetParam();
  std::unique_ptr<testsupport::ScriptServer> server;
  std::unique_ptr<testsupport::FullListener> full;
  int port;
  if (c.response) {
    server = std::make_unique<testsupport::ScriptServer>(
        testsupport::Script().Send(*c.response).ReadUntilClosed());
    port = server->Port();
  } else {
    full = std::make_unique<testsupport::FullListener>();
    port = full->Port();
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::vector<std::string> args;
  for (const auto& a : c.args) args.push_back(Replace(a, "{U}", base));
  const auto run =
      interop::RunProgram(interop::QdgetPath(), args, interop::ScratchDir("qdget_scripted"));
  EXPECT_EQ(run.err, Replace(c.err, "{U}", base));
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out.size(), c.outSize);
}

const std::string thousand(1000, 'b');
const std::string badLength =
    "fail \"{U}/qd.zip\" ENetException 0 \"Invalid \\\"Content-Length\\\" header in the "
    "response.\"\n";

std::string WithLength(const std::string& value) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + value + "\r\n\r\n" + thousand;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ScriptedServerTest,
    ::testing::Values(
        ScriptedCase{"connect_to_a_full_queue_gives_up",
                     std::nullopt,
                     {"-t", "1000", "{U}/qd.zip"},
                     "fail \"{U}/qd.zip\" ENetConnectTimeout 0 \"Connect timed out.\"\n",
                     1},
        ScriptedCase{"chunk_size_line_not_hexadecimal",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"
                     "zz\r\nworld\r\n0\r\n\r\n",
                     {"{U}/qd.zip"},
                     "fail \"{U}/qd.zip\" ENetChunkSizeError 0 \"Invalid chunk size line.\"\n",
                     1},
        ScriptedCase{"chunk_sizes_in_both_cases_with_extension",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1A;a=b\r\n" +
                         std::string(26, 'z') + "\r\n1a\r\n" + std::string(26, 'z') +
                         "\r\n0\r\n\r\n",
                     {"{U}/qd.zip"},
                     "done \"{U}/qd.zip\" 52\n",
                     0,
                     52},
        ScriptedCase{"length_past_32_bits", WithLength("3000000000"), {"{U}/qd.zip"}, badLength, 1},
        ScriptedCase{
            "length_one_past_the_field", WithLength("2147483648"), {"{U}/qd.zip"}, badLength, 1},
        ScriptedCase{"negative_length", WithLength("-5"), {"{U}/qd.zip"}, badLength, 1},
        ScriptedCase{"length_with_letters", WithLength("12abc"), {"{U}/qd.zip"}, badLength, 1},
        ScriptedCase{
            "length_list_differing", WithLength("1000, 999"), {"{U}/qd.zip"}, badLength, 1},
        ScriptedCase{"length_list_equal",
                     WithLength(" 1000, 1000 "),
                     {"{U}/qd.zip"},
                     "done \"{U}/qd.zip\" 1000\n",
                     0,
                     1000}));

// Both proxies with Basic authentication in front of nginx.
class ProxyTest : public ::testing::TestWithParam<Case> {
 public:
  static void SetUpTestSuite() {
    nginx = std::make_unique<RealServer>("nginx", interop::ScratchDir("proxy_origin"));
    interop::WriteFile(nginx->Www() + "/small.txt", smallBody);
    squid = std::make_unique<RealServer>("squid", interop::ScratchDir("squid"),
                                         std::vector<std::string>{"updater", "pa:ss word"});
    // tinyproxy's configuration takes a password of letters and digits only.
    tinyproxy = std::make_unique<RealServer>("tinyproxy", interop::ScratchDir("tinyproxy"),
                                             std::vector<std::string>{"updater", "secret7"});
  }
  static void TearDownTestSuite() {
    tinyproxy.reset();
    squid.reset();
    nginx.reset();
  }
  static std::unique_ptr<RealServer> nginx, squid, tinyproxy;
};
std::unique_ptr<RealServer> ProxyTest::nginx, ProxyTest::squid, ProxyTest::tinyproxy;

TEST_P(ProxyTest, Fetch) {
  const Case& c = GetParam();
  const bool viaSquid = std::string(c.name).rfind("squid", 0) == 0;
  const RealServer& proxy = viaSquid ? *squid : *tinyproxy;
  ASSERT_NE(nginx->Port(), 0);
  ASSERT_NE(proxy.Port(), 0);
  const std::string dir = interop::ScratchDir(std::string("proxy_") + c.name);
  Check(c, nginx->Url(""), "127.0.0.1:" + std::to_string(proxy.Port()), dir);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProxyTest,
    ::testing::Values(
        Case{"squid_no_credentials",
             {"-x", "{P}", "{U}/small.txt"},
             "",
             "fail \"{U}/small.txt\" ENetHTTPProtocolException 407 \"HTTP/1.1 407 Proxy "
             "Authentication Required\"\n",
             1},
        Case{"squid_credentials",
             {"-x", "{P}", "-U", "updater:pa:ss word", "{U}/small.txt"},
             smallBody,
             "done \"{U}/small.txt\" 29\n",
             0},
        Case{"squid_wrong_password",
             {"-x", "{P}", "-U", "updater:pa:ss", "{U}/small.txt"},
             "",
             "fail \"{U}/small.txt\" ENetHTTPProtocolException 407 \"HTTP/1.1 407 Proxy "
             "Authentication Required\"\n",
             1},
        // The updater's client always sends "Proxy-Authorization", with an
        // empty user name and password when it has none; tinyproxy takes
        // that for wrong credentials, which it answers with an HTTP/1.0 401
        // rather than a challenge of its own.
        Case{"tinyproxy_no_credentials",
             {"-x", "{P}", "{U}/small.txt"},
             "",
             "fail \"{U}/small.txt\" ENetHTTPProtocolException 401 \"HTTP/1.0 401 Unauthorized\"\n",
             1},
        Case{"tinyproxy_credentials",
             {"-x", "{P}", "-U", "updater:secret7", "{U}/small.txt"},
             smallBody,
             "done \"{U}/small.txt\" 29\n",
             0},
        Case{"tinyproxy_wrong_password",
             {"-x", "{P}", "-U", "updater:secret8", "{U}/small.txt"},
             "",
             "fail \"{U}/small.txt\" ENetHTTPProtocolException 401 \"HTTP/1.0 401 Unauthorized\"\n",
             1}),
    [](const auto& info) { return std::string(info.param.name); });

// Through the proxy the request line carries the absolute URI with the
// port, and the proxy knows the user.
TEST_F(ProxyTest, AbsoluteUriAndUserInTheLogs) {
  ASSERT_NE(squid->Port(), 0);
  ASSERT_NE(tinyproxy->Port(), 0);
  const std::string dir = interop::ScratchDir("proxy_logs");
  const std::string target = nginx->Url("/small.txt");
  for (const auto& [proxy, credentials] : {std::pair{squid.get(), "updater:pa:ss word"},
                                           std::pair{tinyproxy.get(), "updater:secret7"}}) {
    const auto run = interop::RunProgram(
        interop::QdgetPath(),
        {"-x", "127.0.0.1:" + std::to_string(proxy->Port()), "-U", credentials, target}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  const std::string squidLog = interop::LogWith(squid->Dir() + "/access.log", target);
  EXPECT_EQ(CountLines(squidLog, "GET " + target + " updater "), 1u) << squidLog;
  const std::string tinyLog = interop::ReadFile(tinyproxy->Dir() + "/tinyproxy.log");
  EXPECT_EQ(CountLines(tinyLog, "GET " + target + " HTTP/1.1"), 1u) << tinyLog;
}

// qdget over https against nginx with TLS, certificates made by openssl for
// this run. Beside {U} (the https base URL on 127.0.0.1) the rows use {L}
// (the same on localhost), {H} (the same server's plain HTTP base URL) and
// {C} (the test CA's bundle).
std::string TLSCerts() {
  static const std::string dir = [] {
    const std::string d = interop::ScratchDir("https_certs");
    EXPECT_TRUE(interop::MakeTestCertificates(d));
    return d;
  }();
  return dir;
}

std::unique_ptr<RealServer> StartNginxTLS(const std::string& cert, const std::string& name,
                                          const std::string& protocols = "TLSv1.2 TLSv1.3",
                                          const std::string& ciphers = "HIGH:!aNULL:!MD5") {
  auto server = std::make_unique<RealServer>(
      "nginx-tls", interop::ScratchDir(name),
      std::vector<std::string>{TLSCerts() + "/" + cert + ".pem", TLSCerts() + "/" + cert + ".key",
                               protocols, ciphers});
  interop::WriteFile(server->Www() + "/small.txt", smallBody);
  interop::WriteFile(server->Www() + "/big.bin", BigBody());
  return server;
}

Case FillTLS(Case c, const RealServer& server) {
  const auto fill = [&](const std::string& s) {
    return Replace(
        Replace(Replace(s, "{L}", server.HttpsUrl("", "localhost")), "{H}", server.PlainUrl("")),
        "{C}", TLSCerts() + "/ca.pem");
  };
  for (auto& a : c.args) a = fill(a);
  c.err = fill(c.err);
  return c;
}

// The lines of an nginx access log (connection, request count, port,
// request, status, bytes, TLS protocol) whose port is the given one.
std::vector<std::string> LogLinesOnPort(const std::string& log, int port) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string connection, requests, onPort;
    fields >> connection >> requests >> onPort;
    if (onPort == std::to_string(port)) lines.push_back(line);
  }
  return lines;
}

// Runs qdget against a fresh nginx with TLS and gives its log once nginx has
// stopped (and so has written every line).
struct TLSRun {
  interop::Run run;
  std::string log;
  int port = 0;
  int plainPort = 0;
};

TLSRun RunAgainstFreshNginx(const std::string& name, const std::vector<std::string>& args) {
  TLSRun r;
  std::string dir;
  {
    auto server = StartNginxTLS("server", name);
    if (server->Port() == 0) return r;
    r.port = server->Port();
    r.plainPort = server->PlainPort();
    dir = server->Dir();
    std::vector<std::string> filled;
    for (const auto& a : args)
      filled.push_back(
          Replace(Replace(Replace(a, "{U}", server->HttpsUrl("")), "{H}", server->PlainUrl("")),
                  "{C}", TLSCerts() + "/ca.pem"));
    r.run = interop::RunProgram(interop::QdgetPath(), filled, interop::ScratchDir(name + "_run"));
  }
  r.log = interop::ReadFile(dir + "/access.log");
  return r;
}

class NginxTLSTest : public ::testing::TestWithParam<Case> {
 public:
  static void SetUpTestSuite() { nginx = StartNginxTLS("server", "nginx_tls"); }
  static void TearDownTestSuite() { nginx.reset(); }
  static std::unique_ptr<RealServer> nginx;
};
std::unique_ptr<RealServer> NginxTLSTest::nginx;

TEST_P(NginxTLSTest, Fetch) {
  ASSERT_NE(nginx->Port(), 0);
  const std::string dir = interop::ScratchDir(std::string("nginx_tls_") + GetParam().name);
  Check(FillTLS(GetParam(), *nginx), nginx->HttpsUrl(""), "", dir);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NginxTLSTest,
    ::testing::Values(
        Case{"counted",
             {"--cacert", "{C}", "{U}/big.bin"},
             "@big",
             "done \"{U}/big.bin\" 300000\n",
             0},
        Case{"chunked",
             {"--cacert", "{C}", "{U}/chunked/big.bin"},
             "@big",
             "done \"{U}/chunked/big.bin\" 300000\n",
             0},
        Case{"by_name",
             {"--cacert", "{C}", "{L}/small.txt"},
             smallBody,
             "done \"{L}/small.txt\" 29\n",
             0},
        // http to https, then a relative redirect that stays on https.
        Case{"up_to_https",
             {"--cacert", "{C}", "{H}/to-https"},
             smallBody,
             "done \"{H}/to-https\" 29\n",
             0},
        Case{"down_to_http_refused",
             {"--cacert", "{C}", "{U}/to-http"},
             "",
             "fail \"{U}/to-http\" ENetException 0 \"Redirect from https to http refused: "
             "{H}/small.txt\"\n",
             1},
        // Without the bundle the system's store does not know the test CA.
        Case{"system_store",
             {"{U}/small.txt"},
             "",
             "fail \"{U}/small.txt\" ENetTLSError 0 \"TLS: untrusted certificate chain: unable to "
             "get local issuer certificate\"\n",
             1},
        Case{"missing_bundle",
             {"--cacert", "{C}.missing", "{U}/small.txt"},
             "",
             "fail \"{U}/small.txt\" ENetTLSError 0 \"TLS: untrusted certificate chain: the CA "
             "bundle {C}.missing cannot be read: No such file or directory\"\n",
             1}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused downgrade sent nothing to the plain port; the upgrade came in
// once on the plain port and went on over TLS.
TEST(NginxTLS, RedirectsAcrossSchemesInTheLog) {
  const auto down = RunAgainstFreshNginx("nginx_tls_down", {"--cacert", "{C}", "{U}/to-http"});
  ASSERT_NE(down.port, 0);
  EXPECT_EQ(down.run.exitCode, 1) << down.run.err;
  EXPECT_EQ(LogLinesOnPort(down.log, down.port).size(), 1u) << down.log;
  EXPECT_TRUE(LogLinesOnPort(down.log, down.plainPort).empty()) << down.log;

  const auto up = RunAgainstFreshNginx("nginx_tls_up", {"--cacert", "{C}", "{H}/to-https"});
  ASSERT_NE(up.port, 0);
  EXPECT_EQ(up.run.exitCode, 0) << up.run.err;
  const auto plain = LogLinesOnPort(up.log, up.plainPort);
  const auto secure = LogLinesOnPort(up.log, up.port);
  ASSERT_EQ(plain.size(), 1u) << up.log;
  EXPECT_NE(plain[0].find("\"GET /to-https HTTP/1.1\" 301"), std::string::npos) << up.log;
  ASSERT_EQ(secure.size(), 2u) << up.log;
  EXPECT_NE(secure[0].find("\"GET /r307a HTTP/1.1\" 307"), std::string::npos) << up.log;
  EXPECT_NE(secure[1].find("\"GET /small.txt HTTP/1.1\" 200"), std::string::npos) << up.log;
}

// Three requests of one run, one of them chunked, travel over one TLS
// connection.
TEST(NginxTLS, KeepAliveOverOneTLSConnection) {
  const auto r = RunAgainstFreshNginx(
      "nginx_tls_keepalive",
      {"--cacert", "{C}", "{U}/small.txt", "{U}/chunked/big.bin", "{U}/small.txt"});
  ASSERT_NE(r.port, 0);
  EXPECT_EQ(r.run.exitCode, 0) << r.run.err;
  EXPECT_TRUE(r.run.out == smallBody + BigBody() + smallBody) << "bodies differ";
  const auto lines = LogLinesOnPort(r.log, r.port);
  ASSERT_EQ(lines.size(), 3u) << r.log;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string connection, requests;
    fields >> connection >> requests;
    EXPECT_EQ(connection, lines[0].substr(0, lines[0].find(' '))) << r.log;
    EXPECT_EQ(requests, std::to_string(i + 1)) << r.log;
    EXPECT_EQ(lines[i].substr(lines[i].rfind(' ') + 1), "TLSv1.3") << r.log;
  }
}

// Each refusal is qdget's fail line with ENetTLSError and the cause.
TEST(NginxTLS, RefusalsAreFailLines) {
  struct Row {
    const char* cert;
    const char* protocols;
    const char* ciphers;
    const char* host;
    const char* message;
  } rows[] = {
      {"untrusted", "TLSv1.2 TLSv1.3", "HIGH", "127.0.0.1",
       "TLS: untrusted certificate chain: unable to get local issuer certificate"},
      {"expired", "TLSv1.2 TLSv1.3", "HIGH", "127.0.0.1",
       "TLS: certificate expired: certificate has expired"},
      {"wronghost", "TLSv1.2 TLSv1.3", "HIGH", "127.0.0.1", "TLS: host name mismatch: 127.0.0.1"},
      {"wronghost", "TLSv1.2 TLSv1.3", "HIGH", "localhost", "TLS: host name mismatch: localhost"},
      {"server", "TLSv1 TLSv1.1", "DEFAULT:@SECLEVEL=0", "127.0.0.1",
       "TLS: protocol version too old: tlsv1 alert protocol version"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.cert) + " " + row.protocols + " " + row.host);
    auto server = StartNginxTLS(row.cert, "nginx_tls_refused", row.protocols, row.ciphers);
    ASSERT_NE(server->Port(), 0);
    const std::string url = server->HttpsUrl("/small.txt", row.host);
    const auto run = interop::RunProgram(interop::QdgetPath(),
                                         {"--cacert", TLSCerts() + "/ca.pem", url}, server->Dir());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "fail \"" + url + "\" ENetTLSError 0 \"" + std::string(row.message) + "\"\n");
    EXPECT_EQ(run.exitCode, 1);
  }
}

// Without --cacert the store that SSL_CERT_FILE names is trusted; with it,
// only the bundle.
TEST(NginxTLS, CACertReplacesTheStoreOfTheEnvironment) {
  auto server = StartNginxTLS("server", "nginx_tls_store");
  ASSERT_NE(server->Port(), 0);
  const std::string url = server->HttpsUrl("/small.txt");
  struct Row {
    const char* certFile;
    const char* cacert;
    bool trusted;
  } rows[] = {{"ca.pem", nullptr, true},
              {"other-ca.pem", nullptr, false},
              {"other-ca.pem", "ca.pem", true},
              {"ca.pem", "other-ca.pem", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.certFile) + " " + (row.cacert ? row.cacert : "-"));
    std::vector<std::string> args;
    if (row.cacert) args = {"--cacert", TLSCerts() + "/" + row.cacert};
    args.push_back(url);
    const auto run = [&] {
      testsupport::ScopedEnv certFile("SSL_CERT_FILE", TLSCerts() + "/" + row.certFile);
      return interop::RunProgram(interop::QdgetPath(), args, server->Dir());
    }();
    EXPECT_EQ(run.exitCode, row.trusted ? 0 : 1) << run.err;
    EXPECT_EQ(run.out, row.trusted ? smallBody : "");
    if (!row.trusted) {
      EXPECT_NE(run.err.find("ENetTLSError 0 \"TLS: untrusted"), std::string::npos);
    }
  }
}

// squid's CONNECT tunnel to nginx over TLS, checked against the test CA:
// qdget's rows, then the library answering squid's challenge. {U} stands for
// the https base URL, {P} for squid's address, {C} for the test CA.
class ProxyTunnelTest : public ::testing::TestWithParam<Case> {
 public:
  static void SetUpTestSuite() {
    origin = StartNginxTLS("server", "tunnel_origin");
    squid = std::make_unique<RealServer>("squid", interop::ScratchDir("tunnel_squid"),
                                         std::vector<std::string>{"updater", "pa:ss word"});
  }
  static void TearDownTestSuite() {
    squid.reset();
    origin.reset();
  }
  void SetUp() override {
    ASSERT_NE(origin->Port(), 0);
    ASSERT_NE(squid->Port(), 0);
  }
  static std::string Proxy() { return "127.0.0.1:" + std::to_string(squid->Port()); }
  // squid writes a tunnel's line when the tunnel ends, soon after the client
  // closed it.
  static std::string SquidLogWith(const std::string& needle) {
    return interop::LogWith(squid->Dir() + "/access.log", needle);
  }
  static std::unique_ptr<RealServer> origin, squid;
};
std::unique_ptr<RealServer> ProxyTunnelTest::origin, ProxyTunnelTest::squid;

TEST_P(ProxyTunnelTest, Fetch) {
  const std::string dir = interop::ScratchDir(std::string("tunnel_") + GetParam().name);
  Check(FillTLS(GetParam(), *origin), origin->HttpsUrl(""), Proxy(), dir);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProxyTunnelTest,
    ::testing::Values(
        Case{"squid_credentials",
             {"-x", "{P}", "-U", "updater:pa:ss word", "--cacert", "{C}", "{U}/big.bin"},
             "@big",
             "done \"{U}/big.bin\" 300000\n",
             0},
        Case{"squid_no_credentials",
             {"-x", "{P}", "--cacert", "{C}", "{U}/small.txt"},
             "",
             "fail \"{U}/small.txt\" ENetHTTPProtocolException 407 \"HTTP/1.1 407 Proxy "
             "Authentication Required\"\n",
             1},
        Case{"squid_wrong_password",
             {"-x", "{P}", "-U", "updater:pa:ss", "--cacert", "{C}", "{U}/small.txt"},
             "",
             "fail \"{U}/small.txt\" ENetHTTPProtocolException 407 \"HTTP/1.1 407 Proxy "
             "Authentication Required\"\n",
             1},
        // The origin's chain is checked through the tunnel as it is directly.
        Case{"squid_untrusted_origin",
             {"-x", "{P}", "-U", "updater:pa:ss word", "{U}/small.txt"},
             "",
             "fail \"{U}/small.txt\" ENetTLSError 0 \"TLS: untrusted certificate chain: unable to "
             "get local issuer certificate\"\n",
             1},
        Case{"squid_by_name_checked_against_the_origin",
             {"-x", "{P}", "-U", "updater:pa:ss word", "--cacert", "{C}", "{L}/small.txt"},
             smallBody,
             "done \"{L}/small.txt\" 29\n",
             0}),
    [](const auto& info) { return std::string(info.param.name); });

// The client sends no credentials at first; squid's 407 to the CONNECT is
// answered, the tunnel opens, and two requests go through it. squid logs
// the refused and the accepted CONNECT and nothing of what went inside;
// nginx saw both requests on one TLS connection.
TEST_F(ProxyTunnelTest, ChallengeAnsweredAndNothingSeenInside) {
  const std::string url = origin->HttpsUrl("/small.txt?challenge");
  {
    TNetIOHandlerTLS tls;
    tls.CAFile = TLSCerts() + "/ca.pem";
    TNetHTTP http;
    http.SetIOHandler(&tls);
    http.ReadTimeout = 10000;
    http.ProxyParams.ProxyServer = "127.0.0.1";
    http.ProxyParams.ProxyPort = squid->Port();
    http.ProxyParams.ProxyUsername = "updater";
    http.ProxyParams.ProxyPassword = "pa:ss word";
    http.ProxyParams.BasicAuthentication = false;
    http.HTTPOptions = hoInProcessAuth;
    EXPECT_EQ(http.GetString(url), smallBody);
    EXPECT_TRUE(tls.Secured());
    EXPECT_EQ(http.GetString("/small.txt?again"), smallBody);
  }
  const std::string connect = "CONNECT 127.0.0.1:" + std::to_string(origin->Port()) + " ";
  const std::string log = SquidLogWith(connect + "updater ");
  EXPECT_EQ(CountLines(log, "TCP_DENIED/407 "), 1u) << log;
  EXPECT_EQ(CountLines(log, connect + "- "), 1u) << log;
  EXPECT_EQ(CountLines(log, connect + "updater "), 1u) << log;
  EXPECT_EQ(CountLines(log, "small.txt"), 0u) << log;
  const std::string originLog = interop::LogWith(origin->Dir() + "/access.log", "/small.txt?again");
  const auto lines = LogLinesOnPort(originLog, origin->Port());
  std::vector<std::string> ours;
  for (const auto& line : lines)
    if (line.find("?challenge") != std::string::npos || line.find("?again") != std::string::npos)
      ours.push_back(line);
  ASSERT_EQ(ours.size(), 2u) << originLog;
  EXPECT_EQ(ours[0].substr(0, ours[0].find(' ')), ours[1].substr(0, ours[1].find(' ')))
      << originLog;
}

}  // namespace
