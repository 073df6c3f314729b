#pragma once
// Pieces of the unattended road's tables that run the program against
// scripted servers: a sandbox with the program run in it, packages made by
// Info-ZIP's zip, scripts that serve a list and a package, and the log's
// texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/real_server.h"
#include "tests/support/road_fixture.h"
#include "tests/support/road_sandbox.h"
#include "tests/support/script_server.h"

namespace silentrows {

namespace fs = std::filesystem;
using interop::oldDatabase;
using interop::RandomBytes;
using interop::ReadFile;
using interop::Response;
using interop::WriteFile;
using testsupport::Script;
using testsupport::ScriptServer;

inline const std::string updateId = "upd-2026-12-12";
inline const std::string updateList = updateId + "\r\n#\r\n#\r\nusual#12.12.2026#fresh data\r\n";

inline std::string Database() {
  return RandomBytes(150000, 45);
}

// A sandbox for one row, with the program run in it.
struct Sandbox : interop::RoadSandbox {
  explicit Sandbox(const std::string& name) : RoadSandbox(name) {
    EXPECT_TRUE(Made());
    scratch = Scratch();
    root = Root();
    work = Work();
  }
  std::string system() const { return System(); }
  std::string key() const { return Key(); }
  std::string installed() const { return ReadFile(DatabaseFile()); }
  std::string registry() const {
    return fs::exists(Value("CurrentUpdate")) ? ReadFile(Value("CurrentUpdate")) : "(none)";
  }
  // The program (or the given copy of it) run in cwd with the arguments.
  interop::ProgramResult Run(const std::string& base, const std::vector<std::string>& args,
                             const std::string& cwd = "", const std::string& program = "") const {
    return RoadSandbox::Run({.program = program.empty() ? interop::QdupdatePath() : program,
                             .base = base,
                             .args = args,
                             .cwd = cwd});
  }
  std::string scratch, root, work;
};

// A package made by a tool run in a folder holding the files: Info-ZIP's
// zip with the given options, or Python's zipfile for entries that zip never
// writes.
inline std::string ZipWith(const Sandbox& box, const std::vector<std::string>& options,
                           const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string dir = box.scratch + "/zip_src";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> args = {"-q", "-X"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("../package.zip");
  for (const auto& [name, bytes] : files) {
    WriteFile(dir + "/" + name, bytes);
    args.push_back(name);
  }
  fs::remove(box.scratch + "/package.zip");
  const auto run = interop::RunProgram("zip", args, box.scratch, dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return ReadFile(box.scratch + "/package.zip");
}

// Scripts that serve the list and then the package, each on a connection
// of its own.
inline std::vector<Script> ListThenPackage(const std::string& list, const std::string& package) {
  return {Script().Send(Response("200 OK", list)).ReadUntilClosed(),
          Script().Send(Response("200 OK", package)).ReadUntilClosed()};
}

inline std::string Base(const ScriptServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.Port());
}

// The log's texts after their time stamps.
inline std::vector<std::string> LogTexts(const std::string& log) {
  std::vector<std::string> texts;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    EXPECT_GE(line.size(), 21u) << line;
    if (line.size() >= 21) texts.push_back(line.substr(21));
  }
  return texts;
}

inline bool HasLine(const std::vector<std::string>& texts, const std::string& line) {
  return std::find(texts.begin(), texts.end(), line) != texts.end();
}

}  // namespace silentrows
