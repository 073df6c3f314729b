// Hashes, HMAC-MD5 and random bytes over CNG (bcrypt.dll), loaded when
// first needed so that the program still starts without it.

#include "platform/auth_crypto.h"

#include "platform/win32/windows_api.h"
// windows_api.h comes first: bcrypt.h needs the types that windows.h defines.
#include <bcrypt.h>

#include <mutex>
#include <stdexcept>

namespace platform {

namespace {

using OpenAlgorithmProvider = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
using CloseAlgorithmProvider = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, ULONG);
using CreateHash = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR,
                                     ULONG, ULONG);
using HashData = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using FinishHash = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using DestroyHash = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE);
using GenRandom = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);

struct Cng {
  bool loaded = false;
  OpenAlgorithmProvider openAlgorithmProvider = nullptr;
  CloseAlgorithmProvider closeAlgorithmProvider = nullptr;
  CreateHash createHash = nullptr;
  HashData hashData = nullptr;
  FinishHash finishHash = nullptr;
  DestroyHash destroyHash = nullptr;
  GenRandom genRandom = nullptr;
};

template <typename F>
bool resolve(HMODULE module, const char* name, F& out) {
  out = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  return out != nullptr;
}

const Cng& cng() {
  static const Cng loaded = [] {
    Cng c;
    HMODULE module = ::LoadLibraryA("bcrypt.dll");
    if (module == nullptr) return c;
    c.loaded = resolve(module, "BCryptOpenAlgorithmProvider", c.openAlgorithmProvider) &&
               resolve(module, "BCryptCloseAlgorithmProvider", c.closeAlgorithmProvider) &&
               resolve(module, "BCryptCreateHash", c.createHash) &&
               resolve(module, "BCryptHashData", c.hashData) &&
               resolve(module, "BCryptFinishHash", c.finishHash) &&
               resolve(module, "BCryptDestroyHash", c.destroyHash) &&
               resolve(module, "BCryptGenRandom", c.genRandom);
    return c;
  }();
  return loaded;
}

bool ok(NTSTATUS status) {
  return status >= 0;
}

// One hash or HMAC over data, with the algorithm opened for the call.
std::string hash(const wchar_t* algorithm, bool hmac, std::string_view key, std::string_view data,
                 size_t length) {
  const Cng& c = cng();
  if (!c.loaded) throw std::runtime_error("bcrypt.dll cannot be loaded");
  BCRYPT_ALG_HANDLE provider = nullptr;
  if (!ok(c.openAlgorithmProvider(&provider, algorithm, nullptr,
                                  hmac ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0))) {
    throw std::runtime_error("The hash is not available");
  }
  BCRYPT_HASH_HANDLE handle = nullptr;
  std::string out(length, '\0');
  const bool done =
      ok(c.createHash(provider, &handle, nullptr, 0,
                      reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                      static_cast<ULONG>(key.size()), 0)) &&
      ok(c.hashData(handle, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                    static_cast<ULONG>(data.size()), 0)) &&
      ok(c.finishHash(handle, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(length), 0));
  if (handle != nullptr) c.destroyHash(handle);
  c.closeAlgorithmProvider(provider, 0);
  if (!done) throw std::runtime_error("The hash failed");
  return out;
}

}  // namespace

std::string AuthHash(TAuthHash kind, std::string_view data) {
  switch (kind) {
    case TAuthHash::Md4:
      return hash(BCRYPT_MD4_ALGORITHM, false, {}, data, 16);
    case TAuthHash::Md5:
      return hash(BCRYPT_MD5_ALGORITHM, false, {}, data, 16);
    case TAuthHash::Sha256:
      break;
  }
  return hash(BCRYPT_SHA256_ALGORITHM, false, {}, data, 32);
}

std::string HmacMd5(std::string_view key, std::string_view data) {
  return hash(BCRYPT_MD5_ALGORITHM, true, key, data, 16);
}

std::string RandomBytes(size_t count) {
  const Cng& c = cng();
  std::string out(count, '\0');
  if (count > 0 &&
      (!c.loaded || !ok(c.genRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()),
                                    static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))) {
    throw std::runtime_error("No random bytes available");
  }
  return out;
}

}  // namespace platform
