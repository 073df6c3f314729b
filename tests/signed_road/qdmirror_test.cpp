// qdmirror against nginx: a signed set (with a delta file) copied from one
// server into the document root of another, from which the signed program
// installs; a second copy fetches nothing but the manifest and its
// signature; a tampered source, or a set no key of ours signed, leaves the
// mirror exactly as it was; without a key it refuses to run. And the signed
// program with two mirrors, the first of which serves a changed package.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/real_server.h"
#include "tests/support/road_fixture.h"
#include "tests/support/road_sandbox.h"
#include "tests/support/signed_set.h"

namespace {

namespace fs = std::filesystem;
using interop::ReadFile;
using interop::RoadSandbox;
using interop::WriteFile;

const std::string updateList = "upd-2026-12-13\r\n#\r\n#\r\nusual#13.12.2026#fresh data\r\n";

std::string Qdmirror() {
  return std::string(std::getenv("QD_TEST_BINARY_DIR")) + "/tools/qdmirror/qdmirror";
}

std::string PublicKey(const std::string& name) {
  std::string key = interop::TestKeyFile(name);
  return key.replace(key.size() - 4, 4, ".pub");
}

// Every file below dir with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
  return files;
}

// A version 2 set of serial, with a delta file that no installed database
// starts from, signed by key; the package's bytes after signing may be
// changed.
void PublishSet(RoadSandbox& road, const interop::RealServer& nginx, const std::string& serial,
                const std::string& database, const std::string& key, bool flipPackageByte) {
  interop::SignedSetBuilder set(road.Scratch());
  std::string zip = interop::ZipOf({{"qd.upd", database}}, road.Scratch());
  const std::string delta = interop::RandomBytes(5000, 81);
  const std::string text =
      "qdupdate-manifest 2\nserial " + serial + "\nexpires 2099-01-01T00:00:00Z\nfile qd.zip " +
      std::to_string(zip.size()) + " sha256 " + set.Sha256(zip) + "\nfile newupd.dat " +
      std::to_string(updateList.size()) + " sha256 " + set.Sha256(updateList) +
      "\ndatabase qd.upd " + std::to_string(database.size()) + " sha256 " + set.Sha256(database) +
      "\ndelta qd-old.vcdiff " + std::to_string(delta.size()) + " sha256 " + set.Sha256(delta) +
      " from " + set.Sha256("no database starts from this") + "\n";
  if (flipPackageByte) zip[zip.size() / 2] ^= 0x01;
  RoadSandbox::Publish(nginx, "", {zip, updateList, text, set.Sign(text, key)});
  WriteFile(nginx.Www() + "/qd-old.vcdiff", delta);
}

TEST(Qdmirror, CopiesASetThatInstallsAndRefusesATamperedOne) {
  RoadSandbox road("qdmirror");
  ASSERT_TRUE(road.Made());
  auto* source = road.StartNginx();
  ASSERT_NE(source, nullptr);
  // The mirror: a second nginx over the folder qdmirror writes.
  interop::RealServer mirror("nginx", road.Scratch() + "/mirror");
  ASSERT_NE(mirror.Port(), 0);
  const std::string dir = mirror.Www();
  const std::string database = interop::RandomBytes(200000, 82);
  PublishSet(road, *source, "7", database, "first", false);
  auto copy = [&](const std::vector<std::string>& keys) {
    std::vector<std::string> args;
    for (const auto& k : keys) {
      args.push_back("--pub");
      args.push_back(PublicKey(k));
    }
    args.push_back(source->Url(""));
    args.push_back(dir);
    return interop::RunProgram(Qdmirror(), args, road.Scratch());
  };

  const auto first = copy({"other", "first"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  for (const char* name :
       {"qd.manifest", "qd.manifest.sig", "qd.zip", "newupd.dat", "qd-old.vcdiff"}) {
    EXPECT_TRUE(ReadFile(dir + "/" + name) == ReadFile(source->Www() + "/" + name)) << name;
  }
  const auto installed = road.Run(
      {.program = interop::SignedQdupdatePath(), .base = mirror.Url(""), .args = {"--silent"}});
  EXPECT_EQ(installed.exitCode, 0) << installed.err;
  EXPECT_TRUE(ReadFile(road.DatabaseFile()) == database);
  EXPECT_EQ(ReadFile(road.Value("UpdateSerial")), std::string("7") + '\0');

  // A second copy of the same set fetches nothing but what says it is the
  // same.
  const std::string log = source->Dir() + "/access.log";
  const size_t before = interop::CountLines(interop::LogWith(log, "qd-old.vcdiff"), "GET");
  ASSERT_EQ(copy({"first"}).exitCode, 0);
  const std::string after = interop::LogWith(log, "GET", before + 2);
  EXPECT_EQ(interop::CountLines(after, "GET"), before + 2) << after;
  EXPECT_EQ(interop::CountLines(after, "/qd.zip "), 1u) << after;

  // A newer set whose package was changed after signing, and one signed by a
  // key that is not ours: refused, the mirror as it was.
  const auto kept = Snapshot(dir);
  PublishSet(road, *source, "8", interop::RandomBytes(200000, 83), "first", true);
  const auto tampered = copy({"first"});
  EXPECT_EQ(tampered.exitCode, 30) << tampered.err;
  EXPECT_EQ(Snapshot(dir), kept);
  PublishSet(road, *source, "9", interop::RandomBytes(200000, 84), "other", false);
  const auto unsigned_ = copy({"first"});
  EXPECT_EQ(unsigned_.exitCode, 30) << unsigned_.err;
  EXPECT_EQ(Snapshot(dir), kept);

  // Without a key (and none built in) it refuses to run.
  const auto noKey = interop::RunProgram(Qdmirror(), {source->Url(""), dir}, road.Scratch());
  EXPECT_EQ(noKey.exitCode, 2);
  EXPECT_NE(noKey.err.find("no key"), std::string::npos) << noKey.err;
}

// With a key, a mirror whose package differs from the manifest is left for
// the next one, which installs; the log says why the first was left.
TEST(SignedMirrors, ChangedPackageLeavesTheMirror) {
  RoadSandbox road("signed_mirrors");
  ASSERT_TRUE(road.Made());
  auto* first = road.StartNginx();
  ASSERT_NE(first, nullptr);
  interop::RealServer second("nginx", road.Scratch() + "/second");
  ASSERT_NE(second.Port(), 0);
  const std::string database = interop::RandomBytes(150000, 85);
  PublishSet(road, *first, "4", database, "first", true);
  PublishSet(road, second, "4", database, "first", false);
  const auto run = road.Run({.program = interop::SignedQdupdatePath(),
                             .base = first->Url("") + ";" + second.Url(""),
                             .args = {"--silent", "--log", road.LogFile()}});
  const std::string log = ReadFile(road.LogFile());
  EXPECT_EQ(run.exitCode, 0) << log;
  EXPECT_TRUE(ReadFile(road.DatabaseFile()) == database);
  EXPECT_NE(log.find("left the mirror " + first->Url("") +
                     ": The update is not signed by the publisher. Nothing was installed."),
            std::string::npos)
      << log;
}

}  // namespace
