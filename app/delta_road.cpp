#include "app/delta_road.h"

#include <vector>

#include "app/signed_update.h"
#include "core/streams.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "vcdiff/vcdiff_decoder.h"

namespace {

AnsiString installedDatabasePath() {
  return platform::GetSystemDirectory() + "\\qdztempl.dll";
}

// The SHA-256 of a file read in pieces.
platform::TSha256Digest digestOf(TStream& file) {
  platform::TSha256 hash;
  std::vector<char> buffer(1 << 16);
  file.SetPosition(0);
  for (int64_t n; (n = file.Read(buffer.data(), static_cast<int64_t>(buffer.size()))) > 0;) {
    hash.Update(buffer.data(), static_cast<size_t>(n));
  }
  return hash.Final();
}

}  // namespace

std::optional<platform::TSha256Digest> InstalledDatabaseDigest() {
  const AnsiString path = installedDatabasePath();
  if (!platform::FileExists(path)) return std::nullopt;
  try {
    TFileStream file(path, fmOpenRead | fmShareDenyNone);
    return digestOf(file);
  } catch (const EStreamError&) {
    return std::nullopt;
  }
}

const TManifestDelta* DeltaFor(const TUpdateManifest& manifest,
                               const platform::TSha256Digest& installed) {
  for (const TManifestDelta& delta : manifest.Deltas) {
    if (delta.From == installed) return &delta;
  }
  return nullptr;
}

void ApplyDeltaToInstalled(const AnsiString& deltaPath, const TManifestFile& database) {
  const AnsiString result = "qd.upd.part";
  bool good = false;
  try {
    TFileStream source(installedDatabasePath(), fmOpenRead | fmShareDenyNone);
    TFileStream delta(deltaPath, fmOpenRead | fmShareDenyNone);
    TFileStream target(result, fmCreate);
    const uint64_t size = ApplyVcdiff(source, delta, target, database.Size);
    good = size == database.Size && digestOf(target) == database.Sha256 && target.FlushBuffers();
  } catch (...) {
    platform::DeleteFile(result);
    throw;
  }
  if (!good) {
    platform::DeleteFile(result);
    throw EUpdateRefused(TUpdateResult::NotSigned);
  }
  platform::DeleteFile("qd.upd");
  if (!platform::RenameFile(result, "qd.upd")) {
    platform::DeleteFile(result);
    throw EFCreateError("Cannot create file \"qd.upd\"");
  }
}
