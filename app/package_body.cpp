#include "app/package_body.h"

#include <algorithm>
#include <vector>

#include "http/body_streams.h"
#include "platform/files.h"

TPackageBody::TPackageBody(const AnsiString& path, bool resume, uint64_t bound, bool hashed)
    : hash(hashed ? std::make_unique<platform::TSha256>() : nullptr), limit(bound) {
  if (resume && platform::FileExists(path)) {
    file = std::make_unique<TFileStream>(path, fmOpenReadWrite);
    size = file->Seek(0, soEnd);
    if (static_cast<uint64_t>(size) > limit) {
      truncate(0);
    } else {
      rehash();
    }
  } else {
    file = std::make_unique<TFileStream>(path, fmCreate);
  }
}

void TPackageBody::rehash() {
  if (!hash) {
    file->SetPosition(size);
    return;
  }
  hash->Final();
  std::vector<char> buffer(1 << 16);
  file->SetPosition(0);
  for (int64_t done = 0; done < size;) {
    const int64_t n = file->Read(buffer.data(), std::min<int64_t>(size - done, buffer.size()));
    if (n <= 0) throw EReadError("Stream read error");
    hash->Update(buffer.data(), static_cast<size_t>(n));
    done += n;
  }
  file->SetPosition(size);
}

int64_t TPackageBody::Read(void*, int64_t) {
  return 0;
}

int64_t TPackageBody::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (static_cast<uint64_t>(count) > limit || static_cast<uint64_t>(size) > limit - count) {
    throw ENetBodyTooLong("The body is longer than expected");
  }
  const int64_t n = file->Write(buffer, count);
  if (n > 0) {
    if (hash) hash->Update(buffer, static_cast<size_t>(n));
    size += n;
  }
  return n;
}

int64_t TPackageBody::Seek(int64_t, TSeekOrigin) {
  // The body only ever grows at its end.
  return dropped + size;
}

void TPackageBody::SetSize(int64_t newSize) {
  if (newSize - dropped < size) truncate(std::max<int64_t>(newSize - dropped, 0));
}

void TPackageBody::Restart() {
  dropped += size;
  truncate(0);
}

void TPackageBody::truncate(int64_t newSize) {
  size = newSize;
  file->SetSize(size);
  rehash();
}

platform::TSha256Digest TPackageBody::Digest() {
  return hash ? hash->Final() : platform::TSha256Digest{};
}

bool TPackageBody::Finish() {
  // The package is checked and unpacked right away; forcing it to the disk
  // first would only cost time, as the database's own copy is flushed.
  file.reset();
  return true;
}
