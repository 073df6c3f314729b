#include "app/run_log.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "app/server_wait.h"
#include "core/cp1251.h"

namespace {

// The time in UTC to the second, from the system clock's count since 1970
// without the C library's calendar, which differs between systems.
std::string stamp() {
  return FormatUtcTime(NowSeconds());
}

}  // namespace

std::string OneLine(const std::string& text) {
  std::string line;
  bool broken = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      broken = true;
      continue;
    }
    if (broken && !line.empty()) line += ' ';
    broken = false;
    line += c;
  }
  return line;
}

std::string OutsideText(const std::string& text) {
  return Cp1251ToUtf8(text);
}

namespace {

// The text with its control characters written as escapes.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static constexpr char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
    }
  }
  return out;
}

}  // namespace

TRunLog::TRunLog(const std::optional<std::string>& logPath)
    : wanted(logPath.has_value()),
      path(logPath.value_or("")),
      console(platform::StdErrorConnection()) {
  if (logPath) file.open(*logPath, std::ios::app | std::ios::binary);
}

void TRunLog::Cause(const std::string& text) {
  const std::string line = OneLine(OutsideText(text));
  if (!line.empty()) Line("cause: " + line);
}

void TRunLog::Line(const std::string& text) {
  endProgress();
  const std::string line = stamp() + " " + escaped(text) + "\n";
  if (file.is_open() && !writeFailed) {
    file << line << std::flush;
    if (!file) {
      // The run goes on and its exit code keeps its meaning; whoever started
      // it learns once that the log is not being kept.
      writeFailed = true;
      std::cerr << "qdupdate: cannot write the log file " << path << ": " << std::strerror(errno)
                << "\n"
                << std::flush;
    }
  }
  if (console != platform::StdErrorKind::Other) std::cerr << line << std::flush;
}

void TRunLog::StartDownload(int64_t size) {
  if (console != platform::StdErrorKind::Terminal) return;
  endProgress();
  progress.Start(size);
  progressStarted = true;
}

void TRunLog::Downloaded(int64_t bytes) {
  if (!progressStarted) return;
  if (progress.Add(bytes)) showProgress();
}

void TRunLog::showProgress() {
  const std::string text = progress.Show();
  // A shorter text than the one before is padded with blanks over it.
  std::cerr << '\r' << text
            << std::string(text.size() < shownWidth ? shownWidth - text.size() : 0, ' ')
            << std::flush;
  shownWidth = text.size();
}

void TRunLog::endProgress() {
  if (!progressStarted) return;
  if (shownWidth > 0 && progress.Behind()) showProgress();
  if (shownWidth > 0) std::cerr << "\n";
  progressStarted = false;
  shownWidth = 0;
}
