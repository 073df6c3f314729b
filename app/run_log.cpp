#include "app/run_log.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "core/cp1251.h"

namespace {

// The time in UTC to the second, from the system clock's count since 1970
// without the C library's calendar, which differs between systems.
std::string stamp() {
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

}  // namespace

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

TRunLog::TRunLog(const std::optional<std::string>& path)
    : wanted(path.has_value()), console(platform::StdErrorConnection()) {
  if (path) file.open(*path, std::ios::app | std::ios::binary);
}

void TRunLog::Cause(const std::string& text) {
  const std::string line = OneLine(Cp1251ToUtf8(text));
  if (!line.empty()) Line("cause: " + line);
}

void TRunLog::Line(const std::string& text) {
  endProgress();
  const std::string line = stamp() + " " + text + "\n";
  if (file.is_open()) file << line << std::flush;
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
