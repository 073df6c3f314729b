#pragma once
// What a step of the update road ended with: a typed result that the dialog
// turns into its box and the unattended run into its exit code, with the
// cause that the box leaves unsaid.

#include <cstdint>
#include "app/update_messages.h"

#include "core/ansistring.h"

enum class TUpdateResult {
  // The step did what it was asked.
  Done,
  // The server could not be reached, answered with an error, sent less or
  // (on the unsigned road) more than it may, or the proxy settings could not
  // be applied.
  CannotConnect,
  // The signed manifest, its signature or a file it lists failed a check, or
  // one of them is missing or longer than its bound.
  NotSigned,
  // The signed update is older than the installed one.
  Older,
  // The signed manifest's expiry has passed: it may be an old one served
  // again to keep machines on an old database.
  Expired,
  // The database could not be copied into the system folder.
  InstallBlocked,
};

struct TUpdateOutcome {
  TUpdateResult Result = TUpdateResult::Done;
  // The message of the failure behind the result, for a log; empty when the
  // result's own text says all there is.
  AnsiString Cause;
  // When a server answered 429 or 503: the time (seconds since 1970, UTC)
  // until which it asked to be left alone; else 0.
  int64_t WaitUntil = 0;

  bool Ok() const { return Result == TUpdateResult::Done; }
};

// The text of the box that the result is shown with; empty for Done.
const char* OutcomeMessage(TUpdateResult result);
