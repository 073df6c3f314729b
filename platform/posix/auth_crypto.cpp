// Hashes, HMAC-MD5 and random bytes over OpenSSL's libcrypto. MD4 lives in
// OpenSSL 3's legacy provider, which is loaded on first use beside the
// default one.

#include "platform/auth_crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace platform {

namespace {

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct MdFree {
  void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};

// The legacy provider beside the default one (which loading another
// provider would otherwise leave out), loaded on first use and unloaded when
// the process ends, before the library cleans up.
class TLegacyProviders {
 public:
  TLegacyProviders()
      : legacy(OSSL_PROVIDER_load(nullptr, "legacy")),
        fallback(OSSL_PROVIDER_load(nullptr, "default")) {}
  ~TLegacyProviders() {
    if (fallback != nullptr) OSSL_PROVIDER_unload(fallback);
    if (legacy != nullptr) OSSL_PROVIDER_unload(legacy);
  }
  TLegacyProviders(const TLegacyProviders&) = delete;
  TLegacyProviders& operator=(const TLegacyProviders&) = delete;

 private:
  OSSL_PROVIDER* legacy;
  OSSL_PROVIDER* fallback;
};

void loadLegacyProvider() {
  static const TLegacyProviders providers;
}

std::unique_ptr<EVP_MD, MdFree> fetch(TAuthHash kind) {
  const char* name = "SHA256";
  const char* properties = nullptr;
  switch (kind) {
    case TAuthHash::Md4:
      loadLegacyProvider();
      name = "MD4";
      properties = "provider=legacy";
      break;
    case TAuthHash::Md5:
      name = "MD5";
      break;
    case TAuthHash::Sha256:
      break;
  }
  std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, name, properties));
  if (!md) throw std::runtime_error(std::string("The hash ") + name + " is not available");
  return md;
}

}  // namespace

std::string AuthHash(TAuthHash kind, std::string_view data) {
  const auto md = fetch(kind);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out, &length) != 1) {
    throw std::runtime_error("The hash failed");
  }
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string HmacMd5(std::string_view key, std::string_view data) {
  const auto md = fetch(TAuthHash::Md5);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(md.get(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
           &length) == nullptr) {
    throw std::runtime_error("HMAC-MD5 failed");
  }
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string RandomBytes(size_t count) {
  std::string out(count, '\0');
  if (count > 0 &&
      RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("No random bytes available");
  }
  return out;
}

}  // namespace platform
