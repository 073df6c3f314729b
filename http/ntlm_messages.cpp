#include "http/ntlm_messages.h"

#include <chrono>

#include "platform/auth_crypto.h"
#include "platform/codepage.h"

namespace {

const char kSignature[] = "NTLMSSP";  // with its zero byte, 8 bytes

// The UTF-16LE bytes of ANSI text.
AnsiString utf16le(const AnsiString& text) {
  AnsiString out;
  for (const char16_t c : platform::AnsiToUtf16(text)) {
    out += static_cast<char>(c & 0xff);
    out += static_cast<char>((c >> 8) & 0xff);
  }
  return out;
}

void putLe(AnsiString& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Reads little-endian fields of a message; reading past its end fails the
// whole parse rather than looking beyond the bytes given.
class TNtlmCursor {
 public:
  TNtlmCursor(const AnsiString& bytes, size_t at) : s(bytes), i(at) {}
  bool Read(int bytes, uint64_t& value) {
    if (i > s.size() || s.size() - i < static_cast<size_t>(bytes)) return false;
    value = 0;
    for (int k = 0; k < bytes; ++k) {
      value |= static_cast<uint64_t>(static_cast<unsigned char>(s[i + k])) << (8 * k);
    }
    i += static_cast<size_t>(bytes);
    return true;
  }
  // A security buffer (length, allocated length, offset) and the bytes it
  // names, which must lie within the message.
  bool Buffer(AnsiString& out) {
    uint64_t length = 0, allocated = 0, offset = 0;
    if (!Read(2, length) || !Read(2, allocated) || !Read(4, offset)) return false;
    if (offset > s.size() || s.size() - offset < length) return false;
    out = s.substr(offset, length);
    return true;
  }

 private:
  const AnsiString& s;
  size_t i;
};

// MsvAvTimestamp from AV pairs; the pairs end with MsvAvEOL or the bytes.
std::optional<uint64_t> timestampOf(const AnsiString& info) {
  TNtlmCursor c(info, 0);
  size_t at = 0;
  for (;;) {
    uint64_t id = 0, length = 0;
    if (!c.Read(2, id) || !c.Read(2, length) || id == 0) return std::nullopt;
    at += 4;
    if (info.size() - at < length) return std::nullopt;
    if (id == 7 && length == 8) {
      uint64_t value = 0;
      c.Read(8, value);
      return value;
    }
    uint64_t skipped = 0;
    for (uint64_t k = 0; k < length; ++k) c.Read(1, skipped);
    at += length;
  }
}

}  // namespace

TNtlmIdentity NtlmIdentity(const AnsiString& AUsername, const AnsiString& APassword) {
  TNtlmIdentity id;
  id.Password = APassword;
  const size_t slash = AUsername.find('\\');
  if (slash != AnsiString::npos) {
    id.Domain = AUsername.substr(0, slash);
    id.User = AUsername.substr(slash + 1);
  } else {
    id.User = AUsername;
  }
  return id;
}

AnsiString NtlmNegotiateMessage() {
  AnsiString m(kSignature, sizeof kSignature);
  putLe(m, 1, 4);
  putLe(m, kNtlmNegotiateFlags, 4);
  // Empty domain and workstation buffers, pointing at the end of the
  // fixed part.
  for (int i = 0; i < 2; ++i) {
    putLe(m, 0, 4);
    putLe(m, 32, 4);
  }
  return m;
}

std::optional<TNtlmChallenge> ParseNtlmChallenge(const AnsiString& ABytes) {
  if (ABytes.size() > MaxNtlmChallengeBytes || ABytes.size() < 32) return std::nullopt;
  if (ABytes.compare(0, sizeof kSignature, AnsiString(kSignature, sizeof kSignature)) != 0) {
    return std::nullopt;
  }
  TNtlmCursor c(ABytes, sizeof kSignature);
  uint64_t type = 0, nameFields = 0, flags = 0;
  TNtlmChallenge challenge;
  if (!c.Read(4, type) || type != 2 || !c.Read(8, nameFields) || !c.Read(4, flags)) {
    return std::nullopt;
  }
  challenge.Flags = static_cast<uint32_t>(flags);
  challenge.ServerChallenge = ABytes.substr(24, 8);
  // The target information follows 8 reserved bytes; old servers send a
  // message of 32 bytes without it.
  if ((challenge.Flags & kNtlmTargetInfo) != 0) {
    TNtlmCursor info(ABytes, 40);
    if (!info.Buffer(challenge.TargetInfo)) return std::nullopt;
    challenge.Timestamp = timestampOf(challenge.TargetInfo);
  }
  return challenge;
}

AnsiString NtlmV2Key(const TNtlmIdentity& AIdentity) {
  const AnsiString passwordHash =
      platform::AuthHash(platform::TAuthHash::Md4, utf16le(AIdentity.Password));
  return platform::HmacMd5(passwordHash,
                           utf16le(platform::AnsiUpperCase(AIdentity.User) + AIdentity.Domain));
}

AnsiString NtlmV2Response(const AnsiString& AKey, const TNtlmChallenge& AChallenge,
                          const AnsiString& AClientNonce, uint64_t ATime) {
  AnsiString blob("\x01\x01\0\0\0\0\0\0", 8);
  putLe(blob, ATime, 8);
  blob += AClientNonce;
  putLe(blob, 0, 4);
  blob += AChallenge.TargetInfo;
  putLe(blob, 0, 4);
  return platform::HmacMd5(AKey, AChallenge.ServerChallenge + blob) + blob;
}

AnsiString NtlmAuthenticateMessage(const TNtlmChallenge& AChallenge, const TNtlmIdentity& AIdentity,
                                   const AnsiString& AClientNonce, uint64_t ANow) {
  const bool unicode = (AChallenge.Flags & kNtlmUnicode) != 0;
  const auto text = [unicode](const AnsiString& s) { return unicode ? utf16le(s) : s; };
  const AnsiString lm(24, '\0');
  const AnsiString nt = NtlmV2Response(NtlmV2Key(AIdentity), AChallenge, AClientNonce,
                                       AChallenge.Timestamp.value_or(ANow));
  const AnsiString fields[] = {lm,       nt,          text(AIdentity.Domain), text(AIdentity.User),
                               text(""), AnsiString()};
  constexpr size_t fixed = 64;
  AnsiString m(kSignature, sizeof kSignature);
  putLe(m, 3, 4);
  AnsiString payload;
  for (const AnsiString& f : fields) {
    putLe(m, f.size(), 2);
    putLe(m, f.size(), 2);
    putLe(m, fixed + payload.size(), 4);
    payload += f;
  }
  const uint32_t flags = (AChallenge.Flags & kNtlmNegotiateFlags) | (unicode ? kNtlmUnicode : 2u);
  putLe(m, flags & ~(unicode ? 2u : kNtlmUnicode), 4);
  return m + payload;
}

uint64_t NtlmTimeNow() {
  const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  return (static_cast<uint64_t>(since1970) + 11644473600ull * 1000000ull) * 10ull;
}
