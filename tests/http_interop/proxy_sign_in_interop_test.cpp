// qdget answering proxies that refuse the pre-emptive Basic line: a
// scripted proxy that checks NTLMv2 and SHA-256 Digest answers against the
// password; squid with ntlm_fake_auth (also for the CONNECT of an https
// road), digest_file_auth and negotiate_kerberos_auth against an MIT
// Kerberos KDC made for the test; and a proxy that offers several schemes
// at once. Kerberos settings of the machine never take part: every run sees
// a krb5.conf of the test and a ticket cache of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/real_server.h"

namespace {

using interop::CountLines;
using interop::RealServer;

const std::string body = "hello through the proxy\n";
const char* const realm = "QD.TEST";

bool Installed(const std::string& path) {
  return std::system(("test -x " + path).c_str()) == 0;
}

// A krb5.conf whose realm has no KDC listening, so that a Kerberos attempt
// ends on 127.0.0.1 at once, and an empty ticket cache.
void UseNoRealm(const std::string& dir) {
  interop::WriteFile(dir + "/krb5.conf",
                     "[libdefaults]\n  default_realm = NONE.TEST\n  dns_lookup_kdc = false\n"
                     "  dns_lookup_realm = false\n  dns_canonicalize_hostname = false\n"
                     "  rdns = false\n[realms]\n  NONE.TEST = {\n    kdc = tcp/127.0.0.1:9\n  }\n");
  ::setenv("KRB5_CONFIG", (dir + "/krb5.conf").c_str(), 1);
  ::setenv("KRB5CCNAME", ("FILE:" + dir + "/no-ticket").c_str(), 1);
}

struct Row {
  const char* name;
  const char* mode;         // the scripted proxy's mode
  std::string credentials;  // -U, or none
  int urls;
  int exitCode;
  const char* scheme;                                    // the scheme qdget says it chose
  std::vector<std::pair<std::string, size_t>> logLines;  // in requests.log
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << r.name;
}

class ScriptedProxy : public ::testing::TestWithParam<Row> {};

TEST_P(ScriptedProxy, Answers) {
  const Row& r = GetParam();
  const std::string dir = interop::ScratchDir(std::string("signin_scripted_") + r.name);
  UseNoRealm(dir);
  RealServer proxy("auth-proxy", dir + "/proxy", {r.mode, "updater", "pa ss"});
  ASSERT_NE(proxy.Port(), 0);
  std::vector<std::string> args = {"-v", "-x", "127.0.0.1:" + std::to_string(proxy.Port())};
  if (!r.credentials.empty()) args.insert(args.end(), {"-U", r.credentials});
  for (int i = 0; i < r.urls; ++i) args.push_back("http://origin.test/" + std::to_string(i));
  const auto run = interop::RunProgram(interop::QdgetPath(), args, dir);
  EXPECT_EQ(run.exitCode, r.exitCode) << run.err;
  EXPECT_GE(CountLines(run.err, std::string("\"Proxy sign-in: ") + r.scheme + "\""), 1u) << run.err;
  const std::string log = interop::LogWith(proxy.Dir() + "/requests.log", "GET");
  for (const auto& [needle, count] : r.logLines) {
    EXPECT_EQ(CountLines(log, needle), count) << needle << "\n" << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ScriptedProxy,
    ::testing::Values(
        Row{"ntlm",
            "ntlm",
            "updater:pa ss",
            1,
            0,
            "NTLM",
            {{"GET Basic refused", 1}, {"NTLM negotiate", 1}, {"NTLM ok \\updater", 1}}},
        Row{"ntlm_domain", "ntlm", "QD\\updater:pa ss", 1, 0, "NTLM", {{"NTLM ok QD\\updater", 1}}},
        // The wrong password ends after the three requests of one try.
        Row{"ntlm_wrong_password",
            "ntlm",
            "updater:pa sS",
            1,
            1,
            "NTLM",
            {{"GET", 3}, {"refused wrong NTLMv2 response", 1}}},
        // The value is sent again with the next nonce count on the next
        // request, which needs no new challenge.
        Row{"digest_sha256",
            "digest-sha256",
            "updater:pa ss",
            2,
            0,
            "Digest",
            {{"GET", 3}, {"GET Digest ok updater", 2}}},
        Row{"digest_wrong_password",
            "digest-sha256",
            "updater:pa s",
            1,
            1,
            "Digest",
            {{"GET", 2}, {"Digest refused wrong response", 1}}},
        Row{"digest_stale_nonce",
            "digest-stale",
            "updater:pa ss",
            2,
            0,
            "Digest",
            {{"Digest refused stale nonce", 1}, {"GET Digest ok updater", 2}}},
        // Negotiate finds no realm here and Basic is not taken: NTLM is the
        // strongest that works.
        Row{"several_schemes",
            "multi",
            "updater:pa ss",
            1,
            0,
            "NTLM",
            {{"GET Basic refused", 1}, {"NTLM ok \\updater", 1}, {"GET Negotiate", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// squid with one scheme at a time, and nginx behind it.
class SquidSignIn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    origin = std::make_unique<RealServer>("nginx", interop::ScratchDir("signin_origin"));
    interop::WriteFile(origin->Www() + "/small.txt", body);
  }
  static void TearDownTestSuite() { origin.reset(); }

  // squid with the given auth_param lines (and environment lines).
  static std::unique_ptr<RealServer> Squid(const std::string& name, const std::string& auth,
                                           const std::string& env = "") {
    const std::string dir = interop::ScratchDir("signin_" + name);
    interop::WriteFile(dir + "/auth.conf", auth);
    if (!env.empty()) interop::WriteFile(dir + "/env", env);
    return std::make_unique<RealServer>("squid-auth", dir);
  }

  static interop::Run Qdget(const RealServer& squid, const std::string& dir,
                            std::vector<std::string> args) {
    args.insert(args.begin(), {"-v", "-x", "127.0.0.1:" + std::to_string(squid.Port())});
    return interop::RunProgram(interop::QdgetPath(), args, dir);
  }

  static std::unique_ptr<RealServer> origin;
};
std::unique_ptr<RealServer> SquidSignIn::origin;

TEST_F(SquidSignIn, NtlmThroughSquidAndItsTunnel) {
  if (!Installed("/usr/lib/squid/ntlm_fake_auth")) GTEST_SKIP() << "no ntlm_fake_auth";
  const std::string dir = interop::ScratchDir("signin_ntlm_run");
  UseNoRealm(dir);
  const std::string certs = dir + "/certs";
  ASSERT_TRUE(interop::MakeTestCertificates(certs));
  RealServer tls("nginx-tls", dir + "/tls", {certs + "/server.pem", certs + "/server.key"});
  interop::WriteFile(tls.Www() + "/small.txt", body);
  const auto squid = Squid("ntlm",
                           "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\n"
                           "auth_param ntlm children 2\nauth_param ntlm keep_alive on\n");
  ASSERT_NE(squid->Port(), 0);
  ASSERT_NE(tls.Port(), 0);
  const auto run = Qdget(*squid, dir,
                         {"-U", "QD\\updater:secret", "--cacert", certs + "/ca.pem",
                          origin->Url("/small.txt"), tls.HttpsUrl("/small.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, body + body);
  EXPECT_GE(CountLines(run.err, "\"Proxy sign-in: NTLM\""), 2u) << run.err;
  // squid writes the tunnel's line when the tunnel ends, after its 407s.
  const std::string log = interop::LogWith(squid->Dir() + "/access.log", "TCP_TUNNEL/200");
  EXPECT_EQ(CountLines(log, "updater"), 2u) << log;
}

TEST_F(SquidSignIn, DigestRightAndWrongPassword) {
  if (!Installed("/usr/lib/squid/digest_file_auth")) GTEST_SKIP() << "no digest_file_auth";
  const std::string dir = interop::ScratchDir("signin_digest_run");
  UseNoRealm(dir);
  const std::string passwd = interop::ScratchDir("signin_digest_passwd") + "/passwd";
  interop::WriteFile(passwd, "updater:pa ss word\n");
  const auto squid =
      Squid("digest", "auth_param digest program /usr/lib/squid/digest_file_auth " + passwd +
                          "\nauth_param digest children 2\n"
                          "auth_param digest realm qdtest\n");
  ASSERT_NE(squid->Port(), 0);
  const struct {
    std::string credentials;
    int exitCode;
  } rows[] = {{"updater:pa ss word", 0}, {"updater:pa ss", 1}};
  for (const auto& r : rows) {
    const auto run = Qdget(
        *squid, dir, {"-U", r.credentials, origin->Url("/small.txt"), origin->Url("/small.txt")});
    EXPECT_EQ(run.exitCode, r.exitCode) << r.credentials << "\n" << run.err;
    EXPECT_GE(CountLines(run.err, "\"Proxy sign-in: Digest\""), 1u) << run.err;
    if (r.exitCode == 0) {
      EXPECT_EQ(run.out, body + body);
    } else {
      EXPECT_EQ(CountLines(run.err, "ENetHTTPProtocolException 407"), 2u) << run.err;
    }
  }
  const std::string log = interop::LogWith(squid->Dir() + "/access.log", "TCP_MISS/200", 2);
  EXPECT_EQ(CountLines(log, "TCP_MISS/200"), 2u) << log;
  EXPECT_GE(CountLines(log, " updater "), 2u) << log;
}

// A KDC of the test with the user "updater" and the proxy's service key.
class KerberosSignIn : public SquidSignIn {
 protected:
  static void SetUpTestSuite() {
    SquidSignIn::SetUpTestSuite();
    if (!Installed("/usr/sbin/krb5kdc") || !Installed("/usr/sbin/kadmin.local") ||
        !Installed("/usr/lib/squid/negotiate_kerberos_auth")) {
      return;
    }
    kdc = std::make_unique<RealServer>(
        "kdc", interop::ScratchDir("signin_kdc"),
        std::vector<std::string>{realm, "updater", "kerberos-pw", "HTTP/127.0.0.1"});
  }
  static void TearDownTestSuite() {
    kdc.reset();
    SquidSignIn::TearDownTestSuite();
  }
  void SetUp() override {
    if (!kdc) GTEST_SKIP() << "krb5-kdc, krb5-admin-server or squid's Kerberos helper missing";
    ASSERT_NE(kdc->Port(), 0);
    ::setenv("KRB5_CONFIG", (kdc->Dir() + "/krb5.conf").c_str(), 1);
  }
  static std::string HelperEnv() {
    return "KRB5_CONFIG=" + kdc->Dir() + "/krb5.conf\nKRB5_KTNAME=FILE:" + kdc->Dir() +
           "/service.keytab\nKRB5RCACHETYPE=none\n";
  }
  // A ticket cache of its own, filled by kinit when a password is given.
  static void UseCache(const std::string& dir, const std::string& kinitPassword) {
    const std::string cache = dir + "/ccache";
    ::setenv("KRB5CCNAME", ("FILE:" + cache).c_str(), 1);
    std::remove(cache.c_str());
    if (kinitPassword.empty()) return;
    const auto kinit = interop::RunProgram(
        "/bin/sh", {"-c", "echo '" + kinitPassword + "' | kinit updater@QD.TEST"}, dir);
    ASSERT_EQ(kinit.exitCode, 0) << kinit.err;
  }
  static std::unique_ptr<RealServer> kdc;
};
std::unique_ptr<RealServer> KerberosSignIn::kdc;

TEST_F(KerberosSignIn, NegotiateRows) {
  const auto squid = Squid("negotiate",
                           "auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth "
                           "-s HTTP/127.0.0.1@QD.TEST\n"
                           "auth_param negotiate children 2\nauth_param negotiate keep_alive on\n",
                           HelperEnv());
  ASSERT_NE(squid->Port(), 0);
  const struct {
    const char* name;
    std::string kinitPassword, credentials;
    int exitCode;
  } rows[] = {
      {"ticket from kinit", "kerberos-pw", "", 0},
      {"password given", "", "updater:kerberos-pw", 0},
      {"password given as user@REALM", "", "updater@QD.TEST:kerberos-pw", 0},
      {"wrong password", "", "updater:kerberos-pW", 1},
      {"no ticket, no credentials", "", "", 1},
  };
  for (const auto& r : rows) {
    const std::string dir = interop::ScratchDir(std::string("signin_negotiate_run"));
    UseCache(dir, r.kinitPassword);
    std::vector<std::string> args;
    if (!r.credentials.empty()) args = {"-U", r.credentials};
    args.push_back(origin->Url("/small.txt"));
    const auto run = Qdget(*squid, dir, args);
    EXPECT_EQ(run.exitCode, r.exitCode) << r.name << "\n" << run.err;
    if (r.exitCode == 0) {
      EXPECT_EQ(run.out, body) << r.name;
      EXPECT_EQ(CountLines(run.err, "\"Proxy sign-in: Negotiate\""), 1u) << r.name << run.err;
    } else {
      EXPECT_EQ(CountLines(run.err, "ENetHTTPProtocolException 407"), 1u) << r.name << run.err;
    }
  }
  const std::string log = interop::LogWith(squid->Dir() + "/access.log", "updater@QD.TEST", 3);
  EXPECT_EQ(CountLines(log, "updater@QD.TEST"), 3u) << log;
}

// squid offering Negotiate, NTLM and Basic in one 407: Negotiate is taken
// when it can answer, NTLM when no ticket can be had.
TEST_F(KerberosSignIn, StrongestThatWorks) {
  const std::string passwd = interop::ScratchDir("signin_multi_passwd") + "/passwd";
  interop::WriteFile(passwd, "");
  const auto squid = Squid("multi",
                           "auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth "
                           "-s HTTP/127.0.0.1@QD.TEST\n"
                           "auth_param negotiate children 2\nauth_param negotiate keep_alive on\n"
                           "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\n"
                           "auth_param ntlm children 2\nauth_param ntlm keep_alive on\n"
                           "auth_param basic program /usr/lib/squid/basic_ncsa_auth " +
                               passwd + "\nauth_param basic children 2\n",
                           HelperEnv());
  ASSERT_NE(squid->Port(), 0);
  const struct {
    const char* name;
    std::string kinitPassword, credentials;
    const char* scheme;
  } rows[] = {
      {"ticket", "kerberos-pw", "", "Negotiate"},
      {"password that Kerberos takes", "", "updater:kerberos-pw", "Negotiate"},
      {"password that Kerberos refuses", "", "updater:other pw", "NTLM"},
  };
  for (const auto& r : rows) {
    const std::string dir = interop::ScratchDir("signin_multi_run");
    UseCache(dir, r.kinitPassword);
    std::vector<std::string> args;
    if (!r.credentials.empty()) args = {"-U", r.credentials};
    args.push_back(origin->Url("/small.txt"));
    const auto run = Qdget(*squid, dir, args);
    EXPECT_EQ(run.exitCode, 0) << r.name << "\n" << run.err;
    for (const std::string scheme : {"Negotiate", "NTLM", "Basic"}) {
      EXPECT_EQ(CountLines(run.err, "\"Proxy sign-in: " + scheme + "\"") > 0, scheme == r.scheme)
          << r.name << " " << scheme << "\n"
          << run.err;
    }
  }
}

}  // namespace
