#pragma once
// The sandbox of one road test: a fresh root made by make_sample_root.sh with
// the working folder inside it, the system folder holding an old database,
// and the product's registry key; the servers the test publishes an update
// on (nginx, squid in front of it, or a scripted server), which stop when the
// sandbox goes, also when the test fails; the program run against them; and
// what the run left behind.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/real_server.h"

namespace testsupport {
class Script;
class ScriptServer;
}  // namespace testsupport

namespace interop {

// The database that every sandbox's system folder holds before a run.
extern const std::string oldDatabase;

// The files of an update as a server offers them; a file left out is not
// published at all.
struct UpdateFiles {
  std::optional<std::string> package;  // qd.zip
  std::optional<std::string> list;     // newupd.dat
  std::optional<std::string> manifest;
  std::optional<std::string> signature;
};

// How the program is run: its path, the server it asks, and what the
// environment adds.
struct ProgramRun {
  std::string program;
  std::string base;
  int readTimeoutMs = 5000;
  // The program trusts the system's store, which OpenSSL takes from
  // SSL_CERT_FILE: the test CA of the sandbox's nginx, or a missing file.
  bool trustTestCa = false;
  // NAME=VALUE words put into the environment after the ones above.
  std::vector<std::string> env;
  std::vector<std::string> args;
  // Under GNU time, which reports the program's own peak resident memory.
  bool measured = false;
  // The folder the program starts in; empty for the working folder.
  std::string cwd;
};

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  // The peak resident memory in KiB of a measured run, else 0.
  long peakKiB = 0;
};

// The path of the program built for the tests, and of that built with the
// test keys "first" and "second".
std::string QdupdatePath();
std::string SignedQdupdatePath();

class RoadSandbox {
 public:
  // name tells the sandbox's scratch folder apart from those of other
  // tests. Made() is false when the root could not be made.
  explicit RoadSandbox(const std::string& name);
  ~RoadSandbox();
  RoadSandbox(const RoadSandbox&) = delete;
  RoadSandbox& operator=(const RoadSandbox&) = delete;

  bool Made() const { return made; }
  const std::string& Scratch() const { return scratch; }
  const std::string& Root() const { return root; }
  const std::string& Work() const { return work; }
  std::string System() const { return root + "/Windows/System32"; }
  std::string DatabaseFile() const { return System() + "/qdztempl.dll"; }
  // The product's registry key, and the file of one of its values.
  std::string Key() const { return root + "/Registry/HKEY_LOCAL_MACHINE/SOFTWARE/Talvesk"; }
  std::string Value(const std::string& name) const { return Key() + "/" + name; }
  std::string LogFile() const { return scratch + "/run.log"; }

  void WriteProxyDef(const std::string& text) const;

  // nginx, plain or over TLS with the test certificates (the CA is the one
  // ProgramRun::trustTestCa names). Null when it did not start; the reason
  // has been reported.
  RealServer* StartNginx(bool https = false);
  // squid asking for the user "updater" with the password "pa:ss word".
  RealServer* StartSquid();
  // The proxy.def that sends the program through squid with those
  // credentials in their scrambled form.
  static std::string ProxyDefFor(const RealServer& squid);
  // A scripted server answering one session a script; its base URL.
  std::string Serve(const std::vector<testsupport::Script>& sessions);

  // Puts the files under prefix on nginx's document root.
  static void Publish(const RealServer& nginx, const std::string& prefix, const UpdateFiles& files);

  // The words that run the program through env(1): the environment, then
  // the program and its arguments.
  std::vector<std::string> EnvWords(const ProgramRun& run) const;
  // Runs the program in the working folder without a display.
  ProgramResult Run(const ProgramRun& run) const;

  // A server's access log once count of its lines hold needle, or as it
  // stands after the wait of LogWith.
  static std::string AccessLog(const RealServer& server, const std::string& needle,
                               size_t count = 1);
  // The regular files in the system folder.
  size_t SystemFiles() const;

 private:
  std::string scratch, root, work;
  bool made = false;
  std::vector<std::unique_ptr<RealServer>> servers;
  std::vector<std::unique_ptr<testsupport::ScriptServer>> scripted;
};

}  // namespace interop
