#pragma once
// The package's body as it arrives, written straight into "qd.zip.part" in
// the working folder, so that memory does not grow with the package and a
// transfer that breaks keeps what came. Its SHA-256 is computed as the bytes
// arrive, and a limit (the signed manifest's size) ends the transfer as soon
// as more bytes come than it allows.
//
// The HTTP client presizes a body stream to an announced length and cuts it
// back when it follows a redirect; here a larger size is only a hint (no
// zeros are written ahead of the bytes), and a smaller one cuts the file.
// The client measures a body by the positions before and after it, and a
// response may turn out to replace the kept bytes only once its body has
// begun; so the positions it sees go on counting across a Restart.

#include <cstdint>
#include <memory>

#include "core/streams.h"
#include "platform/signature.h"

class TPackageBody : public TStream {
 public:
  // Opens path, keeping the bytes already in it when resume is set (they
  // are hashed first), else emptying it; limit bounds the whole file. Without
  // hashed no digest is computed: the unsigned road has nothing to check it
  // against.
  TPackageBody(const AnsiString& path, bool resume, uint64_t limit, bool hashed = true);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return dropped + size; }
  void SetSize(int64_t newSize) override;

  // The bytes in the file.
  int64_t Kept() const { return size; }
  // Drops every byte: the response that arrives replaces the file.
  void Restart();
  // The digest of the bytes in the file (all zeros when not hashed); ends
  // the hash.
  platform::TSha256Digest Digest();
  // Closes the file; false when that fails.
  bool Finish();

 private:
  void rehash();
  void truncate(int64_t newSize);

  std::unique_ptr<TFileStream> file;
  std::unique_ptr<platform::TSha256> hash;
  uint64_t limit;
  int64_t size = 0;
  // Bytes dropped by Restart, which the positions still count.
  int64_t dropped = 0;
};
