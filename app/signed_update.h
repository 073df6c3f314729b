#pragma once
// The checks of a signed update: the manifest's signature under one of the
// trusted keys, its form, and each downloaded file against its line.

#include <string_view>

#include "app/trusted_keys.h"
#include "app/update_manifest.h"
#include "app/update_messages.h"
#include "app/update_outcome.h"
#include "core/exceptions.h"

// The update failed a check: Result says which refusal, and the message is
// the text the user sees for it.
class EUpdateRefused : public Exception {
 public:
  explicit EUpdateRefused(TUpdateResult result)
      : Exception(OutcomeMessage(result)), Result(result) {}
  TUpdateResult Result;
};

// The manifest when signature is valid for its exact bytes under any of the
// keys and the text is a manifest; else EUpdateRefused (NotSigned).
TUpdateManifest VerifyManifest(const TTrustedKeys& keys, std::string_view manifest,
                               std::string_view signature);

// Raises EUpdateRefused (NotSigned) unless bytes have the size and
// SHA-256 that the manifest's line gives.
void CheckManifestFile(const TManifestFile& expected, std::string_view bytes);
