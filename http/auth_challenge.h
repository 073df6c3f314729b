#pragma once
// The challenges of "WWW-Authenticate" and "Proxy-Authenticate" values
// (RFC 7235): a scheme name, then either one token68 (as NTLM and Negotiate
// send their messages) or a comma-separated list of name=value parameters
// (as Digest and Basic do). One value may hold several challenges.
//
//   std::vector<TNetAuthChallenge> found;
//   ParseAuthChallenges("Digest realm=\"a\", nonce=\"n\", NTLM", found);
//   // found[0].Scheme == "Digest", found[0].Param("nonce") == "n"
//   // found[1].Scheme == "NTLM"
//
// The parser is bounded: a value longer than MaxChallengeText, or with more
// than MaxChallenges challenges or MaxChallengeParams parameters in one,
// is refused as a whole.

#include <utility>
#include <vector>

#include "core/ansistring.h"
#include "core/stringlist.h"

struct TNetAuthChallenge {
  AnsiString Scheme;
  AnsiString Token68;
  std::vector<std::pair<AnsiString, AnsiString>> Params;

  // The value of the parameter named AName (any case), unquoted; empty when
  // it is absent.
  AnsiString Param(const AnsiString& AName) const;
  bool HasParam(const AnsiString& AName) const;
};

constexpr size_t MaxChallengeText = 16 * 1024;
constexpr size_t MaxChallenges = 16;
constexpr size_t MaxChallengeParams = 32;

// Appends the challenges of one header value to AOut; false (and AOut as it
// was) for a value that does not follow the grammar or breaks a bound.
bool ParseAuthChallenges(const AnsiString& AValue, std::vector<TNetAuthChallenge>& AOut);

// The challenges of every value in the list, values that do not parse left
// out.
std::vector<TNetAuthChallenge> ParseAuthChallengeList(const TStringList& ALines);

// The first challenge of the scheme (any case), or none.
const TNetAuthChallenge* FindChallenge(const std::vector<TNetAuthChallenge>& AChallenges,
                                       const AnsiString& AScheme);
