#include "app/signed_update.h"

namespace {

[[noreturn]] void notSigned() {
  throw EUpdateRefused(TUpdateResult::NotSigned);
}

}  // namespace

TUpdateManifest VerifyManifest(const TTrustedKeys& keys, std::string_view manifest,
                               std::string_view signature) {
  if (manifest.size() > MaxManifestSize || signature.size() > MaxManifestSignatureSize) {
    notSigned();
  }
  bool signedByPublisher = false;
  for (const auto& key : keys) {
    if (platform::VerifyP256Signature(key, manifest, signature)) {
      signedByPublisher = true;
      break;
    }
  }
  if (!signedByPublisher) notSigned();
  // Only text that the publisher signed is parsed.
  const auto parsed = ParseUpdateManifest(manifest);
  if (!parsed) notSigned();
  return *parsed;
}

void CheckManifestFile(const TManifestFile& expected, std::string_view bytes) {
  if (bytes.size() != expected.Size || platform::Sha256(bytes) != expected.Sha256) notSigned();
}
