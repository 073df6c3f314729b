#pragma once
// The delta road of a version 2 manifest: when the installed database is the
// base of one of the manifest's deltas, the update is that delta applied to
// it, checked against the manifest's database line, and the package is not
// fetched at all.

#include <optional>

#include "app/update_manifest.h"
#include "core/ansistring.h"
#include "platform/signature.h"

// The SHA-256 of the installed database (the system folder's
// "qdztempl.dll"), or nullopt when there is none to read.
std::optional<platform::TSha256Digest> InstalledDatabaseDigest();

// The manifest's delta whose base has the digest, or null.
const TManifestDelta* DeltaFor(const TUpdateManifest& manifest,
                               const platform::TSha256Digest& installed);

// Applies the delta file at deltaPath to the installed database and leaves
// the result as "qd.upd" in the working folder, exactly as unpacking the
// package would. The result is written beside it first and becomes "qd.upd"
// only when its size and SHA-256 are the database line's; a damaged delta
// raises EVcdiffError, a result that differs EUpdateRefused (NotSigned), and
// nothing of either is left behind.
void ApplyDeltaToInstalled(const AnsiString& deltaPath, const TManifestFile& database);
