#include "app/unattended_run.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "app/run_log.h"
#include "app/server_wait.h"
#include "app/unattended_options.h"
#include "app/update_engine.h"
#include "app/update_server.h"
#include "app/updater_client.h"
#include "core/format.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/run_lock.h"
#include "platform/stop_signals.h"
#include "ui/application.h"
#include "zip/zipconst.h"
#include "zip/zipexcept.h"

namespace {

// Raised from the package's transfer when a request to stop came.
class EStopRequested : public EUpdateStopped {
 public:
  EStopRequested() : EUpdateStopped("stop requested") {}
};

// The package's transfer on the log's progress line; a request to stop ends
// the transfer at its next piece.
class TLogObserver : public TUpdateObserver {
 public:
  explicit TLogObserver(TRunLog& log) : log(log) {}
  void PackageWork(TWorkMode, int64_t) override {
    if (platform::StopRequest() != 0) throw EStopRequested();
  }
  void Waiting() override {
    if (platform::StopRequest() != 0) throw EStopRequested();
  }
  void PackageBody(int64_t length) override { log.StartDownload(length); }
  void PackageBytes(int64_t bytes) override { log.Downloaded(bytes); }
  void DeltaChosen(const AnsiString& name) override {
    log.Line("downloading the delta " + OutsideText(name) + " instead of the package");
  }
  void DeltaFailed(const AnsiString& name, const AnsiString& reason) override {
    log.Line("the delta " + OutsideText(name) + " cannot be used (" + OneLine(OutsideText(reason)) +
             "); downloading the package");
  }
  void MirrorLeft(const AnsiString& base, const TUpdateOutcome& outcome) override {
    std::string why = OutcomeMessage(outcome.Result);
    if (!outcome.Cause.empty()) why += " (" + OneLine(OutsideText(outcome.Cause)) + ")";
    log.Line("left the mirror " + OutsideText(base) + ": " + why);
  }
  void EntrySkipped(const AnsiString& name) override {
    log.Line("skipped the package's entry " + OutsideText(name) +
             ": it would replace the program, its lock or its log");
  }

 private:
  TRunLog& log;
};

// The line that says until when the servers asked to be left alone.
std::string waitLine(int64_t until) {
  return "the update server asked to wait until " + FormatUtcTime(until);
}

int exitCodeOf(TUpdateResult result) {
  switch (result) {
    case TUpdateResult::Done:
      return ExitDone;
    case TUpdateResult::CannotConnect:
      return ExitCannotConnect;
    case TUpdateResult::NotSigned:
    case TUpdateResult::Older:
    case TUpdateResult::Expired:
      return ExitDamaged;
    case TUpdateResult::InstallBlocked:
      return ExitInstallFailed;
  }
  return ExitInstallFailed;
}

// A failed step's box as log lines, its text and then its cause; the step's
// exit code.
int failed(TRunLog& log, const TUpdateOutcome& outcome) {
  log.Line(OutcomeMessage(outcome.Result));
  log.Cause(outcome.Cause);
  // Every mirror was left and one asked to wait: the next runs keep away
  // until then.
  if (outcome.Result == TUpdateResult::CannotConnect && outcome.WaitUntil != 0) {
    RememberServerWait(outcome.WaitUntil);
    log.Line(waitLine(outcome.WaitUntil));
    return ExitServerBusy;
  }
  return exitCodeOf(outcome.Result);
}

// Ends the run when a request to stop came, with its log line; the exit code
// of the stop, or 0 to go on.
int stopped(TRunLog& log) {
  const int signal = platform::StopRequest();
  if (signal == 0) return 0;
  log.Line("stopped on request (signal " + std::to_string(signal) + ")");
  return ExitSignalBase + signal;
}

// The exit code of an archiver error: bytes of the package that are wrong
// make a damaged package, anything else (a full disk, no rights) a failed
// install.
int archiverCode(int32_t errorCode) {
  return IsZipDamageError(errorCode) ? ExitDamaged : ExitInstallFailed;
}

// An error that a step let out, as the dialog's application would show it.
// A package that cannot be opened or read to its end is a damaged one;
// anything else a failed install.
int raised(TRunLog& log, const std::exception& e) {
  log.Line(OneLine(OutsideText(ui::ExceptionBoxText(e.what()))));
  if (const auto* zip = dynamic_cast<const EZipException*>(&e)) return archiverCode(zip->ErrorCode);
  if (dynamic_cast<const EReadError*>(&e) != nullptr) return ExitDamaged;
  return ExitInstallFailed;
}

// What unpacking met that a box would have shown.
struct TUnpackNews {
  std::optional<int> failure;
  bool databaseEncrypted = false;
};

// The archiver's questions get the answers that nobody at the screen means:
// an entry that fails aborts the unpacking (and is logged with the text its
// box would show, and the system's reason for a failed write), an encrypted
// entry is skipped, nothing is overwritten after asking.
void answerUnattended(TZipArchiver& zf, TRunLog& log, TUnpackNews& news) {
  zf.OnProcessFileFailure = [&zf, &log, &news](TZipBaseArchiver*, const AnsiString&,
                                               TZipProcessOperation, int32_t nativeError,
                                               int32_t errorCode, const AnsiString& message,
                                               TZipAction& action) {
    log.Line(OneLine(OutsideText(Format(SOnProcessFileFailure, {message}))));
    if (nativeError == kZipNativeWriteError) log.Cause(zf.LastWriteFailure);
    if (!news.failure) news.failure = archiverCode(errorCode);
    action = fxaAbort;
  };
  zf.OnPassword = [&news](TZipBaseArchiver*, const AnsiString& name, AnsiString&, bool& skip) {
    if (name == "qd.upd") news.databaseEncrypted = true;
    skip = true;
  };
  zf.OnConfirmOverwrite = [](TZipBaseArchiver*, const AnsiString&, AnsiString&, bool& confirm) {
    confirm = false;
  };
}

// Downloads, unpacks and installs the update that engine checked.
int installUpdate(TUpdateEngine& engine, TRunLog& log) {
  log.Line("downloading the package");
  TUpdateOutcome downloaded;
  try {
    downloaded = engine.Download();
  } catch (const EUpdateStopped&) {
  }
  if (const int code = stopped(log)) return code;
  if (!downloaded.Ok()) return failed(log, downloaded);
  TUnpackNews news;
  try {
    TZipArchiver zf;
    SetUpUpdateArchiver(zf);
    answerUnattended(zf, log, news);
    engine.Unpack(zf);
  } catch (const std::exception& e) {
    return news.failure.value_or(raised(log, e));
  }
  if (news.failure) return *news.failure;
  if (const int code = stopped(log)) return code;
  log.Line("installing");
  try {
    const TUpdateOutcome installed = InstallUpdate();
    if (!installed.Ok()) {
      const int code = failed(log, installed);
      // The box asks to close the product; when the package gave no
      // database to copy, the log says so instead of leaving it unsaid.
      if (!platform::FileExists("qd.upd")) {
        log.Line(news.databaseEncrypted
                     ? "cause: the package holds no readable qd.upd (it is encrypted)"
                     : "cause: the package holds no qd.upd");
      }
      return code;
    }
  } catch (const std::exception& e) {
    return raised(log, e);
  }
  log.Line(InstalledMessage);
  ForgetServerWait();
  return ExitDone;
}

// Waits a random time up to seconds before the first request, so that a
// fleet of machines started by the same schedule does not ask at once; a
// request to stop ends the wait.
void randomDelay(int seconds, TRunLog& log) {
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, seconds);
  const int wait = pick(device);
  log.Line("waiting " + std::to_string(wait) + " s before the first request");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
  while (std::chrono::steady_clock::now() < end && platform::StopRequest() == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

int run(const TUnattendedOptions& options, TRunLog& log, const TTrustedKeys& keys) {
  std::unique_ptr<platform::RunLock> lock;
  const AnsiString folder = platform::GetCurrentDirectory();
  if (options.Silent) {
    try {
      lock = platform::TryLockFolder(folder);
    } catch (const std::exception& e) {
      log.Line(std::string("Cannot lock the working folder: ") + OutsideText(e.what()));
      return ExitInstallFailed;
    }
    if (!lock) {
      log.Line("Another update is running");
      return ExitBusy;
    }
  }
  // A server that asked to be left alone is not asked again before the time
  // it named, unless the run is forced.
  if (const auto until = RememberedServerWait(NowSeconds()); until && !options.Force) {
    log.Line(waitLine(*until));
    return ExitServerBusy;
  }
  if (options.RandomDelay > 0) randomDelay(options.RandomDelay, log);
  if (const int code = stopped(log)) return code;
  TNetIOHandlerTLS tls;
  TNetHTTP http;
  SetUpUpdaterClient(http, tls);
  SetUpUpdateServerLimits(http);
  TLogObserver observer(log);
  TUpdateEngine engine(http, keys, observer);
  engine.Protected.push_back(folder + "\\qdupdate.lock");
  engine.Protected.push_back(folder + "\\" + ServerWaitFileName);
  if (options.Log) engine.Protected.push_back(*options.Log);

  log.Line("fetching " + OutsideText(engine.Base()) +
           (engine.Signed() ? "/qd.manifest" : "/newupd.dat"));
  TUpdateOutcome checked;
  try {
    checked = engine.Check();
  } catch (const EUpdateStopped&) {
  }
  if (const int code = stopped(log)) return code;
  if (!checked.Ok()) return failed(log, checked);
  log.Line(std::string(engine.Signed() ? "server serial " : "server update ") +
           OutsideText(engine.ServerVersion()) + ", installed " +
           OutsideText(engine.InstalledVersion()));
  const bool available = engine.Available();
  if (options.Check || (!available && !options.Force)) {
    log.Line(available ? "An update is available" : "The database is up to date");
    if (!available) ForgetServerWait();
    return available ? ExitUpdateAvailable : ExitDone;
  }
  return installUpdate(engine, log);
}

// Whether the working folder is the system folder or the Windows folder,
// where a scheduled task without a start folder runs: unpacking there would
// write the server's files among the system's.
bool inSystemFolder() {
  const AnsiString here = platform::GetCurrentDirectory();
  for (const AnsiString& system :
       {platform::GetSystemDirectory(), platform::GetWindowsDirectory()}) {
    if (platform::SameFile(here, system)) return true;
  }
  return false;
}

}  // namespace

bool WantsUnattendedRun(const std::vector<std::string>& args) {
  return !args.empty();
}

int RunUnattended(const std::vector<std::string>& args, const TTrustedKeys& keys) {
  platform::UseParentConsole();
  const auto options = ParseUnattendedOptions(args);
  if (!options) {
    std::cerr << "qdupdate: bad command line\n" << UnattendedHelpText;
    return ExitBadCommandLine;
  }
  if (options->Help) {
    std::cout << UnattendedHelpText;
    return ExitDone;
  }
  if (options->Dir && !platform::SetCurrentDirectory(*options->Dir)) {
    std::cerr << "qdupdate: cannot enter the working folder " << *options->Dir << ": "
              << platform::LastSystemErrorText() << '\n';
    return ExitBadCommandLine;
  }
  if (inSystemFolder()) {
    std::cerr << "qdupdate: the working folder is the system folder; give the program's own "
                 "folder with --dir DIR\n";
    return ExitBadCommandLine;
  }
  platform::CatchStopRequests();
  TRunLog log(options->Log);
  if (!log.Opened()) {
    std::cerr << "qdupdate: cannot open the log file " << *options->Log << '\n';
    return ExitBadCommandLine;
  }
  log.Line(std::string("qdupdate ") + (options->Silent ? "silent" : "check") + " run started");
  const int code = run(*options, log, keys);
  log.Line("exit " + std::to_string(code));
  return code;
}
