// Version 2 manifests on the signed road: an expired manifest is refused
// before anything else is fetched; a delta from the installed database
// replaces the package; a delta that cannot be used (missing, damaged,
// refused by its hash, a result that differs) falls back to the package
// once. Sets are made by qdsign, or by hand with openssl and xdelta3, and
// served by nginx; each row checks the exit code, the log, the requests, the
// installed database and the serial recorded.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/real_server.h"
#include "tests/support/road_fixture.h"
#include "tests/support/road_sandbox.h"
#include "tests/support/signed_set.h"

namespace {

namespace fs = std::filesystem;
using interop::RandomBytes;
using interop::ReadFile;
using interop::RoadSandbox;
using interop::WriteFile;

const std::string updateList = "upd-2026-12-13\r\n#\r\n#\r\nusual#13.12.2026#fresh data\r\n";

// The installed database, the new one (a few blocks changed) and another
// old one that no delta starts from.
std::string OldDatabase() {
  return RandomBytes(300000, 71);
}
std::string NewDatabase() {
  std::string bytes = OldDatabase();
  for (size_t at = 1000; at + 500 < bytes.size(); at += 60000)
    bytes.replace(at, 500, RandomBytes(500, static_cast<unsigned>(at)));
  return bytes;
}
std::string OtherDatabase() {
  return RandomBytes(300000, 72);
}

bool HaveXdelta3() {
  return std::system("xdelta3 -V >/dev/null 2>&1") == 0;
}

std::string Qdsign() {
  return std::string(std::getenv("QD_TEST_BINARY_DIR")) + "/tools/qdsign/qdsign";
}

// The time in the manifest's form, days from now.
std::string ExpiresIn(int days) {
  using namespace std::chrono;
  const auto when = floor<seconds>(system_clock::now()) + days * 24h;
  const auto day = floor<std::chrono::days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

enum class Installed { Old, Other };
enum class Damage { None, FlippedByte, Missing, ResultDiffers };
enum class Maker { Qdsign, ByHand };

struct DeltaCase {
  const char* name;
  Installed installed = Installed::Old;
  Damage damage = Damage::None;
  Maker maker = Maker::ByHand;
  int expiresInDays = 7;
  bool listDelta = true;
  int exitCode = 0;
  // Whether the delta made the database (else the package did, or nothing).
  bool deltaUsed = false;
  bool installs = true;
  std::vector<std::string> lines;
};

void PrintTo(const DeltaCase& c, std::ostream* os) {
  *os << c.name;
}

const char* const deltaName = "qd-2026121201.vcdiff";

class DeltaRoadTest : public ::testing::TestWithParam<DeltaCase> {
 protected:
  // The delta from the old database to data, made by xdelta3.
  std::string MakeDelta(const std::string& data) {
    WriteFile(road.Scratch() + "/old.db", OldDatabase());
    WriteFile(road.Scratch() + "/new.db", data);
    const auto run = interop::RunProgram(
        "xdelta3", {"-e", "-f", "-S", "none", "-s", "old.db", "new.db", "delta.vcdiff"},
        road.Scratch(), road.Scratch());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadFile(road.Scratch() + "/delta.vcdiff");
  }

  // A version 2 manifest written by hand and signed with openssl.
  interop::UpdateFiles ByHand(const DeltaCase& c, const std::string& zip,
                              const std::string& delta) {
    interop::SignedSetBuilder set(road.Scratch());
    const std::string database = NewDatabase();
    std::string text = "qdupdate-manifest 2\nserial 5\nexpires " + ExpiresIn(c.expiresInDays) +
                       "\nfile qd.zip " + std::to_string(zip.size()) + " sha256 " +
                       set.Sha256(zip) + "\nfile newupd.dat " + std::to_string(updateList.size()) +
                       " sha256 " + set.Sha256(updateList) + "\ndatabase qd.upd " +
                       std::to_string(database.size()) + " sha256 " + set.Sha256(database) + "\n";
    if (c.listDelta) {
      text += std::string("delta ") + deltaName + " " + std::to_string(delta.size()) + " sha256 " +
              set.Sha256(delta) + " from " + set.Sha256(OldDatabase()) + "\n";
    }
    return {zip, updateList, text, set.Sign(text, "first")};
  }

  // The same made by qdsign from the files in a folder.
  interop::UpdateFiles ByQdsign(const std::string& zip, const std::string& delta) {
    const std::string dir = road.Scratch() + "/set";
    WriteFile(dir + "/qd.zip", zip);
    WriteFile(dir + "/newupd.dat", updateList);
    WriteFile(dir + "/" + deltaName, delta);
    const auto run = interop::RunProgram(
        Qdsign(),
        {"make", "--serial", "5", "--key", interop::TestKeyFile("first"), "--delta",
         std::string(deltaName) + ":" + road.Scratch() + "/old.db", dir},
        road.Scratch());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return {zip, updateList, ReadFile(dir + "/qd.manifest"), ReadFile(dir + "/qd.manifest.sig")};
  }

  size_t Requests(const std::string& name) const {
    const std::string line = "/" + name + " HTTP/1.1\"";
    return interop::CountLines(ReadFile(nginx->Dir() + "/access.log"), line);
  }

  RoadSandbox road{std::string("delta_road_") + GetParam().name};
  interop::RealServer* nginx = nullptr;
};

TEST_P(DeltaRoadTest, Run) {
  const DeltaCase& c = GetParam();
  if (!HaveXdelta3()) GTEST_SKIP() << "skipped: xdelta3 is not installed (Debian: xdelta3)";
  ASSERT_TRUE(road.Made());
  WriteFile(road.DatabaseFile(), c.installed == Installed::Old ? OldDatabase() : OtherDatabase());
  const std::string zip = interop::ZipOf({{"qd.upd", NewDatabase()}}, road.Scratch());
  std::string delta =
      MakeDelta(c.damage == Damage::ResultDiffers ? OtherDatabase() : NewDatabase());
  const interop::UpdateFiles files =
      c.maker == Maker::Qdsign ? ByQdsign(zip, delta) : ByHand(c, zip, delta);
  if (c.damage == Damage::FlippedByte) delta[delta.size() / 2] ^= 0x10;
  nginx = road.StartNginx();
  ASSERT_NE(nginx, nullptr);
  RoadSandbox::Publish(*nginx, "", files);
  if (c.damage != Damage::Missing) WriteFile(nginx->Www() + "/" + deltaName, delta);

  const auto run = road.Run({.program = interop::SignedQdupdatePath(),
                             .base = nginx->Url(""),
                             .args = {"--silent", "--log", road.LogFile()}});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  const std::string log = ReadFile(road.LogFile());
  for (const auto& line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << line << log;
  interop::LogWith(nginx->Dir() + "/access.log", "qd.manifest.sig");

  if (c.installs) {
    EXPECT_TRUE(ReadFile(road.DatabaseFile()) == NewDatabase()) << "not the new database";
    EXPECT_EQ(ReadFile(road.Value("UpdateSerial")), std::string("5") + '\0');
    EXPECT_EQ(Requests("newupd.dat"), 1u);
  } else {
    EXPECT_TRUE(ReadFile(road.DatabaseFile()) == OldDatabase()) << "the database changed";
    EXPECT_FALSE(fs::exists(road.Value("UpdateSerial")));
    EXPECT_EQ(Requests("newupd.dat"), 0u);
  }
  EXPECT_EQ(Requests("qd.zip"), c.installs && !c.deltaUsed ? 1u : 0u);
  EXPECT_EQ(Requests(deltaName), c.deltaUsed || (c.installs && c.installed == Installed::Old &&
                                                 c.damage != Damage::None && c.listDelta)
                                     ? 1u
                                     : 0u);
  // Nothing of the delta's road is left in the working folder.
  EXPECT_FALSE(fs::exists(road.Work() + "/" + deltaName + ".part"));
  EXPECT_FALSE(fs::exists(road.Work() + "/qd.upd.part"));
}

const std::string fallback = std::string("the delta ") + deltaName + " cannot be used (";

INSTANTIATE_TEST_SUITE_P(
    Delta, DeltaRoadTest,
    ::testing::Values(
        DeltaCase{.name = "delta_made_by_qdsign",
                  .maker = Maker::Qdsign,
                  .deltaUsed = true,
                  .lines = {std::string("downloading the delta ") + deltaName}},
        DeltaCase{.name = "delta_by_hand", .deltaUsed = true},
        // A client two releases behind has no delta: the package.
        DeltaCase{.name = "two_releases_behind", .installed = Installed::Other},
        DeltaCase{.name = "delta_with_a_flipped_byte",
                  .damage = Damage::FlippedByte,
                  .lines = {fallback}},
        DeltaCase{.name = "delta_missing", .damage = Damage::Missing, .lines = {fallback}},
        DeltaCase{.name = "delta_whose_result_differs",
                  .damage = Damage::ResultDiffers,
                  .lines = {fallback}},
        DeltaCase{.name = "no_delta_listed", .listDelta = false},
        // An expired manifest: refused before anything else is fetched.
        DeltaCase{.name = "expired",
                  .expiresInDays = -1,
                  .exitCode = 30,
                  .installs = false,
                  .lines = {"The update information on the server has expired. Nothing was "
                            "installed.",
                            "exit 30"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The dialog's road takes the delta too, and its gauge counts the delta's
// bytes.
TEST(DeltaDialog, GaugeCountsTheDelta) {
  if (!HaveXdelta3()) GTEST_SKIP() << "skipped: xdelta3 is not installed (Debian: xdelta3)";
  RoadSandbox road("delta_dialog");
  ASSERT_TRUE(road.Made());
  // A new database that differs in 100 KB, so that the delta is long
  // enough to move the gauge.
  std::string fresh = OldDatabase();
  fresh.replace(100000, 100000, RandomBytes(100000, 73));
  WriteFile(road.DatabaseFile(), OldDatabase());
  WriteFile(road.Scratch() + "/old.db", OldDatabase());
  WriteFile(road.Scratch() + "/new.db", fresh);
  ASSERT_EQ(interop::RunProgram("xdelta3",
                                {"-e", "-f", "-S", "none", "-s", "old.db", "new.db", "d.vcdiff"},
                                road.Scratch(), road.Scratch())
                .exitCode,
            0);
  const std::string delta = ReadFile(road.Scratch() + "/d.vcdiff");
  const std::string zip = interop::ZipOf({{"qd.upd", fresh}}, road.Scratch());
  interop::SignedSetBuilder set(road.Scratch());
  const std::string text =
      "qdupdate-manifest 2\nserial 9\nexpires " + ExpiresIn(3) + "\nfile qd.zip " +
      std::to_string(zip.size()) + " sha256 " + set.Sha256(zip) + "\nfile newupd.dat " +
      std::to_string(updateList.size()) + " sha256 " + set.Sha256(updateList) +
      "\ndatabase qd.upd " + std::to_string(fresh.size()) + " sha256 " + set.Sha256(fresh) +
      "\ndelta d.vcdiff " + std::to_string(delta.size()) + " sha256 " + set.Sha256(delta) +
      " from " + set.Sha256(OldDatabase()) + "\n";
  auto* nginx = road.StartNginx();
  ASSERT_NE(nginx, nullptr);
  RoadSandbox::Publish(*nginx, "", {zip, updateList, text, set.Sign(text, "first")});
  WriteFile(nginx->Www() + "/d.vcdiff", delta);
  const auto run = road.Run(
      {.program = interop::SignedQdupdatePath(),
       .base = nginx->Url(""),
       .env = {"QD_UI=headless",
               "QD_UI_SCRIPT=click UpdateForm.Button2; click CopyForm.Button2; answer ok"}});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  ASSERT_GT(delta.size() / 4300, 10u);
  EXPECT_NE(
      run.out.find("gauge UpdateForm.ProgressBar " + std::to_string(delta.size() / 4300) + "\n"),
      std::string::npos)
      << run.out;
  EXPECT_TRUE(ReadFile(road.DatabaseFile()) == fresh);
  EXPECT_EQ(ReadFile(road.Value("UpdateSerial")), std::string("9") + '\0');
}

}  // namespace
