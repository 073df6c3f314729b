// The unattended road through proxies that refuse the pre-emptive Basic
// line: squid with NTLM (ntlm_fake_auth), Digest (digest_file_auth) and
// Negotiate (negotiate_kerberos_auth against a KDC made for the test), the
// credentials from proxy.def or, for Negotiate, a ticket from kinit. A
// refused sign-in ends with exit 20 and the 407 as the cause.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/real_server.h"
#include "tests/support/road_fixture.h"

namespace {

using interop::CountLines;
using interop::ReadFile;
using interop::RealServer;
using interop::Scramble;
using interop::WriteFile;

const std::string updateList = "upd-2026-12-10\r\n#\r\n#\r\nusual#10.12.2026#fresh data\r\n";
const std::string refusedCause = "cause: HTTP/1.1 407 Proxy Authentication Required";

bool Installed(const std::string& path) {
  return std::system(("test -x " + path).c_str()) == 0;
}

enum class Proxy { Ntlm, Digest, Negotiate };

struct RoadRow {
  const char* name;
  Proxy proxy;
  // proxy.def's credentials: user and password, or none (line 1 "0").
  std::string user, password;
  // A ticket from kinit with this password before the run, or none.
  std::string kinitPassword;
  int exitCode;
};

void PrintTo(const RoadRow& r, std::ostream* os) {
  *os << r.name;
}

class ProxySignInRoad : public ::testing::TestWithParam<RoadRow> {
 public:
  static void SetUpTestSuite() {
    const std::string scratch = interop::ScratchDir("signin_road_servers");
    nginx = interop::StartRoadServer(scratch, false);
    WriteFile(nginx->Www() + "/newupd.dat", updateList);
    WriteFile(nginx->Www() + "/qd.zip",
              interop::ZipOf({{"qd.upd", interop::RandomBytes(100000, 7)}}, scratch));
    if (Installed("/usr/lib/squid/ntlm_fake_auth")) {
      ntlm = Squid(scratch + "/ntlm",
                   "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\n"
                   "auth_param ntlm children 2\nauth_param ntlm keep_alive on\n");
    }
    if (Installed("/usr/lib/squid/digest_file_auth")) {
      WriteFile(scratch + "/digest_passwd", "updater:pa ss word\n");
      digest = Squid(scratch + "/digest",
                     "auth_param digest program "
                     "/usr/lib/squid/digest_file_auth " +
                         scratch +
                         "/digest_passwd\nauth_param digest children 2\n"
                         "auth_param digest realm qdtest\n");
    }
    if (Installed("/usr/sbin/krb5kdc") && Installed("/usr/sbin/kadmin.local") &&
        Installed("/usr/lib/squid/negotiate_kerberos_auth")) {
      kdc = std::make_unique<RealServer>(
          "kdc", scratch + "/kdc",
          std::vector<std::string>{"QD.TEST", "updater", "kerberos-pw", "HTTP/127.0.0.1"});
      negotiate = Squid(scratch + "/negotiate",
                        "auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth "
                        "-s HTTP/127.0.0.1@QD.TEST\nauth_param negotiate children 2\n"
                        "auth_param negotiate keep_alive on\n",
                        "KRB5_CONFIG=" + kdc->Dir() + "/krb5.conf\nKRB5_KTNAME=FILE:" + kdc->Dir() +
                            "/service.keytab\nKRB5RCACHETYPE=none\n");
    }
  }
  static void TearDownTestSuite() {
    negotiate.reset();
    kdc.reset();
    digest.reset();
    ntlm.reset();
    nginx.reset();
  }
  static std::unique_ptr<RealServer> Squid(const std::string& dir, const std::string& auth,
                                           const std::string& env = "") {
    WriteFile(dir + "/auth.conf", auth);
    if (!env.empty()) WriteFile(dir + "/env", env);
    return std::make_unique<RealServer>("squid-auth", dir);
  }
  static std::unique_ptr<RealServer> nginx, ntlm, digest, kdc, negotiate;
};
std::unique_ptr<RealServer> ProxySignInRoad::nginx, ProxySignInRoad::ntlm, ProxySignInRoad::digest,
    ProxySignInRoad::kdc, ProxySignInRoad::negotiate;

TEST_P(ProxySignInRoad, Silent) {
  const RoadRow& r = GetParam();
  const RealServer* proxy = r.proxy == Proxy::Ntlm     ? ntlm.get()
                            : r.proxy == Proxy::Digest ? digest.get()
                                                       : negotiate.get();
  if (proxy == nullptr) GTEST_SKIP() << "the proxy's helper (or the KDC) is not installed";
  ASSERT_NE(proxy->Port(), 0);
  ASSERT_NE(nginx->Port(), 0);
  const std::string scratch = interop::ScratchDir(std::string("signin_road_") + r.name);
  const std::string root = scratch + "/root", work = root + "/work";
  const std::string source = std::getenv("QD_TEST_SOURCE_DIR");
  ASSERT_EQ(std::system(("bash " + source + "/scripts/make_sample_root.sh " + root).c_str()), 0);
  WriteFile(work + "/.keep", "");
  const bool credentials = !r.user.empty();
  WriteFile(root + "/proxy.def", std::string("1\r\n") + (credentials ? "1" : "0") +
                                     "\r\n127.0.0.1\r\n" + std::to_string(proxy->Port()) + "\r\n$" +
                                     Scramble(credentials ? r.user : "-") + "\r\n$" +
                                     Scramble(credentials ? r.password : "-") + "\r\n");
  // Kerberos sees the test's realm and a ticket cache of this run only.
  const std::string krb5 = kdc ? kdc->Dir() + "/krb5.conf" : scratch + "/none";
  const std::string cache = "FILE:" + scratch + "/ccache";
  if (!r.kinitPassword.empty()) {
    const auto kinit =
        interop::RunProgram("env",
                            {"KRB5_CONFIG=" + krb5, "KRB5CCNAME=" + cache, "/bin/sh", "-c",
                             "echo '" + r.kinitPassword + "' | kinit updater@QD.TEST"},
                            scratch);
    ASSERT_EQ(kinit.exitCode, 0) << kinit.err;
  }
  const std::string logFile = scratch + "/run.log";
  const auto run =
      interop::RunProgram("env",
                          {"-u", "DISPLAY", "QD_ROOT=" + root, "QD_UPDATE_URL=" + nginx->Url(""),
                           "QD_READ_TIMEOUT_MS=5000", "KRB5_CONFIG=" + krb5, "KRB5CCNAME=" + cache,
                           std::string(std::getenv("QD_TEST_BINARY_DIR")) + "/app/qdupdate",
                           "--silent", "--log", logFile},
                          scratch, work);
  const std::string log = ReadFile(logFile);
  EXPECT_EQ(run.exitCode, r.exitCode) << log << run.err;
  if (r.exitCode == 0) {
    EXPECT_EQ(CountLines(log, "Database update has been successfully completed"), 1u) << log;
  } else {
    EXPECT_EQ(CountLines(log, "Can't connect to server"), 1u) << log;
    EXPECT_EQ(CountLines(log, refusedCause), 1u) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProxySignInRoad,
    ::testing::Values(
        RoadRow{"ntlm", Proxy::Ntlm, "QD\\updater", "secret", "", 0},
        RoadRow{"ntlm_without_credentials", Proxy::Ntlm, "", "", "", 20},
        RoadRow{"digest", Proxy::Digest, "updater", "pa ss word", "", 0},
        RoadRow{"digest_wrong_password", Proxy::Digest, "updater", "pa ss", "", 20},
        RoadRow{"negotiate_password", Proxy::Negotiate, "updater", "kerberos-pw", "", 0},
        RoadRow{"negotiate_ticket", Proxy::Negotiate, "", "", "kerberos-pw", 0},
        RoadRow{"negotiate_wrong_password", Proxy::Negotiate, "updater", "kerberos-pW", "", 20},
        RoadRow{"negotiate_nothing", Proxy::Negotiate, "", "", "", 20}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
