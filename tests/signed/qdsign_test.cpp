// qdsign against the openssl tool: a set that qdsign makes verifies with
// `openssl dgst -verify`, a set signed by `openssl dgst` verifies with
// qdsign, and qdsign verify names what fails.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "app/update_manifest.h"
#include "platform/signature.h"

#include "tests/support/real_server.h"

namespace {

using interop::ReadFile;
using interop::RunProgram;
using interop::WriteFile;

class QdsignTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = interop::ScratchDir("qdsign_test");
    set = dir + "/set";
    qdsign = std::string(std::getenv("QD_TEST_BINARY_DIR")) + "/tools/qdsign/qdsign";
    ASSERT_EQ(openssl({"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "key.pem"}),
              0);
    ASSERT_EQ(openssl({"ec", "-in", "key.pem", "-pubout", "-out", "pub.pem"}), 0);
    ASSERT_EQ(openssl({"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "b.pem"}), 0);
    ASSERT_EQ(openssl({"ec", "-in", "b.pem", "-pubout", "-out", "b.pub"}), 0);
    WriteFile(set + "/qd.zip", std::string(100000, 'z') + "end");
    WriteFile(set + "/newupd.dat", "upd-1\r\n#\r\n");
  }

  int openssl(const std::vector<std::string>& args) {
    last = RunProgram("openssl", args, dir, dir);
    return last.exitCode;
  }
  int run(const std::vector<std::string>& args) {
    last = RunProgram(qdsign, args, dir, dir);
    return last.exitCode;
  }

  std::string dir, set, qdsign;
  interop::Run last;
};

TEST_F(QdsignTest, MadeSetVerifiesWithOpenssl) {
  ASSERT_EQ(run({"make", "--version", "1", "--serial", "2026121101", "--key", "key.pem", set}), 0)
      << last.err;
  const std::string manifest = ReadFile(set + "/qd.manifest");
  EXPECT_EQ(manifest.rfind("qdupdate-manifest 1\nserial 2026121101\nfile qd.zip 100003 sha256 ", 0),
            0u)
      << manifest;
  ASSERT_EQ(openssl({"dgst", "-sha256", "-r", "set/qd.zip"}), 0);
  EXPECT_NE(manifest.find(last.out.substr(0, 64)), std::string::npos);
  EXPECT_EQ(openssl({"dgst", "-sha256", "-verify", "pub.pem", "-signature", "set/qd.manifest.sig",
                     "set/qd.manifest"}),
            0)
      << last.out << last.err;
  EXPECT_NE(last.out.find("Verified OK"), std::string::npos);
  EXPECT_EQ(run({"verify", "--pub", "pub.pem", set}), 0) << last.err;
  EXPECT_EQ(last.out, "good: serial 2026121101\n");
}

TEST_F(QdsignTest, OpensslSignedSetVerifies) {
  ASSERT_EQ(run({"make", "--version", "1", "--serial", "7", "--key", "key.pem", set}), 0)
      << last.err;
  // Signed again by hand with the other key.
  ASSERT_EQ(openssl({"dgst", "-sha256", "-sign", "b.pem", "-out", "set/qd.manifest.sig",
                     "set/qd.manifest"}),
            0);
  EXPECT_EQ(run({"verify", "--pub", "b.pub", set}), 0) << last.err;
  EXPECT_EQ(run({"verify", "--pub", "pub.pem", set}), 1);
  EXPECT_NE(last.err.find("fail: qd.manifest.sig is not a signature"), std::string::npos)
      << last.err;
}

TEST_F(QdsignTest, VerifyNamesWhatFails) {
  ASSERT_EQ(run({"make", "--version", "1", "--serial", "7", "--key", "key.pem", set}), 0)
      << last.err;
  WriteFile(set + "/qd.zip", std::string(100000, 'z') + "enD");
  EXPECT_EQ(run({"verify", "--pub", "pub.pem", set}), 1);
  EXPECT_NE(last.err.find("fail: qd.zip has SHA-256 "), std::string::npos) << last.err;
  WriteFile(set + "/newupd.dat", "upd-1\r\n");
  EXPECT_EQ(run({"verify", "--pub", "pub.pem", set}), 1);
  EXPECT_NE(last.err.find("fail: newupd.dat has 7 bytes, the manifest says 10"), std::string::npos)
      << last.err;
}

TEST_F(QdsignTest, BadOptions) {
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({"make", "--serial", "0", "--key", "key.pem", set}), 2);
  EXPECT_EQ(run({"make", "--serial", "01", "--key", "key.pem", set}), 2);
  EXPECT_EQ(run({"make", "--serial", "9223372036854775808", "--key", "key.pem", set}), 2);
  EXPECT_EQ(run({"make", "--serial", "5", "--key", "pub.pem", set}), 2);
  EXPECT_EQ(run({"verify", "--pub", "nothing.pem", set}), 2);
  EXPECT_EQ(run({"sign", "--pub", "pub.pem", set}), 2);
}

// Version 2 sets: a package holding qd.upd, and deltas from older databases
// made with `qdsign delta` (xdelta3) and checked with the updater's decoder.
class QdsignV2Test : public QdsignTest {
 protected:
  void SetUp() override {
    QdsignTest::SetUp();
    if (RunProgram("sh", {"-c", "command -v xdelta3 && command -v zip"}, dir).exitCode != 0) {
      GTEST_SKIP() << "xdelta3 or zip is not installed (Debian: xdelta3, zip)";
    }
    std::mt19937 rng(7);
    oldDb.resize(300000);
    for (char& c : oldDb) c = static_cast<char>(rng() % 64 + 32);
    newDb = oldDb;
    for (size_t at = 1000; at < newDb.size(); at += 37000) newDb.replace(at, 300, 300, '#');
    WriteFile(dir + "/old.db", oldDb);
    WriteFile(dir + "/older.db", oldDb.substr(5000));
    WriteFile(dir + "/qd.upd", newDb);
    // The base set's qd.zip is not an archive; zip makes a new one.
    std::filesystem::remove(set + "/qd.zip");
    ASSERT_EQ(RunProgram("zip", {"-q", "-X", "-9", "set/qd.zip", "qd.upd"}, dir, dir).exitCode, 0);
    ASSERT_EQ(run({"delta", "old.db", "qd.upd", "set/qd-1.vcdiff"}), 0) << last.err;
    ASSERT_EQ(run({"delta", "older.db", "qd.upd", "set/qd-0.vcdiff"}), 0) << last.err;
  }

  std::string oldDb, newDb;
};

TEST_F(QdsignV2Test, MadeSetListsDatabaseAndDeltas) {
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  ASSERT_EQ(run({"make", "--serial", "2026121301", "--key", "key.pem", "--expires", "3", "--delta",
                 "qd-1.vcdiff:old.db", "--delta", "qd-0.vcdiff:older.db", set}),
            0)
      << last.err;
  const auto m = ParseUpdateManifest(ReadFile(set + "/qd.manifest"));
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->Version, 2);
  EXPECT_GE(m->Expires, before + 3 * 86400);
  EXPECT_LE(m->Expires, static_cast<int64_t>(std::time(nullptr)) + 3 * 86400);
  EXPECT_EQ(m->Database.Size, newDb.size());
  EXPECT_EQ(m->Database.Sha256, platform::Sha256(newDb));
  ASSERT_EQ(m->Deltas.size(), 2u);
  EXPECT_EQ(m->Deltas[0].Name, "qd-1.vcdiff");
  EXPECT_EQ(m->Deltas[0].From, platform::Sha256(oldDb));
  EXPECT_EQ(m->Deltas[0].File.Sha256, platform::Sha256(ReadFile(set + "/qd-1.vcdiff")));
  EXPECT_EQ(m->Deltas[1].From, platform::Sha256(oldDb.substr(5000)));
  EXPECT_LT(m->Deltas[0].File.Size, newDb.size() / 10);

  EXPECT_EQ(run({"verify", "--pub", "pub.pem", "--base", "old.db", "--base", "older.db", set}), 0)
      << last.err;
  EXPECT_NE(last.out.find("2 deltas, 2 applied to a base"), std::string::npos) << last.out;
  EXPECT_EQ(run({"verify", "--pub", "pub.pem", set}), 0) << last.err;
  EXPECT_NE(last.out.find("2 deltas, 0 applied to a base"), std::string::npos) << last.out;
  // The default expiry is seven days.
  ASSERT_EQ(run({"make", "--serial", "2026121302", "--key", "key.pem", set}), 0) << last.err;
  EXPECT_GE(ParseUpdateManifest(ReadFile(set + "/qd.manifest"))->Expires, before + 7 * 86400);
}

TEST_F(QdsignV2Test, AppliesAndRefusesDeltas) {
  EXPECT_EQ(run({"apply", "old.db", "set/qd-1.vcdiff", "out.db"}), 0) << last.err;
  EXPECT_TRUE(ReadFile(dir + "/out.db") == newDb);
  EXPECT_EQ(run({"apply", "--max", std::to_string(newDb.size() - 1), "old.db", "set/qd-1.vcdiff",
                 "out.db"}),
            1);
  EXPECT_NE(last.err.find("out of range"), std::string::npos) << last.err;
  std::string damaged = ReadFile(set + "/qd-1.vcdiff");
  damaged[damaged.size() / 2] ^= 1;
  WriteFile(dir + "/damaged.vcdiff", damaged);
  EXPECT_EQ(run({"apply", "old.db", "damaged.vcdiff", "out.db"}), 1);
  EXPECT_NE(last.err.find("qdsign: "), std::string::npos) << last.err;
  EXPECT_EQ(run({"delta", "missing.db", "qd.upd", "x.vcdiff"}), 2);
}

struct MakeRefusal {
  const char* name;
  std::vector<std::string> options;  // before the folder
  int exitCode;
  const char* message;
};

void PrintTo(const MakeRefusal& c, std::ostream* os) {
  *os << c.name;
}

class QdsignMakeRefusal : public QdsignV2Test, public testing::WithParamInterface<MakeRefusal> {};

TEST_P(QdsignMakeRefusal, RefusesSayingWhy) {
  const MakeRefusal& c = GetParam();
  std::vector<std::string> args = {"make", "--serial", "9", "--key", "key.pem"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(set);
  EXPECT_EQ(run(args), c.exitCode);
  EXPECT_NE(last.err.find(c.message), std::string::npos) << last.err;
  // Nothing was signed.
  EXPECT_FALSE(std::filesystem::exists(set + "/qd.manifest"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QdsignMakeRefusal,
    testing::Values(
        MakeRefusal{"delta_of_another_base",
                    {"--delta", "qd-1.vcdiff:older.db"},
                    1,
                    "fail: qd-1.vcdiff applied to older.db cannot be applied"},
        MakeRefusal{"delta_missing", {"--delta", "qd-9.vcdiff:old.db"}, 2, "cannot read"},
        MakeRefusal{
            "delta_named_like_the_package", {"--delta", "qd.zip:old.db"}, 1, "cannot be applied"},
        MakeRefusal{"delta_listed_twice",
                    {"--delta", "qd-1.vcdiff:old.db", "--delta", "qd-1.vcdiff:old.db"},
                    2,
                    "would not be valid"},
        MakeRefusal{"delta_without_base", {"--delta", "qd-1.vcdiff"}, 2, "FILE:OLD_DATABASE"},
        MakeRefusal{"version_1_with_delta",
                    {"--version", "1", "--delta", "qd-1.vcdiff:old.db"},
                    2,
                    "no expiry and no deltas"},
        MakeRefusal{"version_3", {"--version", "3"}, 2, "version must be 1 or 2"},
        MakeRefusal{"expires_0", {"--expires", "0"}, 2, "number of days"},
        MakeRefusal{"expires_leading_zero", {"--expires", "07"}, 2, "number of days"},
        MakeRefusal{"expires_past_ten_years", {"--expires", "3651"}, 2, "number of days"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QdsignV2Test, PackageWithoutDatabaseIsRefused) {
  WriteFile(dir + "/other.txt", "x");
  ASSERT_EQ(RunProgram("zip", {"-q", "-X", "set/qd.zip", "-d", "qd.upd"}, dir, dir).exitCode, 0);
  ASSERT_EQ(RunProgram("zip", {"-q", "-X", "set/qd.zip", "other.txt"}, dir, dir).exitCode, 0);
  EXPECT_EQ(run({"make", "--serial", "9", "--key", "key.pem", set}), 2);
  EXPECT_NE(last.err.find("holds no qd.upd"), std::string::npos) << last.err;
  // A version 1 set does not look inside the package.
  EXPECT_EQ(run({"make", "--version", "1", "--serial", "9", "--key", "key.pem", set}), 0);
}

struct VerifyFailure {
  const char* name;
  std::function<void(const std::string& dir, const std::string& set)> damage;
  std::vector<std::string> bases;
  const char* message;
};

void PrintTo(const VerifyFailure& c, std::ostream* os) {
  *os << c.name;
}

class QdsignVerifyFailure : public QdsignV2Test,
                            public testing::WithParamInterface<VerifyFailure> {};

TEST_P(QdsignVerifyFailure, NamesWhatFails) {
  const VerifyFailure& c = GetParam();
  ASSERT_EQ(
      run({"make", "--serial", "9", "--key", "key.pem", "--delta", "qd-1.vcdiff:old.db", set}), 0)
      << last.err;
  c.damage(dir, set);
  std::vector<std::string> args = {"verify", "--pub", "pub.pem"};
  for (const std::string& b : c.bases) {
    args.push_back("--base");
    args.push_back(b);
  }
  args.push_back(set);
  EXPECT_EQ(run(args), 1);
  EXPECT_NE(last.err.find(c.message), std::string::npos) << last.err;
}

// Signs a manifest text into the set with openssl, as a publisher's own
// tools might.
void SignByHand(const std::string& dir, const std::string& set, const std::string& text) {
  WriteFile(set + "/qd.manifest", text);
  ASSERT_EQ(RunProgram("openssl",
                       {"dgst", "-sha256", "-sign", "key.pem", "-out", "set/qd.manifest.sig",
                        "set/qd.manifest"},
                       dir, dir)
                .exitCode,
            0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QdsignVerifyFailure,
    testing::Values(
        VerifyFailure{"delta_changed",
                      [](const std::string&, const std::string& set) {
                        std::string d = ReadFile(set + "/qd-1.vcdiff");
                        d.back() ^= 1;
                        WriteFile(set + "/qd-1.vcdiff", d);
                      },
                      {},
                      "fail: qd-1.vcdiff has SHA-256 "},
        VerifyFailure{"delta_missing",
                      [](const std::string&, const std::string& set) {
                        std::filesystem::remove(set + "/qd-1.vcdiff");
                      },
                      {},
                      "fail: qd-1.vcdiff is missing"},
        VerifyFailure{"base_without_delta",
                      [](const std::string&, const std::string&) {},
                      {"older.db"},
                      "fail: no delta applies to older.db"},
        VerifyFailure{
            "delta_gives_another_database",
            [](const std::string& dir, const std::string& set) {
              // The delta and its listing are replaced by one that
              // makes something else from the same base.
              WriteFile(dir + "/other.db", ReadFile(dir + "/old.db").substr(4));
              RunProgram("xdelta3",
                         {"-e", "-f", "-S", "none", "-s", "old.db", "other.db", "set/qd-1.vcdiff"},
                         dir, dir);
              std::string m = ReadFile(set + "/qd.manifest");
              const size_t at = m.find("delta qd-1.vcdiff ") + 18;
              const size_t end = m.find(" from ", at);
              const std::string d = ReadFile(set + "/qd-1.vcdiff");
              m.replace(at, end - at,
                        std::to_string(d.size()) + " sha256 " + Sha256Hex(platform::Sha256(d)));
              SignByHand(dir, set, m);
            },
            {"old.db"},
            "fail: qd-1.vcdiff applied to old.db has 299996 bytes, the manifest's "
            "database says 300000"},
        VerifyFailure{"database_in_package_changed",
                      [](const std::string& dir, const std::string&) {
                        WriteFile(dir + "/qd.upd", "another database");
                        RunProgram("zip", {"-q", "-X", "set/qd.zip", "qd.upd"}, dir, dir);
                      },
                      {},
                      "fail: qd.upd in qd.zip has 16 bytes, the manifest says 300000"},
        VerifyFailure{"expired",
                      [](const std::string& dir, const std::string& set) {
                        std::string m = ReadFile(set + "/qd.manifest");
                        const size_t at = m.find("expires ") + 8;
                        m.replace(at, 20, "2020-01-01T00:00:00Z");
                        SignByHand(dir, set, m);
                      },
                      {},
                      "fail: qd.manifest expired at 2020-01-01T00:00:00Z"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
