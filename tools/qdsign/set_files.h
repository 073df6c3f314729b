#pragma once
// What qdsign learns about the files of an update set: the size and SHA-256
// of a file, of the database (qd.upd) inside a package, and of what a delta
// makes of a base.

#include <cstdint>
#include <optional>
#include <string>

#include "app/update_manifest.h"

// The size and digest of a file, read in pieces straight into one buffer (no
// stream buffer between), as `openssl dgst` reads; nullopt when it cannot be
// read.
std::optional<TManifestFile> FileFacts(const std::string& path);

// The size and digest of the one entry named qd.upd (in any folder, letter
// case aside) inside the ZIP archive at path; raises Exception saying why
// when the archive cannot be read or holds no such entry or more than one.
TManifestFile DatabaseFacts(const std::string& packagePath);

// Applies the delta at deltaPath to the base at basePath, writing at most
// maxTargetSize bytes into a scratch file that is removed again; the size and
// digest of the result. Raises Exception saying why when the delta is damaged
// or a file cannot be read.
TManifestFile AppliedDeltaFacts(const std::string& basePath, const std::string& deltaPath,
                                uint64_t maxTargetSize);

// Applies the delta to the base, writing the result to targetPath; the
// number of bytes written. Raises as above.
uint64_t ApplyDeltaFile(const std::string& basePath, const std::string& deltaPath,
                        const std::string& targetPath, uint64_t maxTargetSize);
