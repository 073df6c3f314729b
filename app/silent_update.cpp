#include "app/silent_update.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "app/bounded_body.h"
#include "app/copy_form.h"
#include "app/download_progress.h"
#include "app/proxy_settings.h"
#include "app/shared_state.h"
#include "app/signed_update.h"
#include "app/update_form.h"
#include "app/update_serial.h"
#include "app/update_server.h"
#include "app/updater_client.h"
#include "core/cp1251.h"
#include "platform/console.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/run_lock.h"
#include "ui/headless/headless_backend.h"

namespace {

const char* const helpText =
    "Usage: qdupdate [--silent [--force] | --check] [--log FILE]\n"
    "  --silent    download and install the update with no window and no question\n"
    "  --force     with --silent, install even when the update is already installed\n"
    "  --check     only say whether an update is available\n"
    "  --log FILE  append the log to FILE (created when missing)\n"
    "On Windows the options may also be written /silent, /force, /check, /log.\n"
    "Exit codes: 0 installed or up to date; 10 an update is available (--check);\n"
    "20 can't connect; 30 the package is damaged, not signed by the publisher or\n"
    "older than the installed one; 40 the install failed; 50 another update is\n"
    "running; 2 bad command line.\n";

// The longest update list the check reads; real lists are a few kilobytes.
constexpr uint64_t maxUpdateListSize = 1 << 20;

struct TOptions {
  bool silent = false;
  bool check = false;
  bool force = false;
  bool help = false;
  std::optional<std::string> log;
};

// The option's name without its "--" (or, on Windows, "/"), or empty when
// the word is not written as an option.
std::string optionName(const std::string& word) {
  if (word.rfind("--", 0) == 0) return word.substr(2);
#ifdef _WIN32
  if (word.rfind("/", 0) == 0) return word.substr(1);
#endif
  return "";
}

std::optional<TOptions> parse(const std::vector<std::string>& args) {
  TOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string name = optionName(args[i]);
    if (name == "silent") {
      o.silent = true;
    } else if (name == "check") {
      o.check = true;
    } else if (name == "force") {
      o.force = true;
    } else if (name == "help" || name == "?") {
      o.help = true;
    } else if (name == "log" && i + 1 < args.size() && !args[i + 1].empty() && !o.log) {
      o.log = args[++i];
    } else {
      return std::nullopt;
    }
  }
  if (o.help) return o;
  if (o.silent == o.check || (o.force && !o.silent)) return std::nullopt;
  return o;
}

// A text as one log line: each run of line breaks and other control
// characters between two parts of a message of several lines (a socket
// error's code, then its text) becomes one blank, and such a run at either
// end is dropped; the rest stays as it is.
std::string OneLine(const std::string& text) {
  std::string line;
  bool broken = false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      broken = true;
      continue;
    }
    if (broken && !line.empty()) line += ' ';
    broken = false;
    line += c;
  }
  return line;
}

// The log: one line per step, stamped with the time in UTC, appended to the
// log file and written to standard error when that is a terminal or a pipe.
// On a terminal the download's progress is one line rewritten in place.
class TRunLog {
 public:
  explicit TRunLog(const std::optional<std::string>& path)
      : console(platform::StdErrorConnection()) {
    if (path) file.open(*path, std::ios::app | std::ios::binary);
  }
  bool Opened(const std::optional<std::string>& path) const { return !path || file.is_open(); }

  // What a failure's box does not say: the message of the exception behind
  // it, for whoever reads the log of a run that nobody watched.
  void Cause(const std::string& text) {
    const std::string line = OneLine(Cp1251ToUtf8(text));
    if (!line.empty()) Line("cause: " + line);
  }

  void Line(const std::string& text) {
    endProgress();
    const std::string line = stamp() + " " + text + "\n";
    if (file.is_open()) file << line << std::flush;
    if (console != platform::StdErrorKind::Other) std::cerr << line << std::flush;
  }

  // A new body of the download begins; size is its length, or 0 when the
  // server did not give one.
  void StartDownload(int64_t size) {
    if (console != platform::StdErrorKind::Terminal) return;
    endProgress();
    progress.Start(size);
    progressStarted = true;
  }
  // Counts bytes more of the body, rewriting the progress line when it
  // changed enough.
  void Downloaded(int64_t bytes) {
    if (!progressStarted) return;
    if (progress.Add(bytes)) showProgress();
  }

 private:
  void showProgress() {
    const std::string text = progress.Show();
    // A shorter text than the one before is padded with blanks over it.
    std::cerr << '\r' << text
              << std::string(text.size() < shownWidth ? shownWidth - text.size() : 0, ' ')
              << std::flush;
    shownWidth = text.size();
  }
  // Ends the progress line with the body's last count, so that the line
  // that follows starts on a line of its own.
  void endProgress() {
    if (!progressStarted) return;
    if (shownWidth > 0 && progress.Behind()) showProgress();
    if (shownWidth > 0) std::cerr << "\n";
    progressStarted = false;
    shownWidth = 0;
  }
  // The time in UTC to the second, from the system clock's count since
  // 1970 without the C library's calendar, which differs between systems.
  static std::string stamp() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buf;
  }

  platform::StdErrorKind console;
  std::ofstream file;
  TDownloadProgress progress;
  bool progressStarted = false;
  size_t shownWidth = 0;
};

// The exit code that a box's text stands for.
int codeOfMessage(const std::string& text) {
  if (text == "Database update has been successfully completed") return ExitDone;
  if (text == "Can't connect to server") return ExitCannotConnect;
  if (text == NotSignedMessage || text == OlderUpdateMessage ||
      text.rfind("Archive is damaged", 0) == 0)
    return ExitDamaged;
  return ExitInstallFailed;
}

// The dialogs' back-end on the unattended road: the headless one, whose
// records nobody reads, with the script's one click on "Обновить". Each box
// also becomes a log line with its text, and the first box's text decides the
// run's exit code. Boxes that ask are answered by the headless rules: the
// button that cancels, else No, never Retry.
class TUnattendedBackend : public ui::THeadlessBackend {
 public:
  TUnattendedBackend(std::ostream& records, TRunLog& log)
      : THeadlessBackend(records, "click UpdateForm.Button2", false), log(log) {}

  int MessageBox(ui::TBoxKind kind, const AnsiString& title, const AnsiString& text,
                 const std::vector<int>& buttons) override {
    const std::string line = OneLine(Cp1251ToUtf8(text));
    log.Line(line);
    if (!Code) Code = codeOfMessage(line);
    return THeadlessBackend::MessageBox(kind, title, text, buttons);
  }

  std::optional<int> Code;

 private:
  TRunLog& log;
};

// The value CurrentUpdate as stored, without terminating zero bytes.
AnsiString storedIdentifier() {
  std::uint32_t type = platform::RegNone;
  AnsiString data;
  if (!ReadProductValue("CurrentUpdate", type, data)) return {};
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

AnsiString fetch(TNetHTTP& http, const AnsiString& url, uint64_t limit) {
  TBoundedBody body(limit);
  http.Get(url, body);
  return body.Take();
}

// Whether the server offers an update that is not installed: fetches the
// update list, or with keys the signed manifest first. Failures are logged
// with the dialog's texts and returned as their exit codes.
struct TCheck {
  int code = ExitDone;
  bool available = false;
};

TCheck checkServer(TRunLog& log, const TTrustedKeys& keys) {
  TNetIOHandlerTLS tls;
  TNetHTTP http;
  SetUpUpdaterClient(http, tls);
  http.ReadTimeout = UpdateServerReadTimeout();
  http.ConnectTimeout = UpdateServerConnectTimeout();
  const AnsiString base = UpdateServerBaseURL();
  TCheck check;
  try {
    ApplyProxySettings(http.ProxyParams);
    if (keys.empty()) {
      log.Line("fetching " + base + "/newupd.dat");
      const AnsiString list = fetch(http, base + "/newupd.dat", maxUpdateListSize);
      const AnsiString id = UpdateIdentifier(list);
      log.Line("server update " + id + ", installed " + storedIdentifier());
      check.available = id.empty() || id != storedIdentifier();
    } else {
      log.Line("fetching " + base + "/qd.manifest");
      const AnsiString manifest = fetch(http, base + "/qd.manifest", MaxManifestSize);
      const AnsiString signature = fetch(http, base + "/qd.manifest.sig", MaxManifestSignatureSize);
      const TUpdateManifest parsed = VerifyManifest(keys, manifest, signature);
      const uint64_t installed = InstalledUpdateSerial();
      log.Line("server serial " + std::to_string(parsed.Serial) + ", installed " +
               std::to_string(installed));
      if (parsed.Serial < installed) throw EUpdateRefused(OlderUpdateMessage);
      check.available = parsed.Serial != installed;
    }
  } catch (const EUpdateRefused& e) {
    log.Line(e.Message);
    check.code = ExitDamaged;
  } catch (const EBodyTooLong& e) {
    log.Line(keys.empty() ? "Can't connect to server" : NotSignedMessage);
    log.Cause(e.what());
    check.code = keys.empty() ? ExitCannotConnect : ExitDamaged;
  } catch (const ENetHTTPProtocolException& e) {
    const bool notSigned = !keys.empty() && e.ReplyCode == 404;
    log.Line(notSigned ? NotSignedMessage : "Can't connect to server");
    log.Cause(e.what());
    check.code = notSigned ? ExitDamaged : ExitCannotConnect;
  } catch (const std::exception& e) {
    log.Line("Can't connect to server");
    log.Cause(e.what());
    check.code = ExitCannotConnect;
  }
  return check;
}

// Follows the download command's transfers on the log's progress line. The
// dialog's gauge handler stays as it is and is called after; the command
// clears it for the transfers the gauge does not show (the signed manifest,
// the update list), and those stay off the line as well. A body with a
// length starts with that length, one read until the server closes starts
// without; a chunked body announces itself with a status text and its chunks
// add up, each chunk being a read of its own.
void followDownload(TNetHTTP& http, TRunLog& log) {
  struct TState {
    int64_t readCount = 0;
  };
  auto state = std::make_shared<TState>();
  const TWorkEvent gauge = http.OnWork;
  const TNetStatusEvent status = http.OnStatus;
  http.OnWorkBegin = [&http, &log, state](TNetComponent*, TWorkMode mode, int64_t max) {
    if (mode != wkRead) return;
    state->readCount = 0;
    if (!http.OnWork) return;
    const int64_t length = http.Response().ContentLength;
    if (length > 0 || max == 0) log.StartDownload(length > 0 ? length : 0);
  };
  http.OnWork = [&log, state, gauge](TNetComponent* sender, TWorkMode mode, int64_t count) {
    if (mode == wkRead) {
      log.Downloaded(count - state->readCount);
      state->readCount = count;
    }
    if (gauge) gauge(sender, mode, count);
  };
  http.OnStatus = [&http, &log, status](TNetComponent* sender, TNetStatus st,
                                        const AnsiString& text) {
    if (st == stText && text == "Chunk Started" && http.OnWork) log.StartDownload(0);
    if (status) status(sender, st, text);
  };
}

// The dialog road on the unattended back-end, its boxes going to the log:
// the download command, then the install command when it got so far.
int installUpdate(TRunLog& log, const TTrustedKeys& keys) {
  // The back-end's records are not needed: an output stream without a
  // buffer drops what is written to it.
  std::ostream records(nullptr);
  auto owned = std::make_unique<TUnattendedBackend>(records, log);
  TUnattendedBackend& backend = *owned;
  std::optional<int> code;
  NewUpdateText.clear();
  NewUpdateSerial = 0;
  {
    ui::TApplication app(std::move(owned));
    try {
      TUpdateForm updateForm(app);
      TCopyForm copyForm(app);
      updateForm.TrustedKeys = keys;
      followDownload(updateForm.http, log);
      log.Line("downloading the package");
      app.Run();
      log.Cause(updateForm.FailureCause);
      // The download command closes the dialog after unpacking; a failure
      // before that has shown its box already.
      if (!backend.Code) {
        log.Line("installing");
        app.Dispatch([&] { copyForm.Button2Click(); });
      }
    } catch (const std::exception& e) {
      app.ShowException(e);
    }
    // The back-end goes with the application.
    code = backend.Code;
  }
  NewUpdateText.clear();
  return code.value_or(ExitInstallFailed);
}

}  // namespace

bool WantsUnattendedRun(const std::vector<std::string>& args) {
  return !args.empty();
}

int RunUnattended(const std::vector<std::string>& args, const TTrustedKeys& keys) {
  platform::UseParentConsole();
  const auto options = parse(args);
  if (!options) {
    std::cerr << "qdupdate: bad command line\n" << helpText;
    return ExitBadCommandLine;
  }
  if (options->help) {
    std::cout << helpText;
    return ExitDone;
  }
  TRunLog log(options->log);
  if (!log.Opened(options->log)) {
    std::cerr << "qdupdate: cannot open the log file " << *options->log << '\n';
    return ExitBadCommandLine;
  }
  const char* mode = options->silent ? "silent" : "check";
  log.Line(std::string("qdupdate ") + mode + " run started");
  std::unique_ptr<platform::RunLock> lock;
  if (options->silent) {
    try {
      lock = platform::TryLockFolder(platform::GetCurrentDirectory());
    } catch (const std::exception& e) {
      log.Line(std::string("Cannot lock the working folder: ") + e.what());
      log.Line("exit " + std::to_string(ExitInstallFailed));
      return ExitInstallFailed;
    }
    if (!lock) {
      log.Line("Another update is running");
      log.Line("exit " + std::to_string(ExitBusy));
      return ExitBusy;
    }
  }
  const TCheck check = checkServer(log, keys);
  int code = check.code;
  if (code == ExitDone) {
    if (options->check) {
      log.Line(check.available ? "An update is available" : "The database is up to date");
      code = check.available ? ExitUpdateAvailable : ExitDone;
    } else if (!check.available && !options->force) {
      log.Line("The database is up to date");
    } else {
      code = installUpdate(log, keys);
    }
  }
  log.Line("exit " + std::to_string(code));
  return code;
}
