// The unattended road, one row a case: a fresh sandbox root, a server, the
// program with --silent or --check and a log file, then its exit code, the
// log's lines, the system folder's bytes, the registry value and the
// package requests that reached nginx. And one run at a time: a second run
// during a download exits 50, and a run killed during its download leaves
// the database whole for the next one to install.

#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/run_lock.h"
#include "tests/support/real_server.h"
#include "tests/support/road_fixture.h"
#include "tests/support/road_sandbox.h"
#include "tests/support/script_server.h"
#include "tests/support/signed_set.h"

namespace {

namespace fs = std::filesystem;
using interop::CountLines;
using interop::oldDatabase;
using interop::ProgramRun;
using interop::RandomBytes;
using interop::ReadFile;
using interop::RealServer;
using interop::Response;
using interop::RoadSandbox;
using interop::WriteFile;
using interop::ZipOf;
using testsupport::Script;

const std::string updateList = "upd-2026-12-10\r\n#\r\n#\r\nusual#10.12.2026#fresh data\r\n";
const std::string updateId = "upd-2026-12-10";
const std::string registryValue = updateId + std::string(1, '\0');
const std::string installedText = "Database update has been successfully completed";
const std::string cantConnect = "Can't connect to server";

std::string Database() {
  return RandomBytes(200000, 43);
}

// The log's lines without their time stamps, which must all have the form
// 2026-12-11T13:21:23Z followed by one blank.
std::vector<std::string> LogTexts(const std::string& log) {
  std::vector<std::string> texts;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    EXPECT_GE(line.size(), 21u) << line;
    if (line.size() < 21) continue;
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[10], 'T');
    EXPECT_EQ(line[19], 'Z');
    EXPECT_EQ(line[20], ' ');
    texts.push_back(line.substr(21));
  }
  return texts;
}

// Puts the package and the update list on the web server.
void Publish(const RealServer& nginx, const std::string& package) {
  RoadSandbox::Publish(nginx, "", {.package = package, .list = updateList});
}

// The unsigned program run with arguments against base; a broken transfer
// is tried again after short waits.
ProgramRun Silent(const std::string& base, const std::vector<std::string>& args,
                  bool trustTestCa = false) {
  return {.program = interop::QdupdatePath(),
          .base = base,
          .trustTestCa = trustTestCa,
          .env = {"QD_RETRY_BASE_MS=20"},
          .args = args};
}

enum class Server { Nginx, NginxTLS, Refused, CutShort };
enum class Package { Good, NotZip, WithoutDatabase, None };
enum class Result { NewDatabase, OldDatabase };

struct SilentCase {
  const char* name;
  std::vector<std::string> args;
  Server server = Server::Nginx;
  Package package = Package::Good;
  // CurrentUpdate before the run, or none for no value.
  std::optional<std::string> stored;
  bool removeKey = false;
  // Over TLS: whether the system's store lacks the server's CA.
  bool untrusted = false;
  int exitCode = 0;
  // Log texts that must occur, in this order.
  std::vector<std::string> lines;
  Result result = Result::OldDatabase;
  std::optional<std::string> registry;
  std::optional<int> packageRequests;
};

void PrintTo(const SilentCase& c, std::ostream* os) {
  *os << c.name;
}

class SilentRoadTest : public ::testing::TestWithParam<SilentCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(road.Made()); }

  std::string package() const {
    switch (GetParam().package) {
      case Package::Good:
        return ZipOf({{"qd.upd", Database()}, {"notes.txt", "read me\r\n"}}, road.Scratch());
      case Package::WithoutDatabase:
        return ZipOf({{"notes.txt", "read me\r\n"}}, road.Scratch());
      case Package::NotZip:
        return std::string(5000, 'x');
      case Package::None:
        break;
    }
    return "";
  }

  // Starts the row's server with the package on it; the base URL, or empty
  // when the server did not start.
  std::string serve(const std::string& package) {
    const SilentCase& c = GetParam();
    switch (c.server) {
      case Server::Nginx:
      case Server::NginxTLS: {
        const bool https = c.server == Server::NginxTLS;
        nginx = road.StartNginx(https);
        if (!nginx) return "";
        RoadSandbox::Publish(
            *nginx, "",
            {.package = c.package != Package::None ? std::optional(package) : std::nullopt,
             .list = updateList});
        return https ? nginx->HttpsUrl("") : nginx->Url("");
      }
      case Server::Refused:
        return "http://127.0.0.1:1";
      case Server::CutShort: {
        // The list arrives whole; the package's head promises all of it, a
        // tenth arrives and the server closes, on the first attempt and on
        // each of the three retries.
        std::vector<Script> sessions = {
            Script().Send(Response("200 OK", updateList)).ReadUntilClosed()};
        for (int attempt = 0; attempt < 4; ++attempt) {
          sessions.push_back(
              Script()
                  .ReadHead()
                  .Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(package.size()) +
                        "\r\n\r\n" + package.substr(0, package.size() / 10))
                  .Close());
        }
        return road.Serve(sessions);
      }
    }
    return "";
  }

  // The log's lines in order, the last one the exit code; or, for a bad
  // command line, the log untouched and the complaint on standard error.
  void checkLog(const interop::ProgramResult& run) const {
    const SilentCase& c = GetParam();
    const std::string log = ReadFile(road.LogFile());
    ASSERT_EQ(log.rfind("earlier line\n", 0), 0u) << log;
    if (c.exitCode == 2) {
      EXPECT_EQ(log, "earlier line\n");
      EXPECT_NE(run.err.find("bad command line"), std::string::npos) << run.err;
      return;
    }
    const auto texts = LogTexts(log.substr(13));
    size_t at = 0;
    for (const auto& line : c.lines) {
      while (at < texts.size() && texts[at] != line) ++at;
      EXPECT_LT(at, texts.size()) << "missing, or out of order: " << line << "\n" << log;
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "exit " + std::to_string(c.exitCode)) << log;
    // Standard error is a file here, neither a terminal nor a pipe.
    EXPECT_EQ(run.err, "");
  }

  // The system folder, the registry values and the package requests.
  void checkResults() const {
    const SilentCase& c = GetParam();
    const std::string database = ReadFile(road.DatabaseFile());
    if (c.result == Result::NewDatabase)
      EXPECT_TRUE(database == Database()) << "installed database differs";
    else
      EXPECT_TRUE(database == oldDatabase) << "the old database changed";
    EXPECT_EQ(road.SystemFiles(), 1u);
    if (c.registry)
      EXPECT_EQ(ReadFile(road.Value("CurrentUpdate")), *c.registry);
    else
      EXPECT_FALSE(fs::exists(road.Value("CurrentUpdate")));
    EXPECT_FALSE(fs::exists(road.Value("UpdateSerial")));
    if (nginx && c.packageRequests) {
      const std::string line = "/qd.zip HTTP/1.1\"";
      const auto count = static_cast<size_t>(*c.packageRequests);
      const auto access = RoadSandbox::AccessLog(*nginx, line, count);
      EXPECT_EQ(CountLines(access, line), count) << access;
    }
  }

  RoadSandbox road{std::string("silent_") + GetParam().name};
  RealServer* nginx = nullptr;
};

TEST_P(SilentRoadTest, Run) {
  const SilentCase& c = GetParam();
  const std::string base = serve(package());
  ASSERT_FALSE(base.empty());
  if (c.stored) WriteFile(road.Value("CurrentUpdate"), *c.stored);
  if (c.removeKey) fs::remove_all(road.Key());
  // A log that exists already is appended to, never truncated.
  WriteFile(road.LogFile(), "earlier line\n");
  auto args = c.args;
  if (!args.empty() && args[0] != "--bogus") {
    args.push_back("--log");
    args.push_back(road.LogFile());
  }
  const auto run = road.Run(Silent(base, args, c.server == Server::NginxTLS && !c.untrusted));
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  checkLog(run);
  checkResults();
}

const std::string oldId = std::string("upd-2026-11-01") + '\0';

INSTANTIATE_TEST_SUITE_P(
    Silent, SilentRoadTest,
    ::testing::Values(
        SilentCase{.name = "installed",
                   .args = {"--silent"},
                   .stored = oldId,
                   .lines = {"qdupdate silent run started",
                             "server update " + updateId + ", installed upd-2026-11-01",
                             "downloading the package", "installing", installedText},
                   .result = Result::NewDatabase,
                   .registry = registryValue,
                   .packageRequests = 1},
        SilentCase{.name = "installed_first_time",
                   .args = {"--silent"},
                   .lines = {installedText},
                   .result = Result::NewDatabase,
                   .registry = registryValue,
                   .packageRequests = 1},
        SilentCase{.name = "up_to_date",
                   .args = {"--silent"},
                   .stored = registryValue,
                   .lines = {"The database is up to date"},
                   .registry = registryValue,
                   .packageRequests = 0},
        SilentCase{.name = "forced",
                   .args = {"--silent", "--force"},
                   .stored = registryValue,
                   .lines = {"downloading the package", installedText},
                   .result = Result::NewDatabase,
                   .registry = registryValue,
                   .packageRequests = 1},
        SilentCase{.name = "check_available",
                   .args = {"--check"},
                   .stored = oldId,
                   .exitCode = 10,
                   .lines = {"qdupdate check run started", "An update is available"},
                   .registry = oldId,
                   .packageRequests = 0},
        SilentCase{.name = "check_up_to_date",
                   .args = {"--check"},
                   .stored = registryValue,
                   .lines = {"The database is up to date"},
                   .registry = registryValue,
                   .packageRequests = 0},
        SilentCase{.name = "installed_over_https",
                   .args = {"--silent"},
                   .server = Server::NginxTLS,
                   .stored = oldId,
                   .lines = {"downloading the package", "installing", installedText},
                   .result = Result::NewDatabase,
                   .registry = registryValue,
                   .packageRequests = 1},
        // An untrusted chain is a failed connection: nothing is requested.
        SilentCase{.name = "check_untrusted_over_https",
                   .args = {"--check"},
                   .server = Server::NginxTLS,
                   .stored = oldId,
                   .untrusted = true,
                   .exitCode = 20,
                   .lines = {cantConnect,
                             "cause: TLS: untrusted certificate chain: unable to get local issuer "
                             "certificate"},
                   .registry = oldId,
                   .packageRequests = 0},
        SilentCase{
            .name = "package_404",
            .args = {"--silent"},
            .package = Package::None,
            .exitCode = 20,
            .lines = {"downloading the package", cantConnect, "cause: HTTP/1.1 404 Not Found"},
            .packageRequests = 1},
        SilentCase{.name = "refused",
                   .args = {"--silent"},
                   .server = Server::Refused,
                   .exitCode = 20,
                   .lines = {cantConnect, "cause: Socket Error # 10061 Connection refused."}},
        SilentCase{.name = "check_refused",
                   .args = {"--check"},
                   .server = Server::Refused,
                   .exitCode = 20,
                   .lines = {cantConnect}},
        SilentCase{.name = "cut_short",
                   .args = {"--silent"},
                   .server = Server::CutShort,
                   .exitCode = 20,
                   .lines = {"downloading the package", cantConnect,
                             "cause: Connection Closed Gracefully."}},
        SilentCase{.name = "damaged",
                   .args = {"--silent"},
                   .package = Package::NotZip,
                   .exitCode = 30,
                   .lines = {"Archive is damaged. Open failed - Native error: 00048."}},
        SilentCase{.name = "without_database",
                   .args = {"--silent"},
                   .package = Package::WithoutDatabase,
                   .exitCode = 40,
                   .lines = {"installing",
                             "Can't continue with update. Please close all "
                             "@Quorvane modules before."}},
        SilentCase{.name = "key_missing",
                   .args = {"--silent"},
                   .removeKey = true,
                   .exitCode = 40,
                   .lines = {"installing", "Failed to create key "},
                   // The database is copied before the value is written, as
                   // on the dialog road.
                   .result = Result::NewDatabase},
        SilentCase{.name = "bad_option", .args = {"--bogus"}, .exitCode = 2},
        SilentCase{.name = "force_with_check", .args = {"--check", "--force"}, .exitCode = 2},
        SilentCase{.name = "both_modes", .args = {"--silent", "--check"}, .exitCode = 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A lock that cannot be made (here the lock file's name is taken by a
// folder) is not another run: the run exits 40 with the cause, asks the
// server for nothing and changes nothing.
TEST(SilentLock, LockThatCannotBeMadeExits40) {
  RoadSandbox road("silent_no_lock");
  ASSERT_TRUE(road.Made());
  RealServer* nginx = road.StartNginx();
  ASSERT_TRUE(nginx);
  Publish(*nginx, ZipOf({{"qd.upd", Database()}}, road.Scratch()));
  fs::create_directories(road.Work() + "/qdupdate.lock");
  const auto run = road.Run(Silent(nginx->Url(""), {"--silent", "--log", road.LogFile()}));
  EXPECT_EQ(run.exitCode, 40) << run.out << run.err;
  const auto texts = LogTexts(ReadFile(road.LogFile()));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "Cannot lock the working folder: cannot open " + road.Work() +
                          "/qdupdate.lock: Is a directory");
  EXPECT_EQ(texts[2], "exit 40");
  EXPECT_EQ(CountLines(ReadFile(nginx->Dir() + "/access.log"), "GET"), 0u);
  EXPECT_EQ(ReadFile(road.DatabaseFile()), oldDatabase);
}

// While another process holds the working folder's lock, --silent exits 50
// at once and asks the server for nothing; --check takes no lock.
TEST(SilentLock, SecondRunExitsBusy) {
  RoadSandbox road("silent_busy");
  ASSERT_TRUE(road.Made());
  RealServer* nginx = road.StartNginx();
  ASSERT_TRUE(nginx);
  Publish(*nginx, ZipOf({{"qd.upd", Database()}}, road.Scratch()));
  auto held = platform::TryLockFolder(road.Work());
  ASSERT_TRUE(held);
  const auto busy = road.Run(Silent(nginx->Url(""), {"--silent", "--log", road.LogFile()}));
  EXPECT_EQ(busy.exitCode, 50) << busy.err;
  const auto texts = LogTexts(ReadFile(road.LogFile()));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "Another update is running");
  EXPECT_EQ(texts[2], "exit 50");
  EXPECT_EQ(CountLines(ReadFile(nginx->Dir() + "/access.log"), "GET"), 0u);
  EXPECT_EQ(road.Run(Silent(nginx->Url(""), {"--check"})).exitCode, 10);
  held.reset();
  const auto after = road.Run(Silent(nginx->Url(""), {"--silent"}));
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_TRUE(ReadFile(road.DatabaseFile()) == Database());
}

// Two runs started together: the first stalls in its download, the second
// exits 50; the first is then killed with SIGKILL, which leaves the old
// database whole and no stale lock, and a third run installs.
TEST(SilentLock, KilledRunLeavesNoLockAndNoHalfDatabase) {
  RoadSandbox road("silent_killed");
  ASSERT_TRUE(road.Made());
  const std::string package = ZipOf({{"qd.upd", Database()}}, road.Scratch());
  const std::string stallBase =
      road.Serve({Script().Send(Response("200 OK", updateList)).ReadUntilClosed(),
                  Script()
                      .Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(package.size()) +
                            "\r\n\r\n" + package.substr(0, package.size() / 2))
                      .Pause(10000)});
  std::string command = "cd '" + road.Work() + "' && env";
  for (const auto& word : road.EnvWords(Silent(stallBase, {"--silent", "--log", road.LogFile()})))
    command += " '" + word + "'";
  command += " >/dev/null 2>&1 & echo $! > '" + road.Scratch() + "/pid'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The first run has started its download once its log says so.
  for (int i = 0;
       i < 200 && ReadFile(road.LogFile()).find("downloading the package") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(ReadFile(road.LogFile()).find("downloading the package"), std::string::npos);

  const auto second = road.Run(Silent(stallBase, {"--silent"}));
  EXPECT_EQ(second.exitCode, 50);
  const std::string pid = ReadFile(road.Scratch() + "/pid");
  ASSERT_EQ(std::system(("kill -9 " + pid).c_str()), 0);
  for (int i = 0; i < 200 && std::system(("kill -0 " + pid + " 2>/dev/null").c_str()) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(ReadFile(road.DatabaseFile()) == oldDatabase);
  EXPECT_FALSE(fs::exists(road.Value("CurrentUpdate")));

  RealServer* nginx = road.StartNginx();
  ASSERT_TRUE(nginx);
  Publish(*nginx, package);
  const auto third = road.Run(Silent(nginx->Url(""), {"--silent"}));
  EXPECT_EQ(third.exitCode, 0) << third.err;
  EXPECT_TRUE(ReadFile(road.DatabaseFile()) == Database());
  EXPECT_EQ(ReadFile(road.Value("CurrentUpdate")), registryValue);
}

// On a terminal the download shows one line rewritten in place: the percent
// of the length the server gave, or the bytes when a chunked body gave none.
// The line is rewritten only when its percent or its 64 KiB step changes,
// it ends with the body's last count, and the log lines go on below it.
struct ProgressCase {
  const char* name;
  bool chunked;
  size_t databaseSize;
};

void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << c.name;
}

// The texts of the progress line in the order they were written, each
// without the blanks that pad it over a longer text before.
std::vector<std::string> ProgressTexts(const std::string& terminal) {
  std::vector<std::string> texts;
  for (size_t at = terminal.find("\rdownloading "); at != std::string::npos;
       at = terminal.find("\rdownloading ", at + 1)) {
    const size_t end = terminal.find_first_of("\r\n", at + 1);
    std::string text = terminal.substr(at + 1, end - at - 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    texts.push_back(text);
  }
  return texts;
}

class SilentProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(SilentProgressTest, LineOnTerminal) {
  const ProgressCase& c = GetParam();
  RoadSandbox road(std::string("silent_progress_") + c.name);
  ASSERT_TRUE(road.Made());
  const std::string database = RandomBytes(c.databaseSize, 44);
  const std::string package = ZipOf({{"qd.upd", database}}, road.Scratch());
  std::string response;
  if (c.chunked) {
    response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (size_t at = 0; at < package.size(); at += 1000) {
      const std::string piece = package.substr(at, 1000);
      std::ostringstream size;
      size << std::hex << piece.size();
      response += size.str() + "\r\n" + piece + "\r\n";
    }
    response += "0\r\n\r\n";
  } else {
    response = Response("200 OK", package);
  }
  const std::string base =
      road.Serve({Script().Send(Response("200 OK", updateList)).ReadUntilClosed(),
                  Script().Send(response).ReadUntilClosed(),
                  Script().Send(Response("200 OK", updateList)).ReadUntilClosed()});
  std::string command = "exec env";
  for (const auto& word : road.EnvWords(Silent(base, {"--silent"}))) command += " '" + word + "'";
  const auto run =
      interop::RunProgram("script", {"-qec", command, "/dev/null"}, road.Scratch(), road.Work());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(ReadFile(road.DatabaseFile()) == database);

  const auto texts = ProgressTexts(run.out);
  ASSERT_FALSE(texts.empty()) << run.out;
  const std::string size = std::to_string(package.size());
  EXPECT_EQ(texts.back(), c.chunked ? "downloading " + size + " bytes"
                                    : "downloading 100% (" + size + " of " + size + " bytes)");
  // Each text shows a percent or a step that none before it showed (the
  // last may repeat the step before it with the body's final count), and
  // its numbers agree with one another.
  int64_t lastMark = -1;
  uint64_t lastReceived = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    uint64_t received = 0, total = 0;
    int64_t mark = 0;
    int used = 0;
    if (c.chunked) {
      ASSERT_EQ(std::sscanf(text.c_str(), "downloading %" SCNu64 " bytes%n", &received, &used), 1)
          << text;
      mark = static_cast<int64_t>(received / 65536);
    } else {
      ASSERT_EQ(std::sscanf(text.c_str(),
                            "downloading %" SCNd64 "%% (%" SCNu64 " of %" SCNu64 " bytes)%n", &mark,
                            &received, &total, &used),
                3)
          << text;
      EXPECT_EQ(total, package.size()) << text;
      EXPECT_EQ(mark, static_cast<int64_t>(received * 100 / total)) << text;
    }
    EXPECT_EQ(static_cast<size_t>(used), text.size()) << text;
    EXPECT_GT(received, lastReceived) << text;
    if (c.chunked && i + 1 == texts.size())
      EXPECT_GE(mark, lastMark) << text;
    else
      EXPECT_GT(mark, lastMark) << text;
    lastMark = mark;
    lastReceived = received;
  }
  // The log goes on below the line: the progress line ends before the next
  // stamped line begins.
  const size_t last = run.out.rfind("\rdownloading ");
  const size_t next = run.out.find("installing", last);
  ASSERT_NE(next, std::string::npos) << run.out;
  const size_t lineEnd = run.out.find('\n', last);
  EXPECT_LT(lineEnd, next) << run.out;
  EXPECT_EQ(run.out.substr(lineEnd + 1, 2), "20") << run.out;
}

// The counted package is large enough that the client reports its bytes
// more often than the percent changes; the chunked one comes in 1000-byte
// chunks, each a report of its own.
INSTANTIATE_TEST_SUITE_P(Silent, SilentProgressTest,
                         ::testing::Values(ProgressCase{"counted", false, 4000000},
                                           ProgressCase{"chunked", true, 200000}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a key built in: the signed manifest decides. --check answers 10 and
// then, once --silent installed serial 7, 0; a stored serial above the
// server's exits 30 without asking for the package.
TEST(SilentSigned, ManifestSerialDecides) {
  RoadSandbox road("silent_signed");
  ASSERT_TRUE(road.Made());
  RealServer* nginx = road.StartNginx();
  ASSERT_TRUE(nginx);
  const std::string zip = ZipOf({{"qd.upd", Database()}}, road.Scratch());
  RoadSandbox::Publish(
      *nginx, "",
      interop::SignedSetBuilder(road.Scratch()).Serial("7").Package(zip).List(updateList).Build());
  auto run = [&](const std::string& mode) {
    auto signedRun = Silent(nginx->Url(""), {mode});
    signedRun.program = interop::SignedQdupdatePath();
    return road.Run(signedRun).exitCode;
  };
  auto packageRequests = [&] {
    const std::string line = "/qd.zip HTTP/1.1\"";
    return CountLines(RoadSandbox::AccessLog(*nginx, line), line);
  };
  EXPECT_EQ(run("--check"), 10);
  EXPECT_EQ(run("--silent"), 0);
  EXPECT_TRUE(ReadFile(road.DatabaseFile()) == Database());
  EXPECT_EQ(ReadFile(road.Value("UpdateSerial")), std::string("7") + '\0');
  EXPECT_EQ(run("--check"), 0);
  EXPECT_EQ(run("--silent"), 0);
  EXPECT_EQ(packageRequests(), 1u);
  WriteFile(road.Value("UpdateSerial"), "9");
  EXPECT_EQ(run("--silent"), 30);
  EXPECT_EQ(packageRequests(), 1u);
  EXPECT_EQ(ReadFile(road.Value("UpdateSerial")), "9");
}

}  // namespace
