#include "http/auth_challenge.h"

#include <cstring>

#include "core/ansistring.h"

namespace {

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken68Char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("-._~+/", c) != nullptr;
}

// A reader over one header value; every step stays within the text.
class TChallengeReader {
 public:
  explicit TChallengeReader(const AnsiString& text) : s(text) {}

  bool AtEnd() const { return i >= s.size(); }
  char Peek() const { return AtEnd() ? '\0' : s[i]; }
  void SkipSpace() {
    while (!AtEnd() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  // Skips blanks and the empty list elements that RFC 7230's list rule
  // allows; true when at least one comma was passed.
  bool SkipSeparators() {
    bool comma = false;
    for (;;) {
      SkipSpace();
      if (Peek() != ',') return comma;
      comma = true;
      ++i;
    }
  }
  AnsiString Token() {
    const size_t start = i;
    while (!AtEnd() && isTokenChar(s[i])) ++i;
    return s.substr(start, i - start);
  }
  // A quoted string after its opening quote, with quoted pairs undone;
  // false when the closing quote is missing.
  bool Quoted(AnsiString& out) {
    ++i;
    while (!AtEnd()) {
      const char c = s[i++];
      if (c == '"') return true;
      if (c == '\\') {
        if (AtEnd()) return false;
        out += s[i++];
      } else {
        out += c;
      }
    }
    return false;
  }
  // True when a token68 starts here that runs to the end of its challenge:
  // its characters, any "=" padding, then only blanks before a comma or the
  // end. A parameter "name=value" does not match, as a value follows its "=".
  bool Token68(AnsiString& out) {
    size_t j = i;
    while (j < s.size() && isToken68Char(s[j])) ++j;
    if (j == i) return false;
    while (j < s.size() && s[j] == '=') ++j;
    size_t k = j;
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
    if (k < s.size() && s[k] != ',') return false;
    out = s.substr(i, j - i);
    i = k;
    return true;
  }
  // True when "name = value" follows (blanks allowed around "="), which
  // makes the next element a parameter rather than a new challenge or a
  // token68 with its "=" padding.
  bool ParamAhead() const {
    size_t j = i;
    while (j < s.size() && isTokenChar(s[j])) ++j;
    if (j == i) return false;
    while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
    if (j >= s.size() || s[j] != '=') return false;
    ++j;
    while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
    return j < s.size() && (s[j] == '"' || isTokenChar(s[j]));
  }
  void Advance() { ++i; }

 private:
  const AnsiString& s;
  size_t i = 0;
};

bool parseParam(TChallengeReader& r, TNetAuthChallenge& challenge) {
  if (challenge.Params.size() >= MaxChallengeParams) return false;
  AnsiString name = r.Token();
  r.SkipSpace();
  if (r.Peek() != '=') return false;
  r.Advance();
  r.SkipSpace();
  AnsiString value;
  if (r.Peek() == '"') {
    if (!r.Quoted(value)) return false;
  } else {
    value = r.Token();
    if (value.empty()) return false;
  }
  challenge.Params.emplace_back(std::move(name), std::move(value));
  return true;
}

}  // namespace

AnsiString TNetAuthChallenge::Param(const AnsiString& AName) const {
  for (const auto& [name, value] : Params) {
    if (SameText(name, AName)) return value;
  }
  return AnsiString();
}

bool TNetAuthChallenge::HasParam(const AnsiString& AName) const {
  for (const auto& param : Params) {
    if (SameText(param.first, AName)) return true;
  }
  return false;
}

bool ParseAuthChallenges(const AnsiString& AValue, std::vector<TNetAuthChallenge>& AOut) {
  if (AValue.size() > MaxChallengeText) return false;
  std::vector<TNetAuthChallenge> found;
  TChallengeReader r(AValue);
  r.SkipSeparators();
  while (!r.AtEnd()) {
    if (found.size() >= MaxChallenges) return false;
    TNetAuthChallenge challenge;
    challenge.Scheme = r.Token();
    if (challenge.Scheme.empty()) return false;
    const char after = r.Peek();
    if (after != '\0' && after != ' ' && after != '\t' && after != ',') return false;
    r.SkipSpace();
    if (!r.AtEnd() && r.Peek() != ',') {
      if (!r.ParamAhead() && r.Token68(challenge.Token68)) {
        // The token68 is the whole of the challenge's data.
      } else {
        if (!parseParam(r, challenge)) return false;
        // Further parameters follow commas; an element that is no
        // "name=value" starts the next challenge.
        for (;;) {
          const bool comma = r.SkipSeparators();
          if (r.AtEnd()) break;
          if (!comma) return false;
          if (!r.ParamAhead()) break;
          if (!parseParam(r, challenge)) return false;
        }
        found.push_back(std::move(challenge));
        continue;
      }
    }
    found.push_back(std::move(challenge));
    const bool comma = r.SkipSeparators();
    if (!r.AtEnd() && !comma) return false;
  }
  for (auto& c : found) AOut.push_back(std::move(c));
  return true;
}

std::vector<TNetAuthChallenge> ParseAuthChallengeList(const TStringList& ALines) {
  std::vector<TNetAuthChallenge> out;
  for (int i = 0; i < ALines.Count(); ++i) {
    if (out.size() >= MaxChallenges) break;
    ParseAuthChallenges(ALines[i], out);
  }
  return out;
}

const TNetAuthChallenge* FindChallenge(const std::vector<TNetAuthChallenge>& AChallenges,
                                       const AnsiString& AScheme) {
  for (const auto& c : AChallenges) {
    if (SameText(c.Scheme, AScheme)) return &c;
  }
  return nullptr;
}
