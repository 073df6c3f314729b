#include "platform/stop_signals.h"

#include <atomic>

#include "platform/win32/windows_api.h"

namespace platform {

namespace {

std::atomic<int> requested{0};

BOOL WINAPI noteStop(DWORD event) {
  int none = 0;
  requested.compare_exchange_strong(none, static_cast<int>(event) + 1);
  // Handled: the process ends at its next step, not now (a closing console
  // still ends it when the system's wait runs out).
  return TRUE;
}

}  // namespace

void CatchStopRequests() {
  ::SetConsoleCtrlHandler(noteStop, TRUE);
}

int StopRequest() {
  return requested.load();
}

}  // namespace platform
