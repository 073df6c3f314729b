#include "app/unattended_options.h"

#include "core/decimal.h"

const char* const UnattendedHelpText =
    "Usage: qdupdate [--silent [--force] | --check] [--log FILE] [--dir DIR]\n"
    "                [--random-delay SECONDS]\n"
    "  --silent    download and install the update with no window and no question\n"
    "  --force     with --silent, install even when the update is already installed\n"
    "  --check     only say whether an update is available\n"
    "  --log FILE  append the log to FILE (created when missing)\n"
    "  --dir DIR   run in the working folder DIR (a scheduled task starts in the\n"
    "              system folder, where the program refuses to run)\n"
    "  --random-delay SECONDS  wait a random time up to SECONDS (0 to 86400) before\n"
    "              the first request\n"
    "On Windows the options may also be written /silent, /force, /check, /log, /dir.\n"
    "Exit codes: 0 installed or up to date; 10 an update is available (--check);\n"
    "20 can't connect; 30 the package is damaged, not signed by the publisher,\n"
    "older than the installed one or expired; 40 the install failed; 50 another\n"
    "update is running; 60 the update server asked to wait; 2 bad command line;\n"
    "128 + N stopped by signal N.\n";

namespace {

// The option's name without its "--" (or, on Windows, "/"), or empty when
// the word is not written as an option.
std::string optionName(const std::string& word) {
  if (word.rfind("--", 0) == 0) return word.substr(2);
#ifdef _WIN32
  if (word.rfind("/", 0) == 0) return word.substr(1);
#endif
  return "";
}

}  // namespace

std::optional<TUnattendedOptions> ParseUnattendedOptions(const std::vector<std::string>& args) {
  TUnattendedOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string name = optionName(args[i]);
    if (name == "silent") {
      o.Silent = true;
    } else if (name == "check") {
      o.Check = true;
    } else if (name == "force") {
      o.Force = true;
    } else if (name == "help" || name == "?") {
      o.Help = true;
    } else if (name == "log" && i + 1 < args.size() && !args[i + 1].empty() && !o.Log) {
      o.Log = args[++i];
    } else if (name == "dir" && i + 1 < args.size() && !args[i + 1].empty() && !o.Dir) {
      o.Dir = args[++i];
    } else if (name == "random-delay" && i + 1 < args.size() && o.RandomDelay == 0) {
      const auto seconds = ParseDecimal(args[++i], {.Min = 0, .Max = 86400});
      if (!seconds) return std::nullopt;
      o.RandomDelay = static_cast<int>(*seconds);
    } else {
      return std::nullopt;
    }
  }
  if (o.Help) return o;
  if (o.Silent == o.Check || (o.Force && !o.Silent)) return std::nullopt;
  return o;
}
