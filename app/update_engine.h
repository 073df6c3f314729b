#pragma once
// The update road without widgets: the proxy settings, the update list (with
// the publisher's keys: the signed manifest and its signature first), the
// package, the checks, writing, unpacking and the install with its registry
// values. The main dialog's commands and the unattended run both drive it;
// each step reports a typed outcome, and the package's transfer goes to an
// observer.
//
// QD_UPDATE_URL may name several mirrors; each step runs on the current one
// and, when it fails there, on the next ones in turn, each from the start of
// the road (the list, or the manifest and its signature). When every mirror
// was left, the outcome is a refusal if any mirror gave one, else the failed
// connection, with the earliest time that a server (429 or 503) asked to be
// left alone until.
//
// The dialog calls Download, Unpack and Install. The unattended run calls
// Check first, to decide whether there is anything to do, and then the same
// steps; whatever Check fetched is not fetched again, so one run installs
// exactly the update it checked.

#include <cstdint>
#include <functional>
#include <vector>

#include "app/package_transfer.h"
#include "app/trusted_keys.h"
#include "app/update_manifest.h"
#include "app/update_observer.h"
#include "app/update_outcome.h"
#include "http/http_client.h"
#include "zip/zip_archiver.h"

// The longest update list the road reads; real lists are a few kilobytes.
constexpr uint64_t MaxUpdateListSize = 1 << 20;

class TUpdateEngine {
 public:
  // The engine fetches with http, whose settings (SetUpUpdaterClient, time
  // limits, event handlers) stay the host's; during the package's transfer
  // it chains its own handlers before the host's. http and observer must
  // outlive the engine.
  TUpdateEngine(TNetHTTP& http, TTrustedKeys keys, TUpdateObserver& observer);

  bool Signed() const { return !keys.empty(); }
  // The base URL the resources are fetched below: the current mirror's.
  const AnsiString& Base() const { return base; }

  // Applies the proxy settings and fetches what tells the server's update
  // apart: the update list, or the signed manifest and its signature, which
  // are checked (an update older than the installed one is refused). After
  // it, Available says whether the update differs from the installed one.
  TUpdateOutcome Check();
  bool Available() const;
  // The update's identifier (unsigned) or serial (signed) after Check, and
  // the installed one, as the log shows them.
  AnsiString ServerVersion() const;
  AnsiString InstalledVersion() const;

  // Fetches the package and the update list (and, when Check did not run,
  // everything Check fetches first), checks them against the manifest on the
  // signed road, writes "qd.zip" into the working folder and keeps the list
  // as NewUpdateText (and the serial as NewUpdateSerial). With a version 2
  // manifest that lists a delta from the installed database, the delta
  // replaces the package: its result is left as "qd.upd" (and Unpack has
  // nothing to do); a delta that cannot be used falls back to the package. The unsigned road
  // deletes the old package first; the signed road changes nothing in the
  // working folder before every check has passed, and lets a failed write of
  // the checked package out as the platform's error.
  TUpdateOutcome Download();

  // Unpacks "qd.zip" into the working folder with zf, after deleting the old
  // "qd.upd". The archiver's errors are let out; the failure of a single
  // entry goes to zf's own failure hook. No entry replaces the running
  // program or a file of Protected (the observer hears of each one skipped).
  void Unpack(TZipArchiver& zf);

  // Files that the package may not replace, beside the program itself: the
  // unattended run's lock and log.
  std::vector<AnsiString> Protected;

 private:
  void applyProxy();
  AnsiString fetch(const AnsiString& name, uint64_t limit);
  TPackageArrival fetchPackage(uint64_t limit, const AnsiString& name = "qd.zip");
  // The delta road: true when the installed database's delta made qd.upd.
  bool tryDelta();
  void fetchManifest();
  TUpdateOutcome guarded(const std::function<void()>& step) const;
  // Runs step on the current mirror and, while it fails, on each next one.
  TUpdateOutcome onMirrors(const std::function<TUpdateOutcome()>& step);
  TUpdateOutcome downloadHere();

  TNetHTTP& http;
  TTrustedKeys keys;
  TUpdateObserver& observer;
  std::vector<AnsiString> bases;
  size_t mirror = 0;
  AnsiString base;
  std::vector<TUpdateOutcome> left;
  bool proxyApplied = false;
  bool checked = false;
  bool databaseFromDelta = false;
  AnsiString list;
  TUpdateManifest manifest;
};

// The archiver settings of the update road: corrupted entries are not
// extracted, no folders are made, every file is flushed to the disk.
void SetUpUpdateArchiver(TZipArchiver& zf);

// The install: copies "qd.upd" from the working folder over "qdztempl.dll"
// in the system folder in one step, then writes the identifier of
// NewUpdateText as CurrentUpdate (and a signed update's serial as
// UpdateSerial) in HKEY_LOCAL_MACHINE\SOFTWARE\Talvesk. InstallBlocked when
// the copy fails, with nothing else changed; a failed registry write raises
// the registry accessor's error after the copy.
TUpdateOutcome InstallUpdate();

// The identifier of a downloaded update list: its text before the first CR
// LF, or the empty text when it holds none.
AnsiString UpdateIdentifier(std::string_view updateList);
