// Package transfers that break: the unattended road against scripted
// servers that cut the package off, and what the next attempt (in the same
// run, or in the next run) asks for and keeps. Each row checks the requests
// the server got, the bytes it served, the exit code and the installed
// database.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
