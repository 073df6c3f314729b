// The signed road of the updater, one row a case: a program built with two
// test keys, a set made and signed with openssl on nginx (squid in front of
// it, or a scripted server for bodies longer than their bounds), and then
// the boxes, the files in the working folder and the system folder, the
// registry values and the program's peak memory.

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/real_server.h"
#include "tests/support/road_fixture.h"
#include "tests/support/road_sandbox.h"
#include "tests/support/script_server.h"
#include "tests/support/signed_set.h"

namespace {

namespace fs = std::filesystem;
using interop::CountLines;
using interop::RandomBytes;
using interop::ReadFile;
using interop::RealServer;
using interop::Response;
using interop::RoadSandbox;
using interop::UpdateFiles;
using interop::WriteFile;
using interop::ZipOf;
using testsupport::Script;

const std::string updateList = "upd-2026-12-11\r\n#\r\n#\r\nusual#11.12.2026#signed data\r\n";
const std::string notSigned =
    "box error \"Error\" \"The update is not signed by the publisher. Nothing was installed.\" "
    "-> ok";
const std::string older =
    "box error \"Error\" \"The update on the server is older than the installed one. Nothing was "
    "installed.\" -> ok";
const std::string cantConnect = "box plain \"qdupdate\" \"Can't connect to server\" -> ok";
const std::string installed =
    "box plain \"qdupdate\" \"Database update has been successfully completed\" -> ok";
const std::string copyFormShown = "form CopyForm shown";
const std::string serial = "2026121101";
const int64_t excess = int64_t{64} << 20;

std::string Database() {
  return RandomBytes(20000, 43);
}

// What changes between the set the server holds and a good one.
enum class Damage {
  None,
  PackageByte,
  ListByte,
  ManifestByte,
  SignatureByte,
  OtherKey,
  SecondKey,
  ManifestMissing,
  SignatureMissing,
  PackageMissing,
  ManifestOverBound,
  SignatureOverBound,
  WrongHashLine,
  ManifestServerError,
};

enum class Server {
  Nginx,
  Squid,
  LongManifest,
  LongSignature,
  LongPackageUntilClose,
  LongPackageCounted,
  // A first attempt finds no manifest (404), a second one the good set.
  MissingThenGood
};

struct SignedCase {
  const char* name;
  Server server;
  Damage damage;
  // The UpdateSerial value stored before the run, untyped, or none.
  std::optional<std::string> storedSerial;
  // The box expected; installed means the whole road.
  std::string box;
  bool installs;
  // nginx answers over TLS with a certificate of the test CA, which the
  // program trusts.
  bool https = false;
};

void PrintTo(const SignedCase& c, std::ostream* os) {
  *os << c.name;
}

// Every file under a folder with its bytes, and the registry type
// attributes too.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string rel = fs::relative(e.path(), folder).string();
    if (e.is_directory()) {
      files[rel + "/"] = "";
      continue;
    }
    std::string type(16, '\0');
    const ssize_t n = getxattr(e.path().c_str(), "user.qdupdate.type", type.data(), type.size());
    files[rel] = ReadFile(e.path().string()) + "|type=" + (n >= 0 ? type.substr(0, n) : "none");
  }
  return files;
}

class SignedRoadTest : public testing::TestWithParam<SignedCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(road.Made());
    // A package and its database from an earlier update stay in the working
    // folder; a refused update must leave them as they are.
    WriteFile(road.Work() + "/qd.zip", "the package of the update before");
    WriteFile(road.Work() + "/qd.upd", "the database of the update before");
  }

  // The set signed by the row's key, then damaged as the row says.
  UpdateFiles signedSet(const std::string& zip) const {
    const SignedCase& c = GetParam();
    interop::SignedSetBuilder builder(road.Scratch());
    builder.Serial(serial).Package(zip).List(updateList);
    if (c.damage == Damage::OtherKey) builder.Key("other");
    if (c.damage == Damage::SecondKey) builder.Key("second");
    if (c.damage == Damage::WrongHashLine) builder.PackageHashOf(zip + "x");
    UpdateFiles set = builder.Build();
    switch (c.damage) {
      case Damage::PackageByte:
        (*set.package)[zip.size() / 2] ^= 0x01;
        break;
      case Damage::ListByte:
        (*set.list)[3] ^= 0x20;
        break;
      case Damage::ManifestByte: {
        // A digit of the serial: still a manifest, no longer the signed one.
        char& digit = (*set.manifest)[27];
        digit = digit == '9' ? '8' : '9';
        break;
      }
      case Damage::SignatureByte:
        (*set.signature)[set.signature->size() - 5] ^= 0x01;
        break;
      case Damage::ManifestOverBound:
        // A valid manifest padded past its bound is refused for its size alone.
        set.manifest->resize(4097, '\n');
        break;
      case Damage::SignatureOverBound:
        set.signature->resize(513, '\0');
        break;
      default:
        break;
    }
    return set;
  }

  // nginx (with squid in front of it) holding the set, or a scripted server
  // built from it; the base URL, or empty when a server did not start.
  std::string serve(UpdateFiles set) {
    const SignedCase& c = GetParam();
    if (c.server == Server::Nginx || c.server == Server::Squid) {
      nginx = road.StartNginx(c.https);
      if (!nginx) return "";
      if (c.damage == Damage::ManifestMissing || c.damage == Damage::ManifestServerError)
        set.manifest.reset();
      if (c.damage == Damage::SignatureMissing) set.signature.reset();
      if (c.damage == Damage::PackageMissing) set.package.reset();
      RoadSandbox::Publish(*nginx, "/signed", set);
      // A folder where the manifest should be: nginx answers with a
      // redirect to it, then 403 for its listing.
      if (c.damage == Damage::ManifestServerError)
        fs::create_directories(nginx->Www() + "/signed/qd.manifest");
      if (c.server == Server::Squid) {
        squid = road.StartSquid();
        if (!squid) return "";
        road.WriteProxyDef(RoadSandbox::ProxyDefFor(*squid));
      }
      return c.https ? nginx->HttpsUrl("/signed") : nginx->Url("/signed");
    }
    const std::string huge(static_cast<size_t>(excess), 'x');
    const std::string untilClose = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    const std::string &manifest = *set.manifest, &signature = *set.signature, &zip = *set.package,
                      &list = *set.list;
    std::vector<Script> sessions;
    if (c.server == Server::MissingThenGood) {
      sessions.push_back(Script().Send(Response("404 Not Found", "none")).ReadUntilClosed());
      for (const auto* body : {&manifest, &signature, &zip, &list})
        sessions.push_back(Script().Send(Response("200 OK", *body)).ReadUntilClosed());
    } else if (c.server == Server::LongManifest) {
      sessions.push_back(Script().Send(untilClose + huge).ReadUntilClosed());
    } else if (c.server == Server::LongSignature) {
      sessions.push_back(Script().Send(Response("200 OK", manifest)).ReadUntilClosed());
      sessions.push_back(Script().Send(untilClose + signature + huge).ReadUntilClosed());
    } else {
      sessions.push_back(Script().Send(Response("200 OK", manifest)).ReadUntilClosed());
      sessions.push_back(Script().Send(Response("200 OK", signature)).ReadUntilClosed());
      if (c.server == Server::LongPackageUntilClose)
        sessions.push_back(Script().Send(untilClose + zip + huge).ReadUntilClosed());
      else
        sessions.push_back(Script()
                               .Send("HTTP/1.1 200 OK\r\nContent-Length: " +
                                     std::to_string(zip.size() + huge.size()) + "\r\n\r\n" + zip +
                                     huge)
                               .ReadUntilClosed());
    }
    return road.Serve(sessions);
  }

  // What squid saw: the requests by name with the user, or over https the
  // tunnels alone.
  void checkProxyLog(const std::string& base) const {
    if (squid && GetParam().https) {
      // One tunnel or more, and nothing of the requests inside them.
      const std::string line = "CONNECT 127.0.0.1:" + std::to_string(nginx->Port()) + " updater ";
      const auto log = RoadSandbox::AccessLog(*squid, line);
      EXPECT_NE(log.find(line), std::string::npos) << log;
      EXPECT_EQ(log.find("GET "), std::string::npos) << log;
    } else if (squid) {
      for (const char* name : {"qd.manifest ", "qd.manifest.sig ", "qd.zip ", "newupd.dat "}) {
        const std::string line = "GET " + base + "/" + name + "updater ";
        const auto log = RoadSandbox::AccessLog(*squid, line);
        EXPECT_NE(log.find(line), std::string::npos) << name << log;
      }
    }
  }

  RoadSandbox road{std::string("signed_road_") + GetParam().name};
  RealServer* nginx = nullptr;
  RealServer* squid = nullptr;
};

TEST_P(SignedRoadTest, Road) {
  const SignedCase& c = GetParam();
  const std::string zip = ZipOf({{"qd.upd", Database()}}, road.Scratch());
  const std::string base = serve(signedSet(zip));
  ASSERT_FALSE(base.empty());
  if (c.storedSerial) WriteFile(road.Value("UpdateSerial"), *c.storedSerial);

  const auto workBefore = Snapshot(road.Work());
  const auto systemBefore = Snapshot(road.Root() + "/Windows");
  const auto registryBefore = Snapshot(road.Root() + "/Registry");

  std::string script = c.installs ? "click UpdateForm.Button2; click CopyForm.Button2; answer ok"
                                  : "click UpdateForm.Button2; answer ok";
  if (c.server == Server::MissingThenGood)
    script = "click UpdateForm.Button2; answer ok; " + script;
  const auto run = road.Run({.program = interop::SignedQdupdatePath(),
                             .base = base,
                             .readTimeoutMs = 2000,
                             .trustTestCa = true,
                             .env = {"QD_UI=headless", "QD_UI_SCRIPT=" + script},
                             .measured = true});
  const std::string& out = run.out;
  EXPECT_EQ(run.exitCode, 0) << out;
  EXPECT_NE(out.find(c.box), std::string::npos) << out;
  EXPECT_NE(out.find("exit 0\n"), std::string::npos) << out;
  // Far below the 64 MiB that the long bodies carry.
  EXPECT_GT(run.peakKiB, 0);
  EXPECT_LT(run.peakKiB, 24 * 1024) << out;

  if (c.installs) {
    // The package moves the gauge, also after a refused attempt.
    EXPECT_NE(out.find("gauge UpdateForm.ProgressBar " + std::to_string(zip.size() / 4300) + "\n"),
              std::string::npos)
        << out;
  }
  if (c.server == Server::MissingThenGood) {
    EXPECT_LT(out.find(notSigned), out.find(installed)) << out;
  }
  if (c.installs) {
    EXPECT_NE(out.find(copyFormShown), std::string::npos) << out;
    EXPECT_TRUE(ReadFile(road.DatabaseFile()) == Database());
    EXPECT_TRUE(ReadFile(road.Work() + "/qd.zip") == zip);
    EXPECT_TRUE(ReadFile(road.Work() + "/qd.upd") == Database());
    EXPECT_EQ(ReadFile(road.Value("CurrentUpdate")), std::string("upd-2026-12-11\0", 15));
    const auto after = Snapshot(road.Key());
    EXPECT_EQ(after.at("UpdateSerial"), serial + std::string(1, '\0') + "|type=1");
  } else {
    EXPECT_EQ(out.find(copyFormShown), std::string::npos) << out;
    // The main dialog stays open until the script ends.
    EXPECT_EQ(out.find("form UpdateForm closed"), out.rfind("form UpdateForm closed")) << out;
    EXPECT_EQ(Snapshot(road.Work()), workBefore);
    EXPECT_EQ(Snapshot(road.Root() + "/Windows"), systemBefore);
    EXPECT_EQ(Snapshot(road.Root() + "/Registry"), registryBefore);
  }
  checkProxyLog(base);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SignedRoadTest,
    testing::Values(SignedCase{"good_set", Server::Nginx, Damage::None, std::nullopt, installed,
                               true},
                    SignedCase{"second_of_two_keys", Server::Nginx, Damage::SecondKey, std::nullopt,
                               installed, true},
                    SignedCase{"through_squid_with_scrambled_credentials", Server::Squid,
                               Damage::None, std::nullopt, installed, true},
                    SignedCase{"good_set_over_https", Server::Nginx, Damage::None, std::nullopt,
                               installed, true, true},
                    SignedCase{"through_squid_over_https", Server::Squid, Damage::None,
                               std::nullopt, installed, true, true},
                    SignedCase{"package_byte_flipped_over_https", Server::Nginx,
                               Damage::PackageByte, std::nullopt, notSigned, false, true},
                    SignedCase{"equal_serial_installed", Server::Nginx, Damage::None,
                               serial + std::string(1, '\0'), installed, true},
                    SignedCase{"stored_serial_not_decimal_counts_as_zero", Server::Nginx,
                               Damage::None, std::string("9999999999x"), installed, true},
                    SignedCase{"refused_then_installed", Server::MissingThenGood, Damage::None,
                               std::nullopt, installed, true},
                    SignedCase{"older_serial_refused", Server::Nginx, Damage::None,
                               std::string("2026121102"), older, false},
                    SignedCase{"package_byte_flipped", Server::Nginx, Damage::PackageByte,
                               std::nullopt, notSigned, false},
                    SignedCase{"list_byte_flipped", Server::Nginx, Damage::ListByte, std::nullopt,
                               notSigned, false},
                    SignedCase{"manifest_byte_flipped", Server::Nginx, Damage::ManifestByte,
                               std::nullopt, notSigned, false},
                    SignedCase{"signature_byte_flipped", Server::Nginx, Damage::SignatureByte,
                               std::nullopt, notSigned, false},
                    SignedCase{"signed_by_another_key", Server::Nginx, Damage::OtherKey,
                               std::nullopt, notSigned, false},
                    SignedCase{"manifest_missing", Server::Nginx, Damage::ManifestMissing,
                               std::nullopt, notSigned, false},
                    SignedCase{"signature_missing", Server::Nginx, Damage::SignatureMissing,
                               std::nullopt, notSigned, false},
                    SignedCase{"package_missing", Server::Nginx, Damage::PackageMissing,
                               std::nullopt, notSigned, false},
                    SignedCase{"manifest_over_its_bound", Server::Nginx, Damage::ManifestOverBound,
                               std::nullopt, notSigned, false},
                    SignedCase{"signature_over_its_bound", Server::Nginx,
                               Damage::SignatureOverBound, std::nullopt, notSigned, false},
                    SignedCase{"wrong_hash_line", Server::Nginx, Damage::WrongHashLine,
                               std::nullopt, notSigned, false},
                    SignedCase{"manifest_server_error", Server::Nginx, Damage::ManifestServerError,
                               std::nullopt, cantConnect, false},
                    SignedCase{"manifest_of_64_mib", Server::LongManifest, Damage::None,
                               std::nullopt, notSigned, false},
                    SignedCase{"signature_of_64_mib", Server::LongSignature, Damage::None,
                               std::nullopt, notSigned, false},
                    SignedCase{"package_64_mib_longer_until_close", Server::LongPackageUntilClose,
                               Damage::None, std::nullopt, notSigned, false},
                    SignedCase{"package_64_mib_longer_counted", Server::LongPackageCounted,
                               Damage::None, std::nullopt, notSigned, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
