#pragma once
// A server's request to wait: a 429 or 503 response's Retry-After, as the
// time until which the updater leaves that server alone, and the unattended
// run's memory of it in the working folder, so that scheduled runs do not ask
// a server that sheds load again before it said.

#include <cstdint>
#include <optional>
#include <string>

// The name of the file in the working folder that holds the time.
extern const char* const ServerWaitFileName;

// The clock's time in seconds since 1970, UTC.
int64_t NowSeconds();

// The time a Retry-After value asks to wait until: a delay in seconds, or an
// HTTP date; a missing or unreadable value means 600 seconds, and more than
// a day counts as a day.
int64_t WaitUntilFromRetryAfter(const std::string& value, int64_t now);

// The time as the log writes it, "2026-12-11T13:21:23Z".
std::string FormatUtcTime(int64_t seconds);

// The remembered time, when there is one that has not passed.
std::optional<int64_t> RememberedServerWait(int64_t now);
void RememberServerWait(int64_t until);
void ForgetServerWait();
