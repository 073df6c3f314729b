// The updater's whole road, one row a case: a fresh sandbox root with the
// working directory inside it and proxy.def in its parent, an update server
// (nginx, squid in front of it, or a scripted server for stalls and cuts),
// the program on the headless back-end, and then its records, the files in
// the working directory and the system folder, and the registry value.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/real_server.h"
#include "tests/support/road_fixture.h"
#include "tests/support/road_sandbox.h"
#include "tests/support/script_server.h"

namespace {

namespace fs = std::filesystem;
using interop::CountLines;
using interop::oldDatabase;
using interop::RandomBytes;
using interop::ReadFile;
using interop::RealServer;
using interop::Response;
using interop::RoadSandbox;
using interop::Scramble;
using interop::WriteFile;
using interop::ZipOf;
using testsupport::Script;

const std::string updateList = "upd-2026-12-10\r\n#\r\n#\r\nusual#10.12.2026#fresh data\r\n";
const std::string updateId = "upd-2026-12-10";
const std::string cantConnect = "box plain \"qdupdate\" \"Can't connect to server\" -> ok";
const std::string installed =
    "box plain \"qdupdate\" \"Database update has been successfully completed\" -> ok";
const std::string cantCopy =
    "box plain \"qdupdate\" \"Can't continue with update. Please close all @Quorvane modules "
    "before.\" -> ok";
const std::string copyFormShown = "form CopyForm shown";
const std::string damaged =
    "box error \"qdupdate\" \"Archive is damaged. Open failed - Native error: 00048.\" -> ok";
// The key's section name is empty, so the message ends in a blank.
const std::string noKey = "box error \"qdupdate\" \"Failed to create key \" -> ok";

// The database file inside the package.
std::string Database(size_t size) {
  return RandomBytes(size, 43);
}

std::string IntToHex(size_t value) {
  std::ostringstream out;
  out << std::hex << value;
  return out.str();
}

// The gauge values the program printed, in order.
std::vector<int> GaugeValues(const std::string& output) {
  std::vector<int> values;
  std::istringstream in(output);
  const std::string prefix = "gauge UpdateForm.ProgressBar ";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) values.push_back(std::stoi(line.substr(prefix.size())));
  return values;
}

enum class Server {
  Nginx,
  Squid,
  Refused,
  UnknownHost,
  FullQueue,
  Stall,
  CutShort,
  BrokenChunk,
  BadLength,
  ListFailsOnce
};
enum class Package { Good, NotZip, WithoutDatabase, None };
enum class Result { NewDatabase, OldDatabase, NoDatabase };

// One row: the server and the package it offers, the program's script, and
// what the run must leave behind. Fields left out keep the defaults below.
struct RoadCase {
  const char* name;
  Server server;
  Package package;
  // The size of qd.upd for a good package, of the whole body otherwise.
  size_t size;
  // The path in front of /qd.zip on the server.
  std::string prefix;
  // proxy.def, or empty for none; {SQUID} stands for the squid's port.
  std::string proxyDef;
  std::string script;
  // Records expected in this order, and texts that must not occur.
  std::vector<std::string> records;
  std::vector<std::string> absent;
  Result result;
  // The registry value's bytes, or none when no value may exist.
  std::optional<std::string> registry;
  bool unpacked = false;
  // The last of the rising gauge values, or none when the run may show no
  // gauge value at all; a run whose progress depends on timing leaves the
  // gauge unchecked.
  std::optional<int> lastGauge;
  bool gaugeUnchecked = false;
  // Requests for the package that reached nginx, when they are counted.
  std::optional<int> packageRequests;
  bool removeKey = false;
  bool removeSystemFolder = false;
  // nginx (and squid's origin) answers over TLS with a certificate of the
  // test CA; the program trusts that CA unless untrusted is set.
  bool https = false;
  bool untrusted = false;
};

void PrintTo(const RoadCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string registryValue = updateId + std::string(1, '\0');
const std::string successScript = "click UpdateForm.Button2; click CopyForm.Button2; answer ok";

class UpdateRoadTest : public ::testing::TestWithParam<RoadCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(road.Made()); }

  std::string packageBytes() const {
    const RoadCase& c = GetParam();
    switch (c.package) {
      case Package::Good:
        return ZipOf({{"qd.upd", Database(c.size)}, {"notes.txt", "read me\r\n"}}, road.Scratch());
      case Package::WithoutDatabase:
        return ZipOf({{"notes.txt", "read me\r\n"}}, road.Scratch());
      case Package::NotZip:
        return RandomBytes(c.size, 7);
      case Package::None:
        break;
    }
    return "";
  }

  // Starts the row's server with the package on it and writes its
  // proxy.def; the base URL, or empty when a server did not start.
  std::string serve(const std::string& package) {
    const RoadCase& c = GetParam();
    std::string proxyDef = c.proxyDef;
    std::string base;
    switch (c.server) {
      case Server::Nginx:
      case Server::Squid:
        nginx = road.StartNginx(c.https);
        if (!nginx) return "";
        RoadSandbox::Publish(
            *nginx, c.prefix,
            {.package = c.package != Package::None ? std::optional(package) : std::nullopt,
             .list = updateList});
        base = c.https ? nginx->HttpsUrl(c.prefix) : nginx->Url(c.prefix);
        if (c.server == Server::Squid) {
          squid = road.StartSquid();
          if (!squid) return "";
          const auto at = proxyDef.find("{SQUID}");
          proxyDef.replace(at, 7, std::to_string(squid->Port()));
        }
        break;
      case Server::Refused:
        // Nothing listens on port 1 of the loopback address.
        base = "http://127.0.0.1:1";
        break;
      case Server::UnknownHost:
        base = "http://no-such-host.invalid";
        break;
      case Server::FullQueue:
        // Connects to this listener get no answer, like a server behind a
        // firewall that drops packets; the connect limit ends the wait.
        fullQueue = std::make_unique<testsupport::FullListener>();
        base = "http://127.0.0.1:" + std::to_string(fullQueue->Port());
        break;
      case Server::BrokenChunk:
      case Server::BadLength: {
        // A tenth of the package arrives as one chunk, followed by a line
        // that is no chunk size; or the whole package under a length that
        // does not fit the field.
        const std::string head =
            c.server == Server::BrokenChunk
                ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      IntToHex(package.size() / 10) + "\r\n" +
                      package.substr(0, package.size() / 10) + "\r\nnot a size\r\n" +
                      package.substr(package.size() / 10)
                : "HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\n\r\n" + package;
        base = road.Serve({Script().Send(head).ReadUntilClosed()});
        break;
      }
      case Server::Stall:
      case Server::CutShort: {
        // The head promises the whole package; a tenth of it arrives, then
        // the server stops sending, or closes.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(package.size()) +
                           "\r\n\r\n" + package.substr(0, package.size() / 10);
        Script s;
        s.ReadHead().Send(head);
        if (c.server == Server::Stall)
          s.Pause(3000);
        else
          s.Close();
        base = road.Serve({s});
        break;
      }
      case Server::ListFailsOnce:
        base =
            road.Serve({Script().Send(Response("200 OK", package, true)).ReadUntilClosed(),
                        Script().Send(Response("404 Not Found", "no list", true)).ReadUntilClosed(),
                        Script().Send(Response("200 OK", package, true)).ReadUntilClosed(),
                        Script().Send(Response("200 OK", updateList, true)).ReadUntilClosed()});
        break;
    }
    if (!proxyDef.empty()) road.WriteProxyDef(proxyDef);
    return base;
  }

  // The records in order, the texts that must not occur, and the gauge.
  void checkRecords(const std::string& out) const {
    const RoadCase& c = GetParam();
    size_t at = 0;
    for (const auto& record : c.records) {
      const size_t found = out.find(record, at);
      EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << record << "\n" << out;
      if (found != std::string::npos) at = found + record.size();
    }
    EXPECT_NE(out.find("exit 0\n"), std::string::npos) << out;
    for (const auto& text : c.absent)
      EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;

    const auto gauges = GaugeValues(out);
    if (!c.gaugeUnchecked && !c.lastGauge) {
      EXPECT_TRUE(gauges.empty()) << out;
    } else if (!c.gaugeUnchecked) {
      ASSERT_FALSE(gauges.empty()) << out;
      EXPECT_EQ(gauges.back(), *c.lastGauge) << out;
      for (size_t i = 1; i < gauges.size(); ++i) EXPECT_GT(gauges[i], gauges[i - 1]) << out;
    }
  }

  // The unpacked database, the installed one, and the registry value.
  void checkFiles() const {
    const RoadCase& c = GetParam();
    const std::string unpacked = road.Work() + "/qd.upd";
    EXPECT_EQ(fs::exists(unpacked), c.unpacked);
    if (c.unpacked && c.package == Package::Good) {
      EXPECT_TRUE(ReadFile(unpacked) == Database(c.size));
    }
    switch (c.result) {
      case Result::NewDatabase:
        EXPECT_TRUE(ReadFile(road.DatabaseFile()) == Database(c.size))
            << "installed database differs";
        break;
      case Result::OldDatabase:
        EXPECT_EQ(ReadFile(road.DatabaseFile()), oldDatabase);
        break;
      case Result::NoDatabase:
        EXPECT_FALSE(fs::exists(road.DatabaseFile()));
        break;
    }
    // The copy leaves no temporary file beside the database.
    if (fs::exists(road.System())) {
      EXPECT_EQ(road.SystemFiles(), c.result == Result::NoDatabase ? 0u : 1u);
    }
    if (c.registry) {
      EXPECT_EQ(ReadFile(road.Value("CurrentUpdate")), *c.registry);
    } else {
      EXPECT_FALSE(fs::exists(road.Value("CurrentUpdate")));
    }
  }

  // The requests that reached nginx, and what squid saw of them.
  void checkServerLogs(const std::string& base) const {
    const RoadCase& c = GetParam();
    if (nginx && c.packageRequests) {
      const std::string line = "/qd.zip HTTP/1.1\"";
      const auto count = static_cast<size_t>(*c.packageRequests);
      const auto log = RoadSandbox::AccessLog(*nginx, line, count);
      EXPECT_EQ(CountLines(log, line), count) << log;
    }
    // Without a key built in, no manifest is ever asked for.
    if (nginx) {
      const auto log = ReadFile(nginx->Dir() + "/access.log");
      EXPECT_EQ(CountLines(log, "qd.manifest"), 0u) << log;
    }
    if (squid) {
      // Over https squid sees the tunnel's CONNECT with the user, and
      // nothing of the requests inside it.
      const std::string line =
          c.https ? "CONNECT 127.0.0.1:" + std::to_string(nginx->Port()) + " updater "
                  : "GET " + base + "/qd.zip updater ";
      const auto log = RoadSandbox::AccessLog(*squid, line);
      EXPECT_GE(CountLines(log, line), 1u) << log;
      // A tunnel shows in squid's log as its CONNECT alone: nothing of what
      // travels inside it, not even the package's name.
      if (c.https) {
        EXPECT_EQ(CountLines(log, "qd.zip"), 0u) << log;
      } else {
        EXPECT_EQ(CountLines(log, line), 1u) << log;
      }
    }
  }

  RoadSandbox road{std::string("road_") + GetParam().name};
  RealServer* nginx = nullptr;
  RealServer* squid = nullptr;
  std::unique_ptr<testsupport::FullListener> fullQueue;
};

TEST_P(UpdateRoadTest, Road) {
  const RoadCase& c = GetParam();
  const std::string base = serve(packageBytes());
  ASSERT_FALSE(base.empty());
  if (c.removeKey) fs::remove_all(road.Key());
  if (c.removeSystemFolder) fs::remove_all(road.System());

  const auto run = road.Run(
      {.program = interop::QdupdatePath(),
       .base = base,
       .readTimeoutMs = 300,
       .trustTestCa = c.https && !c.untrusted,
       // The connect limit is the built-in one but where no connect is ever
       // answered: there one second shows that the limit ends the wait.
       .env = {"QD_CONNECT_TIMEOUT_MS=" + std::string(c.server == Server::FullQueue ? "1000" : ""),
               "QD_UI=headless", "QD_UI_SCRIPT=" + c.script}});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  checkRecords(run.out);
  checkFiles();
  checkServerLogs(base);
}

const std::string squidProxyDef = "1\r\n1\r\n127.0.0.1\r\n{SQUID}\r\n$" + Scramble("updater") +
                                  "\r\n$" + Scramble("pa:ss word") + "\r\n";
const std::string failureScript = "click UpdateForm.Button2; answer ok";

INSTANTIATE_TEST_SUITE_P(
    Rows, UpdateRoadTest,
    ::testing::Values(
        RoadCase{
            .name = "success",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 215000,
            .script = successScript,
            .records = {"gauge UpdateForm.ProgressBar 50\n", copyFormShown, installed,
                        "form CopyForm closed", "form UpdateForm closed"},
            .absent = {cantConnect},
            .result = Result::NewDatabase,
            .registry = registryValue,
            .unpacked = true,
            .lastGauge = 50,
            .packageRequests = 1,
        },
        RoadCase{
            .name = "success_with_prefix_and_slash",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 430000,
            .prefix = "/pkg/v2",
            .script = successScript,
            .records = {copyFormShown, installed},
            .absent = {cantConnect},
            .result = Result::NewDatabase,
            .registry = registryValue,
            .unpacked = true,
            .lastGauge = 100,
            .packageRequests = 1,
        },
        RoadCase{
            .name = "through_squid_with_scrambled_credentials",
            .server = Server::Squid,
            .package = Package::Good,
            .size = 4300,
            .proxyDef = squidProxyDef,
            .script = successScript,
            .records = {copyFormShown, installed},
            .absent = {cantConnect},
            .result = Result::NewDatabase,
            .registry = registryValue,
            .unpacked = true,
            .lastGauge = 1,
            .packageRequests = 1,
        },
        RoadCase{
            .name = "success_over_https",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 215000,
            .prefix = "/pkg",
            .script = successScript,
            .records = {"gauge UpdateForm.ProgressBar 50\n", copyFormShown, installed},
            .absent = {cantConnect},
            .result = Result::NewDatabase,
            .registry = registryValue,
            .unpacked = true,
            .lastGauge = 50,
            .packageRequests = 1,
            .https = true,
        },
        RoadCase{
            .name = "through_squid_over_https_with_scrambled_credentials",
            .server = Server::Squid,
            .package = Package::Good,
            .size = 4300,
            .proxyDef = squidProxyDef,
            .script = successScript,
            .records = {copyFormShown, installed},
            .absent = {cantConnect},
            .result = Result::NewDatabase,
            .registry = registryValue,
            .unpacked = true,
            .lastGauge = 1,
            .packageRequests = 1,
            .https = true,
        },
        // A chain the program does not trust fails like any connection,
        // before a byte of the package arrives.
        RoadCase{
            .name = "https_untrusted_certificate",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 4300,
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
            .packageRequests = 0,
            .https = true,
            .untrusted = true,
        },
        // The gauge counts the body against 430000 bytes, whatever it holds.
        RoadCase{
            .name = "gauge_below_one_step",
            .server = Server::Nginx,
            .package = Package::NotZip,
            .size = 4299,
            .script = failureScript,
            .records = {damaged},
            .absent = {copyFormShown, cantConnect},
            .result = Result::OldDatabase,
        },
        RoadCase{
            .name = "gauge_past_the_expected_size",
            .server = Server::Nginx,
            .package = Package::NotZip,
            .size = 500000,
            .script = failureScript,
            .records = {"gauge UpdateForm.ProgressBar 100\n", damaged},
            .absent = {copyFormShown, cantConnect},
            .result = Result::OldDatabase,
            .lastGauge = 100,
        },
        RoadCase{
            .name = "not_found",
            .server = Server::Nginx,
            .package = Package::None,
            .size = 0,
            .script = failureScript,
            .records = {cantConnect, "form UpdateForm closed"},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
        },
        RoadCase{
            .name = "refused",
            .server = Server::Refused,
            .package = Package::None,
            .size = 0,
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
        },
        RoadCase{
            .name = "unknown_host",
            .server = Server::UnknownHost,
            .package = Package::None,
            .size = 0,
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
        },
        RoadCase{
            .name = "connect_gets_no_answer",
            .server = Server::FullQueue,
            .package = Package::None,
            .size = 0,
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
        },
        RoadCase{
            .name = "broken_chunk_size_line",
            .server = Server::BrokenChunk,
            .package = Package::Good,
            .size = 215000,
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
            .lastGauge = 5,
        },
        RoadCase{
            .name = "length_past_the_field",
            .server = Server::BadLength,
            .package = Package::Good,
            .size = 215000,
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
        },
        RoadCase{
            .name = "bad_port_line_sends_nothing",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 215000,
            .proxyDef = "1\r\n0\r\n127.0.0.1\r\n31 28\r\n\r\n\r\n",
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
            .packageRequests = 0,
        },
        RoadCase{
            .name = "stalled_server",
            .server = Server::Stall,
            .package = Package::Good,
            .size = 215000,
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
            .lastGauge = 5,
        },
        RoadCase{
            .name = "body_cut_short",
            .server = Server::CutShort,
            .package = Package::Good,
            .size = 215000,
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown},
            .result = Result::OldDatabase,
            .lastGauge = 5,
        },
        // The second attempt shows no progress: the gauge stays where the
        // first one left it.
        RoadCase{
            .name = "list_fails_then_succeeds",
            .server = Server::ListFailsOnce,
            .package = Package::Good,
            .size = 215000,
            .script = "click UpdateForm.Button2; answer ok; " + successScript,
            .records = {"gauge UpdateForm.ProgressBar 50\n", cantConnect, copyFormShown, installed},
            .absent = {},
            .result = Result::NewDatabase,
            .registry = registryValue,
            .unpacked = true,
            .lastGauge = 50,
        },
        // A package request that reaches the redirect maximum has failed:
        // no empty package is written and nothing is unpacked.
        RoadCase{
            .name = "redirect_loop",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 215000,
            .prefix = "/loop",
            .script = failureScript,
            .records = {cantConnect},
            .absent = {copyFormShown, damaged},
            .result = Result::OldDatabase,
            .packageRequests = 15,
        },
        RoadCase{
            .name = "package_not_a_zip",
            .server = Server::Nginx,
            .package = Package::NotZip,
            .size = 215000,
            .script = failureScript,
            .records = {damaged, "form UpdateForm closed"},
            .absent = {copyFormShown, cantConnect},
            .result = Result::OldDatabase,
            .lastGauge = 50,
        },
        RoadCase{
            .name = "package_without_database",
            .server = Server::Nginx,
            .package = Package::WithoutDatabase,
            .size = 0,
            .script = successScript,
            .records = {copyFormShown, cantCopy},
            .absent = {installed},
            .result = Result::OldDatabase,
        },
        RoadCase{
            .name = "key_missing",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 215000,
            .script = successScript,
            .records = {copyFormShown, noKey},
            .absent = {installed},
            .result = Result::NewDatabase,
            .unpacked = true,
            .lastGauge = 50,
            .removeKey = true,
        },
        RoadCase{
            .name = "system_folder_missing",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 215000,
            .script = successScript,
            .records = {copyFormShown, cantCopy},
            .absent = {installed},
            .result = Result::NoDatabase,
            .unpacked = true,
            .lastGauge = 50,
            .removeSystemFolder = true,
        },
        RoadCase{
            .name = "cancel_on_the_install_dialog",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 215000,
            .script = "click UpdateForm.Button2; click CopyForm.Button1",
            .records = {copyFormShown, "form CopyForm closed", "form UpdateForm closed"},
            .absent = {installed, "box"},
            .result = Result::OldDatabase,
            .unpacked = true,
            .lastGauge = 50,
        },
        // A click on "Обновить" during the download is ignored: one request.
        RoadCase{
            .name = "second_click_ignored",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 430000,
            .script = "click UpdateForm.Button2; pending click UpdateForm.Button2; " +
                      successScript,
            .records = {copyFormShown, installed},
            .absent = {cantConnect},
            .result = Result::NewDatabase,
            .registry = registryValue,
            .unpacked = true,
            .lastGauge = 100,
            .packageRequests = 1,
        },
        // Closing the dialog during the download stops it at the next
        // progress event, quietly: nothing is written, unpacked or installed.
        RoadCase{
            .name = "closed_during_download",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 430000,
            .script = "click UpdateForm.Button2; pending close UpdateForm",
            .records = {"form UpdateForm closed\nexit 0"},
            .absent = {copyFormShown, "box"},
            .result = Result::OldDatabase,
            .gaugeUnchecked = true,
            .packageRequests = 1,
        },
        RoadCase{
            .name = "cancelled_during_download",
            .server = Server::Nginx,
            .package = Package::Good,
            .size = 430000,
            .script = "click UpdateForm.Button2; pending click UpdateForm.Button1",
            .records = {"form UpdateForm closed\nexit 0"},
            .absent = {copyFormShown, "box"},
            .result = Result::OldDatabase,
            .gaugeUnchecked = true,
            .packageRequests = 1,
        }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
