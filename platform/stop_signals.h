#pragma once
// Requests to stop that reach a process from outside: SIGTERM, SIGINT and
// SIGHUP on Linux, the console's Ctrl+C, Ctrl+Break and close on Windows.
// Once caught they no longer end the process at once; the process asks
// between its steps and ends at a point where nothing is left half done.

namespace platform {

// From now on the process notes a request to stop instead of ending.
void CatchStopRequests();

// The signal number of the first request to stop (on Windows the console
// event's number plus one), or 0 when none came.
int StopRequest();

}  // namespace platform
