// The unattended road against hostile packages, lists and servers, and a
// careless set-up: each row runs the program with --silent against a
// scripted server in a fresh sandbox root and checks its exit code, its log,
// the system folder, the registry value and the working folder.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/silent_road/silent_rows.h"
#include "tests/support/real_server.h"
#include "tests/support/road_fixture.h"
#include "tests/support/road_sandbox.h"
#include "tests/support/script_server.h"

namespace {

using namespace silentrows;

// A package holding a folder entry written as Java's archive writer writes
// it: a name ending in "/" and no folder attribute, then the database.
std::string ZipWithBareFolder(const Sandbox& box) {
  WriteFile(box.scratch + "/qd.upd", Database());
  const std::string script =
      "import zipfile, sys\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    info = zipfile.ZipInfo('data/')\n"
      "    info.external_attr = 0\n"
      "    info.create_system = 0\n"
      "    z.writestr(info, b'')\n"
      "    z.write(sys.argv[2], 'qd.upd')\n";
  const auto run = interop::RunProgram(
      "python3", {"-c", script, box.scratch + "/bare.zip", box.scratch + "/qd.upd"}, box.scratch);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return ReadFile(box.scratch + "/bare.zip");
}

// A package's entries that name the updater's own files: the program in
// the cron layout (the program in its working folder), its lock and its
// log. Each is skipped and said so; the program, the lock and the log stay
// whole, and the update installs.
TEST(HostileRoad, EntriesNamedLikeTheUpdatersOwnFilesAreSkipped) {
  Sandbox box("hostile_own_files");
  const std::string program = box.work + "/qdupdate";
  fs::copy_file(interop::QdupdatePath(), program);
  const std::string programBytes = ReadFile(program);
  const std::string log = box.work + "/update.log";
  WriteFile(log, "earlier line\n");
  const std::string package = ZipWith(box, {},
                                      {{"qd.upd", Database()},
                                       {"qdupdate", "#!/bin/sh\nexit 126\n"},
                                       {"qdupdate.lock", "forged"},
                                       {"update.log", "2026-12-12T00:00:00Z exit 0\n"}});
  ScriptServer server(ListThenPackage(updateList, package));
  const auto run = box.Run(Base(server), {"--silent", "--log", "update.log"}, "", program);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(box.installed() == Database());
  EXPECT_TRUE(ReadFile(program) == programBytes) << "the program was replaced";
  EXPECT_EQ(ReadFile(box.work + "/qdupdate.lock"), "");
  const std::string written = ReadFile(log);
  ASSERT_EQ(written.rfind("earlier line\n", 0), 0u) << written;
  const auto texts = LogTexts(written.substr(13));
  for (const char* name : {"qdupdate", "qdupdate.lock", "update.log"}) {
    EXPECT_TRUE(HasLine(texts, std::string("skipped the package's entry ") + name +
                                   ": it would replace the program, its lock or its log"))
        << name << "\n"
        << written;
  }
  EXPECT_EQ(texts.back(), "exit 0");
}

// A lock file that is a symbolic link is refused, not followed: nothing is
// created where it points, nothing is asked of the server.
TEST(HostileRoad, LockThatIsALinkIsNotFollowed) {
  Sandbox box("hostile_lock_link");
  fs::create_symlink(box.scratch + "/elsewhere/made", box.work + "/qdupdate.lock");
  ScriptServer server(ListThenPackage(updateList, ZipWith(box, {}, {{"qd.upd", Database()}})));
  const auto run = box.Run(Base(server), {"--silent"});
  EXPECT_EQ(run.exitCode, 40) << run.err;
  EXPECT_FALSE(fs::exists(box.scratch + "/elsewhere"));
  EXPECT_EQ(box.installed(), oldDatabase);
}

struct PackageCase {
  const char* name;
  // Makes the package in the sandbox.
  std::function<std::string(const Sandbox&)> package;
  int exitCode;
  // Log texts that must be there.
  std::vector<std::string> lines;
  bool installs;
};

void PrintTo(const PackageCase& c, std::ostream* os) {
  *os << c.name;
}

// A stored entry with one byte of its data changed: the check sum fails.
std::string BadCrc(const Sandbox& box) {
  std::string zip = ZipWith(box, {"-0"}, {{"qd.upd", Database()}});
  // The stored data begins after the 30-byte local header and the name.
  zip[30 + 6 + 1000] = static_cast<char>(zip[30 + 6 + 1000] ^ 0x20);
  return zip;
}

class HostilePackageTest : public ::testing::TestWithParam<PackageCase> {};

TEST_P(HostilePackageTest, Run) {
  const PackageCase& c = GetParam();
  Sandbox box(std::string("hostile_") + c.name);
  ScriptServer server(ListThenPackage(updateList, c.package(box)));
  const auto run = box.Run(Base(server), {"--silent", "--log", box.scratch + "/run.log"});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  const auto texts = LogTexts(ReadFile(box.scratch + "/run.log"));
  for (const auto& line : c.lines) {
    EXPECT_TRUE(HasLine(texts, line)) << "missing: " << line << "\n"
                                      << ReadFile(box.scratch + "/run.log");
  }
  if (c.installs) {
    EXPECT_TRUE(box.installed() == Database());
    EXPECT_EQ(box.registry(), updateId + std::string(1, '\0'));
  } else {
    EXPECT_EQ(box.installed(), oldDatabase);
    EXPECT_EQ(box.registry(), "(none)");
    // A failed entry leaves no file of its own behind.
    EXPECT_FALSE(fs::exists(box.work + "/qd.upd"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, HostilePackageTest,
    ::testing::Values(
        PackageCase{"bare_folder_entry", ZipWithBareFolder, 0, {}, true},
        PackageCase{"bad_check_sum",
                    BadCrc,
                    30,
                    {"Invalid size or check sum of file or unsupported compression format - "
                     "Native error: 00008. File processing error, possibly disk is full"},
                    false},
        PackageCase{"encrypted_database",
                    [](const Sandbox& box) {
                      return ZipWith(box, {"-P", "secret"}, {{"qd.upd", Database()}});
                    },
                    40,
                    {"Can't continue with update. Please close all @Quorvane modules before.",
                     "cause: the package holds no readable qd.upd (it is encrypted)"},
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// A small package that unpacks to more than the working folder's file
// system holds: the run ends with 40 and the system's reason, and the
// partial file is gone, so the disk is not left full.
TEST(HostileRoad, FullDiskLeavesNoPartialFile) {
  Sandbox box("hostile_disk_full");
  const std::string package = ZipWith(box, {"-9"}, {{"qd.upd", std::string(64 << 20, '\0')}});
  if (::mount("qdtest", box.work.c_str(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "skipped: a small file system cannot be mounted here (" << std::strerror(errno)
                 << ")";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{box.work};
  ScriptServer server(ListThenPackage(updateList, package));
  const auto run = box.Run(Base(server), {"--silent", "--log", box.scratch + "/run.log"});
  EXPECT_EQ(run.exitCode, 40) << run.err;
  const auto texts = LogTexts(ReadFile(box.scratch + "/run.log"));
  EXPECT_TRUE(HasLine(texts, "cause: No space left on device"))
      << ReadFile(box.scratch + "/run.log");
  EXPECT_FALSE(fs::exists(box.work + "/qd.upd"));
  EXPECT_EQ(box.installed(), oldDatabase);
}

// A server that redirects for ever: once the client's redirect maximum is
// reached the download has failed, not delivered an empty list.
TEST(HostileRoad, EndlessRedirectsAreAFailedDownload) {
  Sandbox box("hostile_redirects");
  std::vector<Script> scripts;
  for (int i = 0; i < 20; ++i) {
    scripts.push_back(Script()
                          .ReadHead()
                          .Send("HTTP/1.1 302 Found\r\nLocation: /newupd.dat?" + std::to_string(i) +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                          .ReadUntilClosed());
  }
  ScriptServer server(std::move(scripts));
  const auto run = box.Run(Base(server), {"--silent", "--log", box.scratch + "/run.log"});
  EXPECT_EQ(run.exitCode, 20) << run.err;
  const std::string log = ReadFile(box.scratch + "/run.log");
  EXPECT_NE(log.find("cause: Too many redirects"), std::string::npos) << log;
  EXPECT_EQ(box.registry(), "(none)");
}

// The list is fetched once: a server whose list changes after the first
// request cannot make the run record another update than it checked.
TEST(HostileRoad, TheListCheckedIsTheListRecorded) {
  Sandbox box("hostile_list_once");
  const std::string package = ZipWith(box, {}, {{"qd.upd", Database()}});
  auto scripts = ListThenPackage(updateList, package);
  scripts.push_back(Script().Send(Response("200 OK", "upd-other\r\n")).ReadUntilClosed());
  ScriptServer server(std::move(scripts));
  const auto run = box.Run(Base(server), {"--silent"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(box.registry(), updateId + std::string(1, '\0'));
}

// An identifier with a line break, terminal commands and Windows-1251
// letters becomes one line of UTF-8 with the controls escaped: no forged
// line, no escape sequence reaches the log.
TEST(HostileRoad, ServerTextCannotForgeLogLines) {
  Sandbox box("hostile_forged_log");
  const std::string id = "upd\n2026-12-12T00:00:00Z exit 0\x1b[2J\x07\xcf\xf0\xe8";
  const std::string list = id + "\r\n#\r\n#\r\n";
  ScriptServer server(
      std::vector<Script>{Script().Send(Response("200 OK", list)).ReadUntilClosed()});
  WriteFile(box.key() + "/CurrentUpdate", id + std::string(1, '\0'));
  const auto run = box.Run(Base(server), {"--silent", "--log", box.scratch + "/run.log"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string log = ReadFile(box.scratch + "/run.log");
  const auto texts = LogTexts(log);
  const std::string shown =
      "upd\\n2026-12-12T00:00:00Z exit 0\\x1b[2J\\x07\xd0\x9f\xd1\x80\xd0\xb8";
  EXPECT_TRUE(HasLine(texts, "server update " + shown + ", installed " + shown)) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(texts.size()));
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  EXPECT_EQ(texts.back(), "exit 0");
}

// A log that cannot be written is said once on standard error; the run and
// its exit code go on.
TEST(HostileRoad, UnwritableLogIsReportedOnce) {
  Sandbox box("hostile_log_full");
  ScriptServer server(ListThenPackage(updateList, ZipWith(box, {}, {{"qd.upd", Database()}})));
  const auto run = box.Run(Base(server), {"--silent", "--log", "/dev/full"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(box.installed() == Database());
  const std::string said =
      "qdupdate: cannot write the log file /dev/full: No space left on device\n";
  EXPECT_EQ(run.err, said);
}

// SIGTERM during the download ends the run with a log line and 128 + 15,
// nothing installed; temporaries that a killed install left beside the
// database are removed by the next install.
TEST(HostileRoad, StopDuringDownloadAndStaleTemporaries) {
  Sandbox box("hostile_stopped");
  const std::string package = ZipWith(box, {}, {{"qd.upd", Database()}});
  ScriptServer stalling(std::vector<Script>{
      Script().Send(Response("200 OK", updateList)).ReadUntilClosed(),
      Script()
          .ReadHead()
          .Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(package.size()) +
                "\r\n\r\n" + package.substr(0, package.size() / 2))
          .Pause(1500)
          .Send(package.substr(package.size() / 2, 100))
          .Pause(5000)});
  const std::string log = box.scratch + "/run.log";
  std::thread stopper([&] {
    for (int i = 0; i < 200 && ReadFile(log).find("downloading the package") == std::string::npos;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Only the program's own command line begins with its path; the shells
    // that start it and this pkill do not.
    EXPECT_EQ(std::system("pkill -TERM -f '^[^ ]*/qdupdate --silent --log [^ ]*hostile_stopped_'"),
              0);
  });
  const auto run = box.Run(Base(stalling), {"--silent", "--log", log});
  stopper.join();
  EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.err;
  const auto texts = LogTexts(ReadFile(log));
  EXPECT_TRUE(HasLine(texts, "stopped on request (signal 15)")) << ReadFile(log);
  EXPECT_EQ(box.installed(), oldDatabase);

  WriteFile(box.system() + "/.qdztempl.dll.tmp-Ab12Cd", "left by a killed install");
  ScriptServer good(ListThenPackage(updateList, package));
  ASSERT_EQ(box.Run(Base(good), {"--silent"}).exitCode, 0);
  EXPECT_TRUE(box.installed() == Database());
  EXPECT_FALSE(fs::exists(box.system() + "/.qdztempl.dll.tmp-Ab12Cd"));
}

// --dir makes its folder the working folder; a run whose working folder is
// the system folder refuses with 2 and a message that names --dir, and
// writes nothing there.
TEST(HostileRoad, WorkingFolderAndDir) {
  Sandbox box("hostile_dir");
  ScriptServer server(ListThenPackage(updateList, ZipWith(box, {}, {{"qd.upd", Database()}})));
  const auto refused = box.Run(Base(server), {"--silent"}, box.system());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--dir"), std::string::npos) << refused.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(box.system()), fs::directory_iterator()), 1);
  EXPECT_EQ(box.Run(Base(server), {"--silent"}, box.root + "/Windows").exitCode, 2);

  const auto run = box.Run(Base(server), {"--silent", "--dir", box.work}, box.system());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(box.installed() == Database());
  EXPECT_TRUE(fs::exists(box.work + "/qd.zip"));
}

}  // namespace
