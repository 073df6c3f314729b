#include "app/update_engine.h"

#include <chrono>
#include <limits>
#include <memory>

#include "app/delta_road.h"
#include "app/package_transfer.h"
#include "app/proxy_settings.h"
#include "app/server_wait.h"
#include "app/shared_state.h"
#include "app/signed_update.h"
#include "app/update_serial.h"
#include "app/update_server.h"
#include "app/updater_client.h"
#include "core/scoped_value.h"
#include "http/body_streams.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "vcdiff/vcdiff_error.h"

namespace {

// The stored identifier of the installed update: CurrentUpdate without its
// terminating zero bytes, or empty when there is none.
AnsiString storedIdentifier() {
  std::uint32_t type = platform::RegNone;
  AnsiString data;
  if (!ReadProductValue("CurrentUpdate", type, data)) return {};
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

// Which failure of a step the user is told about. On the signed road a file
// that is missing, or longer than its bound, is as unsigned as one whose
// bytes differ; every other failure is the connection's.
TUpdateOutcome classify(const std::exception& e, bool signedRoad) {
  if (const auto* refused = dynamic_cast<const EUpdateRefused*>(&e)) {
    return {refused->Result, {}};
  }
  if (signedRoad) {
    const auto* status = dynamic_cast<const ENetHTTPProtocolException*>(&e);
    if (dynamic_cast<const ENetBodyTooLong*>(&e) != nullptr ||
        (status != nullptr && status->ReplyCode == 404)) {
      return {TUpdateResult::NotSigned, e.what()};
    }
  }
  return {TUpdateResult::CannotConnect, e.what()};
}

}  // namespace

TUpdateEngine::TUpdateEngine(TNetHTTP& client, TTrustedKeys trusted, TUpdateObserver& watcher)
    : http(client),
      keys(std::move(trusted)),
      observer(watcher),
      bases(UpdateServerBaseURLs()),
      base(bases.front()) {}

TUpdateOutcome TUpdateEngine::guarded(const std::function<void()>& step) const {
  try {
    step();
  } catch (const EUpdateStopped&) {
    throw;
  } catch (const std::exception& e) {
    TUpdateOutcome outcome = classify(e, Signed());
    // A server that sheds load asks to be left alone for a while.
    const auto* status = dynamic_cast<const ENetHTTPProtocolException*>(&e);
    if (status != nullptr && (status->ReplyCode == 429 || status->ReplyCode == 503)) {
      outcome.WaitUntil = WaitUntilFromRetryAfter(
          http.Response().HeaderLines.GetHeader("Retry-After"), NowSeconds());
    }
    return outcome;
  }
  return {};
}

void TUpdateEngine::applyProxy() {
  if (proxyApplied) return;
  ApplyProxySettings(http.ProxyParams);
  proxyApplied = true;
}

AnsiString TUpdateEngine::fetch(const AnsiString& name, uint64_t limit) {
  TNetBoundedStringStream body(limit);
  http.Get(base + "/" + name, body);
  RequireFinalResponse(http);
  return body.Take();
}

TPackageArrival TUpdateEngine::fetchPackage(uint64_t limit, const AnsiString& name) {
  TPackageHooks hooks;
  hooks.Body = [this](int64_t length, int64_t offset) {
    observer.PackageBody(length);
    if (offset > 0) observer.PackageBytes(offset);
  };
  hooks.Work = [this](TWorkMode mode, int64_t count) { observer.PackageWork(mode, count); };
  hooks.Bytes = [this](int64_t bytes) { observer.PackageBytes(bytes); };
  hooks.Waiting = [this] { observer.Waiting(); };
  // Only the signed road has a digest to check the bytes against.
  return FetchPackage(http, base + "/" + name, limit, hooks,
                      name == "qd.zip" ? AnsiString(PackagePartName) : name + ".part", Signed());
}

void TUpdateEngine::fetchManifest() {
  const AnsiString text = fetch("qd.manifest", MaxManifestSize);
  const AnsiString signature = fetch("qd.manifest.sig", MaxManifestSignatureSize);
  manifest = VerifyManifest(keys, text, signature);
  // An expired manifest is refused before anything else is fetched.
  if (manifest.Version >= 2) {
    if (manifest.Expires <= NowSeconds()) throw EUpdateRefused(TUpdateResult::Expired);
  }
  if (manifest.Serial < InstalledUpdateSerial()) throw EUpdateRefused(TUpdateResult::Older);
}

TUpdateOutcome TUpdateEngine::Check() {
  return onMirrors([this] {
    return guarded([this] {
      applyProxy();
      if (Signed()) {
        fetchManifest();
      } else {
        list = fetch("newupd.dat", MaxUpdateListSize);
      }
      checked = true;
    });
  });
}

TUpdateOutcome TUpdateEngine::onMirrors(const std::function<TUpdateOutcome()>& step) {
  for (; mirror < bases.size(); ++mirror) {
    base = bases[mirror];
    TUpdateOutcome outcome = step();
    if (outcome.Ok()) return outcome;
    // This mirror is left: the next one is asked from the start of the road.
    // With one server there is nothing to choose, and its failure is all.
    if (bases.size() > 1) observer.MirrorLeft(base, outcome);
    left.push_back(outcome);
    checked = false;
  }
  // Every mirror was left: a refusal says more than a failed connection,
  // and the earliest time a server asked to wait until is kept.
  TUpdateOutcome result{TUpdateResult::CannotConnect, {}};
  for (const TUpdateOutcome& outcome : left) {
    if (outcome.Result != TUpdateResult::CannotConnect) {
      if (result.Result == TUpdateResult::CannotConnect) result = outcome;
    } else if (result.Result == TUpdateResult::CannotConnect && result.Cause.empty()) {
      result.Cause = outcome.Cause;
    }
  }
  for (const TUpdateOutcome& outcome : left) {
    if (outcome.WaitUntil != 0 && (result.WaitUntil == 0 || outcome.WaitUntil < result.WaitUntil))
      result.WaitUntil = outcome.WaitUntil;
  }
  if (result.Result != TUpdateResult::CannotConnect) result.WaitUntil = 0;
  return result;
}

bool TUpdateEngine::Available() const {
  if (Signed()) return manifest.Serial != InstalledUpdateSerial();
  const AnsiString id = UpdateIdentifier(list);
  return id.empty() || id != storedIdentifier();
}

AnsiString TUpdateEngine::ServerVersion() const {
  return Signed() ? AnsiString(std::to_string(manifest.Serial)) : UpdateIdentifier(list);
}

AnsiString TUpdateEngine::InstalledVersion() const {
  return Signed() ? AnsiString(std::to_string(InstalledUpdateSerial())) : storedIdentifier();
}

TUpdateOutcome TUpdateEngine::Download() {
  return onMirrors([this] { return downloadHere(); });
}

TUpdateOutcome TUpdateEngine::downloadHere() {
  if (!Signed()) {
    return guarded([this] {
      platform::DeleteFile("qd.zip");
      applyProxy();
      // The unsigned road takes the package whatever its length, as the
      // client reads any body.
      fetchPackage(std::numeric_limits<uint64_t>::max());
      // A failed rename is not a failed connection: without a package file
      // the archiver opens a new, empty archive and the install reports the
      // missing database.
      platform::RenameFile(PackagePartName, "qd.zip");
      NewUpdateText.clear();
      observer.PackageDone();
      NewUpdateText = checked ? list : fetch("newupd.dat", MaxUpdateListSize);
    });
  }
  const TUpdateOutcome outcome = guarded([&] {
    if (!checked) {
      applyProxy();
      fetchManifest();
      checked = true;
    }
    databaseFromDelta = manifest.Version >= 2 && tryDelta();
    if (!databaseFromDelta) {
      const TPackageArrival package = fetchPackage(manifest.Package.Size);
      if (package.Size != manifest.Package.Size || package.Sha256 != manifest.Package.Sha256) {
        throw EUpdateRefused(TUpdateResult::NotSigned);
      }
    }
    observer.PackageDone();
    list = fetch("newupd.dat", manifest.UpdateList.Size);
    CheckManifestFile(manifest.UpdateList, list);
  });
  if (!outcome.Ok()) {
    // Nothing of a refused update stays; a part that broke off is kept for
    // the next attempt to continue.
    if (outcome.Result != TUpdateResult::CannotConnect) DiscardPackagePart();
    return outcome;
  }
  // Only checked bytes become the package: a failed rename leaves the step
  // with an error, as unpacking whatever old package is still there would
  // install bytes that were never checked.
  if (!databaseFromDelta && !platform::RenameFile(PackagePartName, "qd.zip")) {
    throw EFCreateError("Cannot create file \"qd.zip\"");
  }
  NewUpdateText = list;
  NewUpdateSerial = manifest.Serial;
  return outcome;
}

bool TUpdateEngine::tryDelta() {
  const auto installed = InstalledDatabaseDigest();
  const TManifestDelta* delta = installed ? DeltaFor(manifest, *installed) : nullptr;
  if (delta == nullptr) return false;
  observer.DeltaChosen(delta->Name);
  const AnsiString part = delta->Name + ".part";
  // Whatever goes wrong with the delta (missing, cut off, damaged, refused
  // by its hash, a result that differs), the whole package is fetched
  // instead, once; a request to stop or to give up is no such failure.
  try {
    const TPackageArrival arrival = fetchPackage(delta->File.Size, delta->Name);
    if (arrival.Size != delta->File.Size || arrival.Sha256 != delta->File.Sha256) {
      throw EUpdateRefused(TUpdateResult::NotSigned);
    }
    ApplyDeltaToInstalled(part, manifest.Database);
  } catch (const std::exception& e) {
    const bool deltaFailure = dynamic_cast<const ENetException*>(&e) != nullptr ||
                              dynamic_cast<const EVcdiffError*>(&e) != nullptr ||
                              dynamic_cast<const EUpdateRefused*>(&e) != nullptr ||
                              dynamic_cast<const EStreamError*>(&e) != nullptr;
    DiscardPackagePart(part);
    if (!deltaFailure) throw;
    observer.DeltaFailed(delta->Name, e.what());
    return false;
  }
  DiscardPackagePart(part);
  return true;
}

void TUpdateEngine::Unpack(TZipArchiver& zf) {
  // The delta road has left the database as unpacking would.
  if (databaseFromDelta) return;
  platform::DeleteFile("qd.upd");
  const AnsiString folder = platform::GetCurrentDirectory();
  zf.FileName = folder + "\\qd.zip";
  zf.BaseDir = folder;
  std::vector<AnsiString> kept = Protected;
  if (const AnsiString program = platform::ProgramPath(); !program.empty()) kept.push_back(program);
  // Entries are written by their last name part into the working folder,
  // the running program's folder too on some machines; an entry that would
  // replace the program, or the file of the run's lock or log, is skipped.
  // Whatever names or links lead there, the file found under the entry's
  // name is compared, so that no spelling of the name gets past.
  TScopedValue<TZipConfirmProcessFileEvent> confirm(
      zf.OnConfirmProcessFile,
      [&](TZipBaseArchiver*, const AnsiString& name, TZipProcessOperation, bool& process) {
        const size_t cut = name.find_last_of("\\:");
        const AnsiString target =
            folder + "\\" + (cut == AnsiString::npos ? name : name.substr(cut + 1));
        for (const AnsiString& file : kept) {
          if (platform::SameFile(target, file)) {
            process = false;
            observer.EntrySkipped(name);
            return;
          }
        }
      });
  zf.OpenArchive();
  zf.ExtractFiles("*.*", 63, "");
  zf.CloseArchive();
}

void SetUpUpdateArchiver(TZipArchiver& zf) {
  zf.ExtractCorruptedFiles = false;
  zf.Options.CreateDirs = false;
  zf.Options.FlushBuffers = true;
  zf.InMemory = false;
  zf.SpanningMode = smNone;
}
