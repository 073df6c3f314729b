#include "tests/support/road_sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/road_fixture.h"
#include "tests/support/script_server.h"

namespace interop {

namespace fs = std::filesystem;

const std::string oldDatabase = "the database installed before\n";

std::string QdupdatePath() {
  return std::string(std::getenv("QD_TEST_BINARY_DIR")) + "/app/qdupdate";
}

std::string SignedQdupdatePath() {
  return QD_SIGNED_PROGRAM;
}

RoadSandbox::RoadSandbox(const std::string& name) {
  scratch = ScratchDir(name);
  root = scratch + "/root";
  work = root + "/work";
  const std::string source = std::getenv("QD_TEST_SOURCE_DIR");
  const int made_root =
      std::system(("bash '" + source + "/scripts/make_sample_root.sh' '" + root + "'").c_str());
  EXPECT_EQ(made_root, 0) << "make_sample_root.sh failed for " << root;
  fs::create_directories(work);
  WriteFile(DatabaseFile(), oldDatabase);
  made = made_root == 0 && fs::exists(Key());
}

// The servers stop in their destructors, the scripted ones first.
RoadSandbox::~RoadSandbox() = default;

void RoadSandbox::WriteProxyDef(const std::string& text) const {
  WriteFile(root + "/proxy.def", text);
}

RealServer* RoadSandbox::StartNginx(bool https) {
  auto server = StartRoadServer(scratch, https);
  EXPECT_TRUE(server && server->Port() != 0) << "nginx did not start in " << scratch;
  if (!server || server->Port() == 0) return nullptr;
  servers.push_back(std::move(server));
  return servers.back().get();
}

RealServer* RoadSandbox::StartSquid() {
  auto squid = std::make_unique<RealServer>("squid", scratch + "/squid",
                                            std::vector<std::string>{"updater", "pa:ss word"});
  EXPECT_NE(squid->Port(), 0) << "squid did not start in " << scratch;
  if (squid->Port() == 0) return nullptr;
  servers.push_back(std::move(squid));
  return servers.back().get();
}

std::string RoadSandbox::ProxyDefFor(const RealServer& squid) {
  return "1\r\n1\r\n127.0.0.1\r\n" + std::to_string(squid.Port()) + "\r\n$" + Scramble("updater") +
         "\r\n$" + Scramble("pa:ss word") + "\r\n";
}

std::string RoadSandbox::Serve(const std::vector<testsupport::Script>& sessions) {
  scripted.push_back(std::make_unique<testsupport::ScriptServer>(sessions));
  return "http://127.0.0.1:" + std::to_string(scripted.back()->Port());
}

void RoadSandbox::Publish(const RealServer& nginx, const std::string& prefix,
                          const UpdateFiles& files) {
  const std::string www = nginx.Www() + prefix;
  if (files.package) WriteFile(www + "/qd.zip", *files.package);
  if (files.list) WriteFile(www + "/newupd.dat", *files.list);
  if (files.manifest) WriteFile(www + "/qd.manifest", *files.manifest);
  if (files.signature) WriteFile(www + "/qd.manifest.sig", *files.signature);
}

std::vector<std::string> RoadSandbox::EnvWords(const ProgramRun& run) const {
  std::vector<std::string> words = {
      "-u",
      "DISPLAY",
      "QD_ROOT=" + root,
      "QD_UPDATE_URL=" + run.base,
      "QD_READ_TIMEOUT_MS=" + std::to_string(run.readTimeoutMs),
      "SSL_CERT_FILE=" + (run.trustTestCa ? scratch + "/certs/ca.pem" : scratch + "/none")};
  words.insert(words.end(), run.env.begin(), run.env.end());
  words.push_back(run.program);
  words.insert(words.end(), run.args.begin(), run.args.end());
  return words;
}

ProgramResult RoadSandbox::Run(const ProgramRun& run) const {
  const auto words = EnvWords(run);
  if (!run.measured) {
    const auto done = RunProgram("env", words, scratch, run.cwd.empty() ? work : run.cwd);
    return {done.exitCode, done.out, done.err, 0};
  }
  // GNU time measures the program itself; a child of the test process would
  // count the test's memory too.
  std::vector<std::string> args = {"-f", "%M", "-o", scratch + "/peak", "env"};
  args.insert(args.end(), words.begin(), words.end());
  fs::remove(scratch + "/peak");
  const auto done = RunProgram("/usr/bin/time", args, scratch, run.cwd.empty() ? work : run.cwd);
  ProgramResult result{done.exitCode, done.out, done.err, 0};
  // The figure is the file's last line; a failed program's status line
  // comes before it.
  std::string peak = ReadFile(scratch + "/peak");
  while (!peak.empty() && peak.back() == '\n') peak.pop_back();
  peak = peak.substr(peak.rfind('\n') == std::string::npos ? 0 : peak.rfind('\n') + 1);
  if (!peak.empty() && peak.find_first_not_of("0123456789") == std::string::npos)
    result.peakKiB = std::stol(peak);
  return result;
}

std::string RoadSandbox::AccessLog(const RealServer& server, const std::string& needle,
                                   size_t count) {
  return LogWith(server.Dir() + "/access.log", needle, count);
}

size_t RoadSandbox::SystemFiles() const {
  size_t files = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(System(), ec)) files += e.is_regular_file();
  return files;
}

}  // namespace interop
