#pragma once
// The package's transfer as offices need it: the body streams into
// "qd.zip.part" in the working folder; a transfer that breaks after its head
// arrived is resumed in the same run (up to three more times, after waits
// of one, two and four times QD_RETRY_BASE_MS), and a part that a broken run
// left is resumed by the next one. Resuming asks for the rest with
// "Range: bytes=N-" and "If-Range:" the validator of the response that
// began the part (its strong ETag, else its Last-Modified), which is kept in
// "qd.zip.part.validator" beside it: a server whose file changed since sends
// it whole (200), which replaces the part; a part that the server cannot
// continue (416) is dropped and the package fetched once from the start.
// Without a validator a part is never continued.

#include <cstdint>
#include <functional>

#include "core/ansistring.h"
#include "http/http_client.h"
#include "platform/signature.h"

// The names of the part and of its validator, in the working folder.
extern const char* const PackagePartName;
extern const char* const PackageValidatorName;

struct TPackageArrival {
  uint64_t Size = 0;
  platform::TSha256Digest Sha256{};
};

// The hooks of a transfer: a body starts (its announced length, 0 when
// unknown) with offset bytes already kept; work events with counts that
// include those bytes; bytes that arrived; a wait before the next attempt
// (called every few tens of milliseconds, so that a dialog stays alive).
struct TPackageHooks {
  std::function<void(int64_t length, int64_t offset)> Body;
  std::function<void(TWorkMode mode, int64_t count)> Work;
  std::function<void(int64_t bytes)> Bytes;
  std::function<void()> Waiting;
};

// The first wait before a retry, in milliseconds: QD_RETRY_BASE_MS from the
// environment when it is a number of 0 or more, else the built-in 1000.
int RetryBaseMs();

// Fetches url into the part (the package's, or the file part names, whose
// validator is kept in part + ".validator"), resuming it when it can; at
// most limit bytes in all. Returns what arrived, with the part closed;
// raises the failure of the last attempt, keeping the part for a later run
// when a validator allows it. Without hashed the arrival's digest is not
// computed (all zeros).
TPackageArrival FetchPackage(TNetHTTP& http, const AnsiString& url, uint64_t limit,
                             const TPackageHooks& hooks, const AnsiString& part = PackagePartName,
                             bool hashed = true);

// Removes the part and its validator, so that nothing of a refused file
// stays.
void DiscardPackagePart(const AnsiString& part = PackagePartName);
