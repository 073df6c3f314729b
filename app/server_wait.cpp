#include "app/server_wait.h"

#include <chrono>
#include <cstdio>

#include "core/datetime.h"
#include "core/decimal.h"
#include "http/internet_date.h"
#include "platform/files.h"

const char* const ServerWaitFileName = "qdupdate.wait";

namespace {

constexpr int64_t defaultWait = 600;
constexpr int64_t longestWait = 86400;

}  // namespace

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t WaitUntilFromRetryAfter(const std::string& value, int64_t now) {
  int64_t delay = defaultWait;
  std::string text = value;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    // Digits beyond what a day holds are as good as a day.
    delay = text.size() > 6 ? longestWait : std::stoll(text);
  } else if (!text.empty()) {
    AnsiString rest = text;
    const TDateTime date = ParseInternetDate(rest);
    if (date != 0) {
      while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
      delay = DateTimeToUnix(date - ZoneTextToOffset(rest)) - now;
      if (delay < 0) delay = 0;
    }
  }
  if (delay > longestWait) delay = longestWait;
  return now + delay;
}

std::string FormatUtcTime(int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds when{std::chrono::seconds(seconds)};
  const auto day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buf;
}

std::optional<int64_t> RememberedServerWait(int64_t now) {
  AnsiString text;
  if (platform::ReadFile(ServerWaitFileName, text) != platform::FileFailure::None) return {};
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const auto until = ParseDecimal(text);
  // A time further ahead than the longest wait is not one this program
  // wrote; it would silence the updates for good.
  if (!until || *until <= now || *until > now + longestWait) return {};
  return *until;
}

void RememberServerWait(int64_t until) {
  platform::WriteFile(ServerWaitFileName, std::to_string(until) + "\n");
}

void ForgetServerWait() {
  platform::DeleteFile(ServerWaitFileName);
}
