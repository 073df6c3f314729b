// Package transfers that break: the unattended road against scripted
// servers that cut the package off, and what the next attempt (in the same
// run, or in the next run) asks for and keeps. Each row checks the requests
// the server got, the bytes it served, the exit code and the installed
// database.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/silent_road/silent_rows.h"

namespace {

using namespace silentrows;

// How a session answers a request for the package.
enum class Answer {
  CutWithETag,          // 200, strong ETag, the first 60% and a close
  CutWithLastModified,  // 200, Last-Modified only, 60% and a close
  CutWithoutValidator,  // 200 without a validator, 60% and a close
  CutWeakETag,          // 200 with a weak ETag only, 60% and a close
  Rest,                 // 206 from 60% on, with the range's own length
  RestAtWrongByte,      // 206 that starts elsewhere than asked
  Whole,                // 200 with the whole package
  RangeNotSatisfiable,  // 416
};

const char* const eTag = "\"pkg-v1\"";
const char* const lastModified = "Sat, 12 Dec 2026 10:00:00 GMT";

size_t Cut(const std::string& package) {
  return package.size() * 6 / 10;
}

Script Session(Answer answer, const std::string& package) {
  const size_t cut = Cut(package);
  const std::string size = std::to_string(package.size());
  auto cutOff = [&](const std::string& validator) {
    return Script()
        .ReadHead()
        .Send("HTTP/1.1 200 OK\r\nContent-Length: " + size + "\r\n" + validator + "\r\n" +
              package.substr(0, cut))
        .Close();
  };
  switch (answer) {
    case Answer::CutWithETag:
      return cutOff(std::string("ETag: ") + eTag + "\r\n");
    case Answer::CutWithLastModified:
      return cutOff(std::string("Last-Modified: ") + lastModified + "\r\n");
    case Answer::CutWithoutValidator:
      return cutOff("");
    case Answer::CutWeakETag:
      return cutOff("ETag: W/\"weak\"\r\n");
    case Answer::Rest:
    case Answer::RestAtWrongByte: {
      const size_t from = answer == Answer::Rest ? cut : cut - 100;
      return Script()
          .ReadHead()
          .Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
                "-" + std::to_string(package.size() - 1) + "/" + size +
                "\r\nContent-Length: " + std::to_string(package.size() - from) +
                "\r\nConnection: close\r\n\r\n" + package.substr(from))
          .ReadUntilClosed();
    }
    case Answer::Whole:
      return Script().ReadHead().Send(Response("200 OK", package)).ReadUntilClosed();
    case Answer::RangeNotSatisfiable:
      return Script().ReadHead().Send(Response("416 Range Not Satisfiable", "")).ReadUntilClosed();
  }
  return Script();
}

struct TransferCase {
  const char* name;
  // The package sessions of the first run, after the list's.
  std::vector<Answer> first;
  // When set, a second run's package sessions (the part kept by the first).
  std::vector<Answer> second;
  int firstExit;
  // For each package request of the whole test, in order: the Range and
  // If-Range lines it must carry ("" for none).
  std::vector<std::pair<std::string, std::string>> ranges;
  // The bytes served, at most this share of the package.
  double servedShare;
};

void PrintTo(const TransferCase& c, std::ostream* os) {
  *os << c.name;
}

// The value of a header line in a request head, or "".
std::string HeaderValue(const std::string& head, const std::string& name) {
  const size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  const size_t from = at + 4 + name.size();
  return head.substr(from, head.find("\r\n", from) - from);
}

class TransferRoadTest : public ::testing::TestWithParam<TransferCase> {};

TEST_P(TransferRoadTest, Run) {
  const TransferCase& c = GetParam();
  Sandbox box(std::string("transfer_") + c.name);
  const std::string package = ZipWith(box, {"-0"}, {{"qd.upd", Database()}});
  const std::string range = "bytes=" + std::to_string(Cut(package)) + "-";
  std::vector<std::string> heads;
  size_t served = 0;
  auto runWith = [&](const std::vector<Answer>& answers, int wanted) {
    std::vector<Script> sessions = {
        Script().Send(Response("200 OK", updateList)).ReadUntilClosed()};
    for (const Answer a : answers) sessions.push_back(Session(a, package));
    ScriptServer server(sessions);
    const auto run = box.RoadSandbox::Run({.program = interop::QdupdatePath(),
                                           .base = Base(server),
                                           .env = {"QD_RETRY_BASE_MS=20"},
                                           .args = {"--silent", "--log", box.LogFile()}});
    EXPECT_EQ(run.exitCode, wanted) << run.err << ReadFile(box.LogFile());
    for (size_t i = 1; i <= answers.size(); ++i) {
      heads.push_back(server.Received(i));
      const Answer a = answers[i - 1];
      served += a == Answer::Rest                  ? package.size() - Cut(package)
                : a == Answer::RestAtWrongByte     ? package.size() - Cut(package) + 100
                : a == Answer::Whole               ? package.size()
                : a == Answer::RangeNotSatisfiable ? 0
                                                   : Cut(package);
    }
  };
  runWith(c.first, c.firstExit);
  if (c.firstExit != 0) {
    EXPECT_EQ(box.installed(), oldDatabase);
    if (!c.second.empty()) runWith(c.second, 0);
  }
  EXPECT_TRUE(box.installed() == Database()) << "the database was not installed";
  EXPECT_FALSE(fs::exists(box.work + "/qd.zip.part"));
  EXPECT_FALSE(fs::exists(box.work + "/qd.zip.part.validator"));
  ASSERT_EQ(heads.size(), c.ranges.size());
  for (size_t i = 0; i < heads.size(); ++i) {
    const auto& [wantRange, wantIfRange] = c.ranges[i];
    EXPECT_EQ(HeaderValue(heads[i], "Range"), wantRange.empty() ? "" : range)
        << "request " << i << ":\n"
        << heads[i];
    EXPECT_EQ(HeaderValue(heads[i], "If-Range"), wantIfRange) << "request " << i;
  }
  EXPECT_LE(static_cast<double>(served), c.servedShare * package.size());
}

const std::string ranged = "ranged";

INSTANTIATE_TEST_SUITE_P(
    Transfer, TransferRoadTest,
    ::testing::Values(
        // Cut at 60%, continued in the same run with Range and If-Range.
        TransferCase{"resumed_in_the_run",
                     {Answer::CutWithETag, Answer::Rest},
                     {},
                     0,
                     {{"", ""}, {ranged, eTag}},
                     1.05},
        TransferCase{"resumed_by_last_modified",
                     {Answer::CutWithLastModified, Answer::Rest},
                     {},
                     0,
                     {{"", ""}, {ranged, lastModified}},
                     1.05},
        // A server that ignores Range, or whose file changed, sends it whole:
        // that replaces the part.
        TransferCase{"server_ignores_range",
                     {Answer::CutWithETag, Answer::Whole},
                     {},
                     0,
                     {{"", ""}, {ranged, eTag}},
                     1.65},
        // Without a validator, or with a weak one, nothing is continued.
        TransferCase{"no_validator",
                     {Answer::CutWithoutValidator, Answer::Whole},
                     {},
                     0,
                     {{"", ""}, {"", ""}},
                     1.65},
        TransferCase{
            "weak_etag", {Answer::CutWeakETag, Answer::Whole}, {}, 0, {{"", ""}, {"", ""}}, 1.65},
        // A 206 that starts elsewhere cannot be joined: the part is dropped.
        TransferCase{"continued_at_another_byte",
                     {Answer::CutWithETag, Answer::RestAtWrongByte, Answer::Whole},
                     {},
                     0,
                     {{"", ""}, {ranged, eTag}, {"", ""}},
                     2.2},
        // Every attempt of a run cut: exit 20 with the part kept; the next
        // run continues it.
        TransferCase{
            "every_attempt_cut_then_next_run",
            {Answer::CutWithETag, Answer::CutWithETag, Answer::CutWithETag, Answer::CutWithETag},
            {Answer::Rest},
            20,
            {{"", ""}, {ranged, eTag}, {ranged, eTag}, {ranged, eTag}, {ranged, eTag}},
            2.85},
        // A part the server cannot continue: dropped, fetched once whole.
        TransferCase{
            "range_not_satisfiable",
            {Answer::CutWithETag, Answer::CutWithETag, Answer::CutWithETag, Answer::CutWithETag},
            {Answer::RangeNotSatisfiable, Answer::Whole},
            20,
            {{"", ""}, {ranged, eTag}, {ranged, eTag}, {ranged, eTag}, {ranged, eTag}, {"", ""}},
            3.45}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The unattended run with arguments against base (one or several mirrors),
// with short retry waits and the low-speed limit given.
interop::ProgramResult RunSilent(const Sandbox& box, const std::string& base,
                                 std::vector<std::string> args, std::vector<std::string> env = {}) {
  env.push_back("QD_RETRY_BASE_MS=20");
  args.push_back("--log");
  args.push_back(box.LogFile());
  return box.RoadSandbox::Run(
      {.program = interop::QdupdatePath(), .base = base, .env = env, .args = args});
}

std::string GoodPackage(const Sandbox& box) {
  return ZipWith(box, {}, {{"qd.upd", Database()}});
}

// Mirrors are tried in order, each from the start of the road: the first
// refuses connections or answers 404, the second installs; the log names
// the mirror left and why. When every mirror fails nothing changes.
TEST(MirrorRoad, NextMirrorAfterAFailure) {
  struct Row {
    const char* name;
    bool refused;  // else 404
  };
  for (const Row row : {Row{"refused", true}, Row{"not_found", false}}) {
    Sandbox box(std::string("mirror_") + row.name);
    ScriptServer first(std::vector<Script>{
        Script().ReadHead().Send(Response("404 Not Found", "")).ReadUntilClosed()});
    ScriptServer second(ListThenPackage(updateList, GoodPackage(box)));
    const std::string firstBase = row.refused ? "http://127.0.0.1:1" : Base(first);
    const auto run = RunSilent(box, " " + firstBase + " ; " + Base(second) + "/ ", {"--silent"});
    EXPECT_EQ(run.exitCode, 0) << row.name << run.err << ReadFile(box.LogFile());
    EXPECT_TRUE(box.installed() == Database()) << row.name;
    const std::string log = ReadFile(box.LogFile());
    EXPECT_NE(log.find("left the mirror " + firstBase + ": Can't connect to server ("),
              std::string::npos)
        << log;
  }
  Sandbox box("mirror_all_fail");
  ScriptServer notFound(std::vector<Script>{
      Script().ReadHead().Send(Response("404 Not Found", "")).ReadUntilClosed()});
  const auto run = RunSilent(box, "http://127.0.0.1:1;" + Base(notFound), {"--silent"});
  EXPECT_EQ(run.exitCode, 20);
  EXPECT_EQ(box.installed(), oldDatabase);
  EXPECT_EQ(box.registry(), "(none)");
}

// A server that sheds load: 429 with Retry-After 600 ends the run with 60
// and the time; the next run asks nothing (its server would refuse) and
// ends the same; --force asks and installs, which forgets the wait.
TEST(ServerWait, RetryAfterIsRemembered) {
  Sandbox box("retry_after");
  ScriptServer busy(std::vector<Script>{
      Script()
          .ReadHead()
          .Send("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 600\r\nContent-Length: 0\r\n"
                "Connection: close\r\n\r\n")
          .ReadUntilClosed()});
  EXPECT_EQ(RunSilent(box, Base(busy), {"--silent"}).exitCode, 60);
  const auto texts = LogTexts(ReadFile(box.LogFile()));
  ASSERT_GE(texts.size(), 2u);
  const std::string line = texts[texts.size() - 2];
  ASSERT_EQ(line.rfind("the update server asked to wait until ", 0), 0u) << line;
  EXPECT_TRUE(fs::exists(box.work + "/qdupdate.wait"));

  EXPECT_EQ(RunSilent(box, "http://127.0.0.1:1", {"--silent"}).exitCode, 60);
  EXPECT_EQ(RunSilent(box, "http://127.0.0.1:1", {"--check"}).exitCode, 60);
  EXPECT_EQ(LogTexts(ReadFile(box.LogFile())).end()[-2], line);

  ScriptServer good(ListThenPackage(updateList, GoodPackage(box)));
  EXPECT_EQ(RunSilent(box, Base(good), {"--silent", "--force"}).exitCode, 0);
  EXPECT_TRUE(box.installed() == Database());
  EXPECT_FALSE(fs::exists(box.work + "/qdupdate.wait"));
}

// The wait's length: an HTTP date a few seconds ahead, after which a run
// installs; and a delay of 10^9 seconds, which counts as a day.
TEST(ServerWait, DateAndLongestWait) {
  Sandbox box("retry_date");
  const auto soon = std::chrono::system_clock::now() + std::chrono::seconds(3);
  const std::time_t t = std::chrono::system_clock::to_time_t(soon);
  char date[64];
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&t));
  ScriptServer busy(std::vector<Script>{
      Script()
          .ReadHead()
          .Send(std::string("HTTP/1.1 503 Service Unavailable\r\nRetry-After: ") + date +
                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
          .ReadUntilClosed()});
  EXPECT_EQ(RunSilent(box, Base(busy), {"--check"}).exitCode, 60);
  EXPECT_EQ(RunSilent(box, "http://127.0.0.1:1", {"--check"}).exitCode, 60);
  std::this_thread::sleep_until(soon + std::chrono::seconds(1));
  ScriptServer good(ListThenPackage(updateList, GoodPackage(box)));
  EXPECT_EQ(RunSilent(box, Base(good), {"--silent"}).exitCode, 0);
  EXPECT_TRUE(box.installed() == Database());

  Sandbox far("retry_far");
  ScriptServer longest(
      std::vector<Script>{Script()
                              .ReadHead()
                              .Send("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 1000000000\r\n"
                                    "Content-Length: 0\r\nConnection: close\r\n\r\n")
                              .ReadUntilClosed()});
  const int64_t before = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  EXPECT_EQ(RunSilent(far, Base(longest), {"--silent"}).exitCode, 60);
  const int64_t until = std::stoll(ReadFile(far.work + "/qdupdate.wait"));
  EXPECT_GE(until, before + 86400);
  EXPECT_LE(until, before + 86400 + 60);
}

// A server that trickles a byte every 300 ms never reaches the stall limit;
// the low-speed limit (here 1024 bytes in 1 s) ends each attempt, and the run
// ends with 20 within a few windows.
TEST(LowSpeed, TrickleEndsTheRun) {
  Sandbox box("trickle");
  const std::string package = GoodPackage(box);
  std::vector<Script> sessions = {Script().Send(Response("200 OK", updateList)).ReadUntilClosed()};
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<std::string> bytes;
    for (int i = 0; i < 40; ++i) bytes.push_back(package.substr(i, 1));
    sessions.push_back(Script()
                           .ReadHead()
                           .Send("HTTP/1.1 200 OK\r\nETag: \"t\"\r\nContent-Length: " +
                                 std::to_string(package.size()) + "\r\n\r\n")
                           .SendPieces(bytes, 300));
  }
  ScriptServer trickle(sessions);
  const auto start = std::chrono::steady_clock::now();
  const auto run =
      RunSilent(box, Base(trickle), {"--silent"}, {"QD_LOW_SPEED_BYTES=1024", "QD_LOW_SPEED_S=1"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.exitCode, 20) << ReadFile(box.LogFile());
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_NE(ReadFile(box.LogFile()).find("fewer than 1024 bytes in 1 s"), std::string::npos)
      << ReadFile(box.LogFile());
}

// The update list is read with a bound of 1 MiB; a longer one is a failed
// download.
TEST(ListBound, LongerListIsAFailedDownload) {
  Sandbox box("long_list");
  ScriptServer server(std::vector<Script>{
      Script()
          .Send(Response("200 OK", updateList + std::string((1 << 20) + 1, 'x')))
          .ReadUntilClosed()});
  EXPECT_EQ(RunSilent(box, Base(server), {"--silent"}).exitCode, 20);
  EXPECT_EQ(box.registry(), "(none)");
}

// --random-delay waits up to its seconds before the first request and says
// how long; a value outside 0 to 86400 is a bad command line.
TEST(RandomDelay, WaitsAndIsBounded) {
  Sandbox box("random_delay");
  ScriptServer good(ListThenPackage(updateList, GoodPackage(box)));
  EXPECT_EQ(RunSilent(box, Base(good), {"--silent", "--random-delay", "1"}).exitCode, 0);
  const std::string log = ReadFile(box.LogFile());
  EXPECT_TRUE(log.find("waiting 0 s before the first request") != std::string::npos ||
              log.find("waiting 1 s before the first request") != std::string::npos)
      << log;
  for (const char* bad : {"86401", "-1", "x", ""}) {
    EXPECT_EQ(RunSilent(box, Base(good), {"--check", "--random-delay", bad}).exitCode, 2) << bad;
  }
}

}  // namespace

namespace {

// A run killed with SIGKILL during its download leaves the part and its
// validator; the next run continues the part from where it stopped.
TEST(KilledRun, NextRunContinuesThePart) {
  Sandbox box("killed_resume");
  const std::string package = ZipWith(box, {"-0"}, {{"qd.upd", Database()}});
  const size_t cut = Cut(package);
  ScriptServer stalling(std::vector<Script>{
      Script().Send(Response("200 OK", updateList)).ReadUntilClosed(),
      Script()
          .ReadHead()
          .Send("HTTP/1.1 200 OK\r\nETag: \"pkg-v1\"\r\nContent-Length: " +
                std::to_string(package.size()) + "\r\n\r\n" + package.substr(0, cut))
          .Pause(20000)});
  std::string command = "cd '" + box.work + "' && exec env";
  for (const auto& word : box.EnvWords({.program = interop::QdupdatePath(),
                          .base = Base(stalling),
                          .readTimeoutMs = 30000,
                          .args = {"--silent"}}))
    command += " '" + word + "'";
  command = "(" + command + ") >/dev/null 2>&1 & echo $! > '" + box.scratch + "/pid'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The client writes the body in whole receive pieces, so the part ends at
  // the last piece that arrived whole before the server stalled.
  const std::string part = box.work + "/qd.zip.part";
  const size_t piece = 32768;
  for (int i = 0; i < 400 && !(fs::exists(part) && fs::file_size(part) + piece > cut); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(part) && fs::file_size(part) + piece > cut);
  ASSERT_EQ(std::system(("kill -9 " + ReadFile(box.scratch + "/pid")).c_str()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(box.installed(), oldDatabase);
  const size_t kept = fs::file_size(part);

  ScriptServer rest(std::vector<Script>{
      Script().Send(Response("200 OK", updateList)).ReadUntilClosed(),
      Script()
          .ReadHead()
          .Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(kept) +
                "-" + std::to_string(package.size() - 1) + "/" + std::to_string(package.size()) +
                "\r\nContent-Length: " + std::to_string(package.size() - kept) +
                "\r\nConnection: close\r\n\r\n" + package.substr(kept))
          .ReadUntilClosed()});
  const auto run = RunSilent(box, Base(rest), {"--silent"});
  EXPECT_EQ(run.exitCode, 0) << ReadFile(box.LogFile());
  EXPECT_TRUE(box.installed() == Database());
  EXPECT_EQ(HeaderValue(rest.Received(1), "Range"), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(HeaderValue(rest.Received(1), "If-Range"), "\"pkg-v1\"");
}

}  // namespace
