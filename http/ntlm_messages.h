#pragma once
// The three messages of NTLM (MS-NLMP) with NTLMv2 responses only: the
// client's NEGOTIATE, the server's CHALLENGE (read by a bounded parser) and
// the client's AUTHENTICATE. LM and NTLMv1 responses are never made; the LM
// field of AUTHENTICATE is all zeros, as MS-NLMP allows when NTLMv2 is used.
//
//   AnsiString negotiate = NtlmNegotiateMessage();
//   std::optional<TNtlmChallenge> challenge = ParseNtlmChallenge(bytes);
//   AnsiString authenticate = NtlmAuthenticateMessage(*challenge, identity, nonce, now);

#include <cstdint>
#include <optional>

#include "core/ansistring.h"

// The flags the client asks for: Unicode and OEM text, the target's name,
// NTLM, extended session security, 128- and 56-bit keys, always sign.
constexpr uint32_t kNtlmNegotiateFlags = 0xA0088207u;
constexpr uint32_t kNtlmUnicode = 0x00000001u;
// The server's flag for a CHALLENGE that carries target information.
constexpr uint32_t kNtlmTargetInfo = 0x00800000u;

// A CHALLENGE message is refused when it is larger than this.
constexpr size_t MaxNtlmChallengeBytes = 8 * 1024;

struct TNtlmChallenge {
  uint32_t Flags = 0;
  AnsiString ServerChallenge;  // 8 bytes
  AnsiString TargetInfo;       // the AV pairs, raw, as sent
  // The server's time (MsvAvTimestamp) from the AV pairs, when given.
  std::optional<uint64_t> Timestamp;
};

// The user as NTLM names it: "DOMAIN\\user" gives both, "user@REALM" is
// a user name with an empty domain, a plain name has no domain.
struct TNtlmIdentity {
  AnsiString User;
  AnsiString Domain;
  AnsiString Password;
};
TNtlmIdentity NtlmIdentity(const AnsiString& AUsername, const AnsiString& APassword);

AnsiString NtlmNegotiateMessage();

// None for bytes that are no CHALLENGE message, or whose target
// information (read only when its flag is set) lies outside them. The
// target's name is not used, and servers that send it with a stray offset
// are still answered.
std::optional<TNtlmChallenge> ParseNtlmChallenge(const AnsiString& ABytes);

// NTOWFv2: HMAC-MD5 under the MD4 of the UTF-16 password, over the UTF-16
// of the upper-case user name and the domain.
AnsiString NtlmV2Key(const TNtlmIdentity& AIdentity);

// The NTLMv2 response (NTProofStr, then the client's blob) for the
// challenge, the 8-byte client nonce and the time (100 ns units since
// 1601, the server's when it sent one).
AnsiString NtlmV2Response(const AnsiString& AKey, const TNtlmChallenge& AChallenge,
                          const AnsiString& AClientNonce, uint64_t ATime);

AnsiString NtlmAuthenticateMessage(const TNtlmChallenge& AChallenge, const TNtlmIdentity& AIdentity,
                                   const AnsiString& AClientNonce, uint64_t ANow);

// The current time in NTLM's units: 100 ns since 1601-01-01 UTC.
uint64_t NtlmTimeNow();
