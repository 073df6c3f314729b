#pragma once
// The unattended run's log: one line per step, stamped with the time in UTC,
// appended to the log file and written to standard error when that is a
// terminal or a pipe. On a terminal the package's download is one line
// rewritten in place.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "app/download_progress.h"
#include "platform/console.h"

// A message of several lines (a socket error's code, then its text) as one:
// each run of CR and LF between two parts becomes one blank, and such a run
// at either end is dropped; the rest stays as it is.
std::string OneLine(const std::string& text);

// Text from outside the program (the server's update identifier, an error
// message that quotes a server, an entry's name), in the system's code page,
// as log text: UTF-8, on one line.
std::string OutsideText(const std::string& text);

class TRunLog {
 public:
  explicit TRunLog(const std::optional<std::string>& path);
  // False when a log file was asked for and could not be opened.
  bool Opened() const { return !wanted || file.is_open(); }

  // Writes one line of UTF-8 text. Control characters are shown escaped
  // ("\n", "\x1b"), so that no text, whatever it holds, makes a line of its
  // own or reaches a terminal as a command. A log file that cannot be
  // written is reported once on standard error.
  void Line(const std::string& text);
  // What a failure's box does not say: the message of the exception behind
  // it (in the system's code page), for whoever reads the log of a run that
  // nobody watched. Nothing for an empty message.
  void Cause(const std::string& text);

  // A new body of the download begins; size is its length, or 0 when the
  // server did not give one.
  void StartDownload(int64_t size);
  // Counts bytes more of the body, rewriting the progress line when it
  // changed enough.
  void Downloaded(int64_t bytes);

 private:
  void showProgress();
  // Ends the progress line with the body's last count, so that the line
  // that follows starts on a line of its own.
  void endProgress();

  bool wanted;
  std::string path;
  bool writeFailed = false;
  platform::StdErrorKind console;
  std::ofstream file;
  TDownloadProgress progress;
  bool progressStarted = false;
  size_t shownWidth = 0;
};
