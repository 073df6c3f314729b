#pragma once
// The hashes and keyed hashes that proxy sign-in schemes are built from,
// and random bytes for their client nonces, from the system's cryptographic
// library (libcrypto on Linux, CNG on Windows). Each call raises
// std::runtime_error when the library cannot provide what is asked.
//
//   std::string digest = platform::AuthHash(platform::TAuthHash::Md5, "text");
//   std::string mac = platform::HmacMd5(key, message);

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class TAuthHash { Md4, Md5, Sha256 };

// The raw digest of data (16 bytes for MD4 and MD5, 32 for SHA-256).
std::string AuthHash(TAuthHash kind, std::string_view data);

// The raw HMAC-MD5 of data under key (16 bytes).
std::string HmacMd5(std::string_view key, std::string_view data);

// count bytes from the system's random source.
std::string RandomBytes(size_t count);

}  // namespace platform
