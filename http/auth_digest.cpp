#include "http/auth_digest.h"

#include <stdexcept>

#include "platform/auth_crypto.h"

namespace {

struct TAlgorithm {
  const char* Name;
  platform::TAuthHash Hash;
  bool Session;
};

// Strongest first.
constexpr TAlgorithm kAlgorithms[] = {{"SHA-256", platform::TAuthHash::Sha256, false},
                                      {"SHA-256-sess", platform::TAuthHash::Sha256, true},
                                      {"MD5", platform::TAuthHash::Md5, false},
                                      {"MD5-sess", platform::TAuthHash::Md5, true}};

const TAlgorithm* findAlgorithm(const AnsiString& name) {
  for (const TAlgorithm& a : kAlgorithms) {
    if (SameText(a.Name, name)) return &a;
  }
  return nullptr;
}

AnsiString hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  AnsiString out;
  for (const char c : bytes) {
    out += digits[(static_cast<unsigned char>(c) >> 4) & 0xf];
    out += digits[static_cast<unsigned char>(c) & 0xf];
  }
  return out;
}

// A quoted string with '"' and '\' escaped.
AnsiString quoted(const AnsiString& text) {
  AnsiString out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// True when the comma-separated "qop" list holds "auth".
bool offersAuth(const AnsiString& qop) {
  size_t start = 0;
  while (start <= qop.size()) {
    size_t end = qop.find(',', start);
    if (end == AnsiString::npos) end = qop.size();
    if (SameText(Trim(qop.substr(start, end - start)), "auth")) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

void TNetDigestAuthentication::Reset() {
  RetryCount = 0;
  Step = 0;
  FAnswered = false;
  FNonceCount = 0;
}

TNetAuthAction TNetDigestAuthentication::NextAction() {
  ++RetryCount;
  const std::vector<TNetAuthChallenge> all =
      Challenge ? ParseAuthChallengeList(*Challenge) : std::vector<TNetAuthChallenge>();
  const TNetAuthChallenge* best = nullptr;
  const TAlgorithm* bestAlgorithm = nullptr;
  for (const TNetAuthChallenge& c : all) {
    if (!SameText(c.Scheme, "Digest") || c.Param("nonce").empty()) continue;
    const TAlgorithm* a = findAlgorithm(c.HasParam("algorithm") ? c.Param("algorithm") : "MD5");
    if (a == nullptr || (c.HasParam("qop") && !offersAuth(c.Param("qop")))) continue;
    if (bestAlgorithm == nullptr || a < bestAlgorithm) {
      best = &c;
      bestAlgorithm = a;
    }
  }
  if (best == nullptr) return aaFail;
  // A second challenge after a value was sent refuses the credentials,
  // unless it only says that the nonce has gone stale.
  if (FAnswered && !SameText(best->Param("stale"), "true")) return aaFail;
  Realm = best->Param("realm");
  if (GetUsername().empty()) return aaAskProgram;
  FChallenge = *best;
  FAlgorithm = bestAlgorithm->Name;
  FQopAuth = best->HasParam("qop");
  FNonceCount = 0;
  FAnswered = true;
  Step = 1;
  return aaSend;
}

AnsiString TNetDigestAuthentication::AuthorizationValue() {
  if (!FAnswered) return AnsiString();
  const TAlgorithm* algorithm = findAlgorithm(FAlgorithm);
  // A library that cannot hash fails the request like any network error.
  const auto h = [algorithm](const AnsiString& text) {
    try {
      return hexOf(platform::AuthHash(algorithm->Hash, text));
    } catch (const std::runtime_error& e) {
      throw ENetException(e.what());
    }
  };
  const AnsiString nonce = FChallenge.Param("nonce");
  AnsiString cnonce = ClientNonce;
  if (cnonce.empty()) {
    try {
      cnonce = hexOf(platform::RandomBytes(16));
    } catch (const std::runtime_error& e) {
      throw ENetException(e.what());
    }
  }
  ++FNonceCount;
  const AnsiString nc = LowerCase(IntToHex(FNonceCount, 8));
  AnsiString ha1 = h(GetUsername() + ":" + Realm + ":" + GetPassword());
  if (algorithm->Session) ha1 = h(ha1 + ":" + nonce + ":" + cnonce);
  const AnsiString ha2 = h(RequestMethod + ":" + RequestUri);
  const AnsiString response = FQopAuth
                                  ? h(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2)
                                  : h(ha1 + ":" + nonce + ":" + ha2);
  AnsiString value = "Digest username=" + quoted(GetUsername()) + ", realm=" + quoted(Realm) +
                     ", nonce=" + quoted(nonce) + ", uri=" + quoted(RequestUri) +
                     ", algorithm=" + algorithm->Name + ", response=" + quoted(response);
  if (FQopAuth) value += ", qop=auth, nc=" + nc + ", cnonce=" + quoted(cnonce);
  if (FChallenge.HasParam("opaque")) value += ", opaque=" + quoted(FChallenge.Param("opaque"));
  return value;
}

TNetAuthenticationClass DigestAuthenticationClass() {
  return {[] { return std::make_unique<TNetDigestAuthentication>(); }, "TNetDigestAuthentication"};
}
