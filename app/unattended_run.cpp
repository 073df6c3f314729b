#include "app/unattended_run.h"

#include <iostream>
#include <memory>

#include "app/run_log.h"
#include "app/unattended_options.h"
#include "app/update_engine.h"
#include "app/update_server.h"
#include "app/updater_client.h"
#include "core/cp1251.h"
#include "core/format.h"
#include "platform/folders.h"
#include "platform/run_lock.h"
#include "ui/application.h"
#include "zip/zipconst.h"
#include "zip/zipexcept.h"

namespace {

// The archiver's error code of "Archive is damaged. Open failed".
constexpr int32_t damagedArchiveCode = 27;

// The package's transfer on the log's progress line.
class TLogObserver : public TUpdateObserver {
 public:
  explicit TLogObserver(TRunLog& log) : log(log) {}
  void PackageBody(int64_t length) override { log.StartDownload(length); }
  void PackageBytes(int64_t bytes) override { log.Downloaded(bytes); }

 private:
  TRunLog& log;
};

int exitCodeOf(TUpdateResult result) {
  switch (result) {
    case TUpdateResult::Done:
      return ExitDone;
    case TUpdateResult::CannotConnect:
      return ExitCannotConnect;
    case TUpdateResult::NotSigned:
    case TUpdateResult::Older:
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
  return exitCodeOf(outcome.Result);
}

// An error that a step let out, as the dialog's application would show it;
// a package that cannot be opened is a damaged one, anything else a failed
// install.
int raised(TRunLog& log, const std::exception& e) {
  log.Line(OneLine(Cp1251ToUtf8(ui::ExceptionBoxText(e.what()))));
  const auto* zip = dynamic_cast<const EZipException*>(&e);
  return zip != nullptr && zip->ErrorCode == damagedArchiveCode ? ExitDamaged : ExitInstallFailed;
}

// The archiver's questions get the answers that nobody at the screen means:
// an entry that fails aborts the unpacking (and is logged with the text its
// box would show), an encrypted entry is skipped, nothing is overwritten
// after asking.
void answerUnattended(TZipArchiver& zf, TRunLog& log, std::optional<int>& failure) {
  zf.OnProcessFileFailure = [&log, &failure](TZipBaseArchiver*, const AnsiString&,
                                             TZipProcessOperation, int32_t, int32_t,
                                             const AnsiString& message, TZipAction& action) {
    const std::string text = Format(SOnProcessFileFailure, {message});
    log.Line(OneLine(Cp1251ToUtf8(text)));
    if (!failure)
      failure = text.rfind("Archive is damaged", 0) == 0 ? ExitDamaged : ExitInstallFailed;
    action = fxaAbort;
  };
  zf.OnPassword = [](TZipBaseArchiver*, const AnsiString&, AnsiString&, bool& skip) {
    skip = true;
  };
  zf.OnConfirmOverwrite = [](TZipBaseArchiver*, const AnsiString&, AnsiString&, bool& confirm) {
    confirm = false;
  };
}

// Downloads, unpacks and installs the update that engine checked.
int installUpdate(TUpdateEngine& engine, TRunLog& log) {
  log.Line("downloading the package");
  const TUpdateOutcome downloaded = engine.Download();
  if (!downloaded.Ok()) return failed(log, downloaded);
  std::optional<int> failure;
  try {
    TZipArchiver zf;
    SetUpUpdateArchiver(zf);
    answerUnattended(zf, log, failure);
    engine.Unpack(zf);
  } catch (const std::exception& e) {
    return failure.value_or(raised(log, e));
  }
  if (failure) return *failure;
  log.Line("installing");
  try {
    const TUpdateOutcome installed = InstallUpdate();
    if (!installed.Ok()) return failed(log, installed);
  } catch (const std::exception& e) {
    return raised(log, e);
  }
  log.Line(InstalledMessage);
  return ExitDone;
}

int run(const TUnattendedOptions& options, TRunLog& log, const TTrustedKeys& keys) {
  std::unique_ptr<platform::RunLock> lock;
  if (options.Silent) {
    try {
      lock = platform::TryLockFolder(platform::GetCurrentDirectory());
    } catch (const std::exception& e) {
      log.Line(std::string("Cannot lock the working folder: ") + e.what());
      return ExitInstallFailed;
    }
    if (!lock) {
      log.Line("Another update is running");
      return ExitBusy;
    }
  }
  TNetIOHandlerTLS tls;
  TNetHTTP http;
  SetUpUpdaterClient(http, tls);
  http.ReadTimeout = UpdateServerReadTimeout();
  http.ConnectTimeout = UpdateServerConnectTimeout();
  TLogObserver observer(log);
  TUpdateEngine engine(http, keys, observer);

  log.Line("fetching " + engine.Base() + (engine.Signed() ? "/qd.manifest" : "/newupd.dat"));
  const TUpdateOutcome checked = engine.Check();
  if (!checked.Ok()) return failed(log, checked);
  log.Line(std::string(engine.Signed() ? "server serial " : "server update ") +
           engine.ServerVersion() + ", installed " + engine.InstalledVersion());
  const bool available = engine.Available();
  if (options.Check || (!available && !options.Force)) {
    log.Line(available ? "An update is available" : "The database is up to date");
    return available ? ExitUpdateAvailable : ExitDone;
  }
  return installUpdate(engine, log);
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
