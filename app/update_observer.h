#pragma once
// What the update engine tells its host while it works: the package's
// transfer, for the dialog's gauge and the unattended run's progress line.
// Every method has a default that ignores the news.

#include <cstdint>

#include "app/update_outcome.h"
#include "core/ansistring.h"
#include "core/exceptions.h"
#include "net/component.h"

// Raised by a host from a hook to give the update up (the dialog closed, a
// request to stop): the engine lets it through, leaving the road at once.
QD_DECLARE_EXCEPTION(EUpdateStopped, Exception);

class TUpdateObserver {
 public:
  virtual ~TUpdateObserver() = default;

  // A work event of the package's transfer, as the HTTP client raised it:
  // count is the running total since the transfer's outermost begin. The
  // host may raise an exception here to abandon the transfer.
  virtual void PackageWork(TWorkMode, int64_t) {}
  // A body of the package begins: its announced length, or 0 when the server
  // gave none (a chunked body, or one that ends with the connection).
  virtual void PackageBody(int64_t) {}
  // More bytes of the package's body arrived.
  virtual void PackageBytes(int64_t) {}
  // The engine waits before it tries a broken transfer again; called every
  // few tens of milliseconds meanwhile. The host may raise an exception here
  // to give up.
  virtual void Waiting() {}
  // The package arrived and passed its checks; the update list comes next.
  virtual void PackageDone() {}
  // The mirror at base was left for the outcome it gave; the next one is
  // tried.
  virtual void MirrorLeft(const AnsiString&, const TUpdateOutcome&) {}
  // The installed database is the base of the delta of this name, which is
  // fetched instead of the package.
  virtual void DeltaChosen(const AnsiString&) {}
  // The delta could not be used, for the reason given; the whole package is
  // fetched instead.
  virtual void DeltaFailed(const AnsiString&, const AnsiString&) {}
  // The package's entry of this name was not unpacked: it would have
  // replaced the running program, or the run's lock or log.
  virtual void EntrySkipped(const AnsiString&) {}
};
