#pragma once
// The unattended run's command line: "--silent [--force] | --check" with
// "--log FILE" and "--dir DIR", or "--help"; on Windows also written with
// "/". Its exit codes, which a scheduled task can act on.

#include <optional>
#include <string>
#include <vector>

enum TExitCode {
  ExitDone = 0,
  ExitUpdateAvailable = 10,
  ExitCannotConnect = 20,
  ExitDamaged = 30,
  ExitInstallFailed = 40,
  ExitBusy = 50,
  // Every server asked to be left alone for a while (429 or 503).
  ExitServerBusy = 60,
  ExitBadCommandLine = 2,
  // A run ended by a signal (SIGTERM, SIGINT, SIGHUP) adds its number to
  // this, as shells report such an end.
  ExitSignalBase = 128
};

struct TUnattendedOptions {
  bool Silent = false;
  bool Check = false;
  bool Force = false;
  bool Help = false;
  std::optional<std::string> Log;
  // The working folder to run in, made current before anything else.
  std::optional<std::string> Dir;
  // The longest random wait before the first request, in seconds.
  int RandomDelay = 0;
};

// The options that the arguments (without the program's name) give, or
// nullopt for a bad command line.
std::optional<TUnattendedOptions> ParseUnattendedOptions(const std::vector<std::string>& args);

// The text of --help, which also follows the complaint about a bad command
// line.
extern const char* const UnattendedHelpText;
