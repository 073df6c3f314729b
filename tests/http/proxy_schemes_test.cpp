// The schemes that answer a proxy beside Basic: the challenge parser, the
// Base64 decoder, and Digest and NTLMv2 against published examples. They
// are used here without registering them, so that the registry of this
// program keeps Basic alone.

#include <gtest/gtest.h>

#include "http/auth_challenge.h"
#include "http/auth_digest.h"
#include "http/auth_ntlm.h"
#include "http/decoder_mime.h"
#include "http/encoder_mime.h"
#include "http/ntlm_messages.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Challenges written as "scheme|token68|name=value;name=value" per challenge.
std::string Describe(const std::vector<TNetAuthChallenge>& list) {
  std::string out;
  for (const auto& c : list) {
    if (!out.empty()) out += " / ";
    out += c.Scheme + "|" + c.Token68 + "|";
    for (size_t i = 0; i < c.Params.size(); ++i) {
      out += (i ? ";" : "") + c.Params[i].first + "=" + c.Params[i].second;
    }
  }
  return out;
}

TEST(AuthChallenge, ParsesOrRefuses) {
  const struct {
    std::string value;
    bool ok;
    std::string parsed;
  } cases[] = {
      {"NTLM", true, "NTLM||"},
      {"Negotiate YII=", true, "Negotiate|YII=|"},
      {"NTLM TlRMTVNTUAACAAAA", true, "NTLM|TlRMTVNTUAACAAAA|"},
      {"Basic realm=\"a b\"", true, "Basic||realm=a b"},
      {"Digest realm=\"r\", nonce=\"n,1\", qop=\"auth,auth-int\", algorithm=MD5, stale=true", true,
       "Digest||realm=r;nonce=n,1;qop=auth,auth-int;algorithm=MD5;stale=true"},
      {"Negotiate, NTLM, Basic realm=\"x\"", true, "Negotiate|| / NTLM|| / Basic||realm=x"},
      {"Digest realm=\"r\", nonce=\"n\", NTLM", true, "Digest||realm=r;nonce=n / NTLM||"},
      {"Basic realm = \"sp\" ,, charset=UTF-8", true, "Basic||realm=sp;charset=UTF-8"},
      {"Digest realm=\"a\\\"q\\\\\"", true, "Digest||realm=a\"q\\"},
      {"", true, ""},
      {"Digest realm=\"open", false, ""},
      {"Digest realm=, nonce=x", false, ""},
      {"Digest a=b c=d", false, ""},
      {"Digest realm=\"r\"x", false, ""},
      {"=x", false, ""},
      {"NTLM abc def", false, ""},
      {"Basic\x01", false, ""},
      {std::string(MaxChallengeText + 1, 'a'), false, ""},
  };
  for (const auto& c : cases) {
    std::vector<TNetAuthChallenge> out;
    EXPECT_EQ(ParseAuthChallenges(c.value, out), c.ok) << c.value;
    EXPECT_EQ(Describe(out), c.parsed) << c.value;
  }
}

TEST(AuthChallenge, BoundsCountAndParams) {
  std::string many;
  for (size_t i = 0; i <= MaxChallenges; ++i) many += "NTLM, ";
  std::vector<TNetAuthChallenge> out;
  EXPECT_FALSE(ParseAuthChallenges(many, out));
  std::string params = "Digest ";
  for (size_t i = 0; i <= MaxChallengeParams; ++i) params += "a" + std::to_string(i) + "=b, ";
  EXPECT_FALSE(ParseAuthChallenges(params, out));
  EXPECT_TRUE(out.empty());
}

TEST(DecodeBase64, Table) {
  const struct {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {{"", ""},
               {"Zg==", "f"},
               {"Zm8=", "fo"},
               {"Zm9v", "foo"},
               {"AP/+", std::string("\0\xff\xfe", 3)},
               {"Zg=", {}},
               {"Z===", {}},
               {"Zg==Zm9v", {}},
               {"Zm9v!", {}},
               {"Zm=v", {}},
               {"Zm9 ", {}}};
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.in), c.out) << c.in;
  const std::string bytes(1000, '\x9c');
  EXPECT_EQ(DecodeBase64(TNetEncoderMIME::EncodeText(bytes)), bytes);
}

TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList out;
  for (const char* l : lines) out.Add(l);
  return out;
}

// RFC 7616, section 3.9.1: the same request answered with SHA-256 and MD5.
TEST(DigestAuthentication, PublishedExample) {
  const char* common =
      "realm=\"http-auth@example.org\", qop=\"auth, auth-int\", "
      "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
      "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"";
  const struct {
    std::vector<std::string> challenges;
    std::string algorithm, response;
  } cases[] = {
      {{std::string("Digest ") + common + ", algorithm=MD5"},
       "MD5",
       "8ca523f5e9506fed4657c9700eebdbec"},
      // Both offered: the stronger is taken whatever the order.
      {{std::string("Digest ") + common + ", algorithm=MD5",
        std::string("Digest ") + common + ", algorithm=SHA-256"},
       "SHA-256",
       "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
  };
  for (const auto& c : cases) {
    TNetDigestAuthentication auth;
    TStringList lines;
    for (const auto& l : c.challenges) lines.Add(l);
    auth.SetChallenge(lines);
    auth.SetUsername("Mufasa");
    auth.SetPassword("Circle of Life");
    auth.ClientNonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
    ASSERT_EQ(auth.NextAction(), aaSend);
    auth.SetRequest("GET", "/dir/index.html");
    const std::string value = auth.AuthorizationValue();
    EXPECT_NE(value.find("algorithm=" + c.algorithm + ","), std::string::npos) << value;
    EXPECT_NE(value.find("response=\"" + c.response + "\""), std::string::npos) << value;
    EXPECT_NE(value.find("nc=00000001"), std::string::npos) << value;
    EXPECT_NE(value.find("opaque=\"FQhe/"), std::string::npos) << value;
    // The next value counts on.
    EXPECT_NE(auth.AuthorizationValue().find("nc=00000002"), std::string::npos);
  }
}

TEST(DigestAuthentication, Decisions) {
  const struct {
    const char* name;
    std::vector<const char*> first, second;
    const char* user;
    TNetAuthAction firstAction, secondAction;
  } cases[] = {
      {"a refusal after a value fails",
       {"Digest realm=\"r\", nonce=\"a\", qop=\"auth\""},
       {"Digest realm=\"r\", nonce=\"b\", qop=\"auth\""},
       "u",
       aaSend,
       aaFail},
      {"a stale nonce is taken once more",
       {"Digest realm=\"r\", nonce=\"a\", qop=\"auth\""},
       {"Digest realm=\"r\", nonce=\"b\", qop=\"auth\", stale=true"},
       "u",
       aaSend,
       aaSend},
      {"no user name asks the program",
       {"Digest realm=\"r\", nonce=\"a\""},
       {},
       "",
       aaAskProgram,
       aaAskProgram},
      {"only auth-int cannot be answered",
       {"Digest realm=\"r\", nonce=\"a\", qop=\"auth-int\""},
       {},
       "u",
       aaFail,
       aaFail},
      {"an unknown algorithm cannot be answered",
       {"Digest realm=\"r\", nonce=\"a\", algorithm=SHA-512-256"},
       {},
       "u",
       aaFail,
       aaFail},
      {"no nonce cannot be answered", {"Digest realm=\"r\""}, {}, "u", aaFail, aaFail},
      {"no Digest challenge", {"Basic realm=\"r\""}, {}, "u", aaFail, aaFail},
  };
  for (const auto& c : cases) {
    TNetDigestAuthentication auth;
    auth.SetUsername(c.user);
    auth.SetPassword("p");
    TStringList first;
    for (const char* l : c.first) first.Add(l);
    auth.SetChallenge(first);
    EXPECT_EQ(auth.NextAction(), c.firstAction) << c.name;
    if (c.second.empty()) continue;
    TStringList second;
    for (const char* l : c.second) second.Add(l);
    auth.SetChallenge(second);
    EXPECT_EQ(auth.NextAction(), c.secondAction) << c.name;
    auth.SetRequest("GET", "/");
    const std::string value = auth.AuthorizationValue();
    if (c.secondAction == aaSend) {
      EXPECT_NE(value.find("nonce=\"b\""), std::string::npos) << c.name;
      EXPECT_NE(value.find("nc=00000001"), std::string::npos) << c.name;
    }
  }
}

// MS-NLMP 4.2.4: NTLMv2 with user "User", domain "Domain", password
// "Password", server challenge 0123456789abcdef, client challenge
// aaaaaaaaaaaaaaaa and time 0.
TEST(NtlmMessages, PublishedNtlmV2Example) {
  const TNtlmIdentity id = NtlmIdentity("Domain\\User", "Password");
  EXPECT_EQ(id.Domain, "Domain");
  EXPECT_EQ(id.User, "User");
  const std::string key = NtlmV2Key(id);
  EXPECT_EQ(Hex(key), "0c868a403bfd7a93a3001ef22ef02e3f");
  TNtlmChallenge challenge;
  challenge.Flags = 0xe28a8233;
  challenge.ServerChallenge = Unhex("0123456789abcdef");
  challenge.TargetInfo =
      Unhex("02000c0044006f006d00610069006e0001000c0053006500720076006500720000000000");
  const std::string response = NtlmV2Response(key, challenge, Unhex("aaaaaaaaaaaaaaaa"), 0);
  EXPECT_EQ(Hex(response.substr(0, 16)), "68cd0ab851e51c96aabc927bebef6a1c");
}

// A CHALLENGE message as a server sends it: fixed part, target name, AV pairs.
std::string ChallengeMessage(const std::string& info, uint32_t flags = 0xe28a8235,
                             uint32_t nameOffset = 56) {
  std::string name = Unhex("44006f006d00");  // "Dom"
  std::string m("NTLMSSP\0", 8);
  auto le = [&m](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) m += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  le(2, 4);
  le(name.size(), 2);
  le(name.size(), 2);
  le(nameOffset, 4);
  le(flags, 4);
  m += Unhex("0123456789abcdef");
  le(0, 8);
  le(info.size(), 2);
  le(info.size(), 2);
  le(56 + name.size(), 4);
  le(0x0f00000a28000000ull, 8);  // version
  return m + name + info;
}

TEST(NtlmMessages, ChallengeParser) {
  const std::string info = Unhex("0700080001020304050607080000000000");
  const std::string good = ChallengeMessage(info);
  auto parsed = ParseNtlmChallenge(good);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(Hex(parsed->ServerChallenge), "0123456789abcdef");
  EXPECT_EQ(parsed->TargetInfo, info);
  EXPECT_EQ(parsed->Timestamp, 0x0807060504030201ull);
  std::string badOffset = good;
  badOffset[44] = '\x7f';  // target information beyond the message
  std::string badType = good;
  badType[8] = 3;
  const std::string refused[] = {"",
                                 good.substr(0, 31),
                                 badOffset,
                                 badType,
                                 "NTLMSSQ" + good.substr(7),
                                 ChallengeMessage(std::string(MaxNtlmChallengeBytes, 'x'))};
  for (const auto& r : refused) EXPECT_FALSE(ParseNtlmChallenge(r)) << Hex(r.substr(0, 48));
  // Without its flag the target information is not read; a target name
  // with a stray offset is no reason to refuse.
  parsed = ParseNtlmChallenge(ChallengeMessage(info, 0xe20a8235, 0xaaaaaaae));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->TargetInfo, "");
  // An AV pair that runs past the end gives no time, and the message stands.
  parsed = ParseNtlmChallenge(ChallengeMessage(Unhex("07000800010203")));
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->Timestamp);
}

TEST(NtlmAuthentication, HandshakeSteps) {
  TNetNTLMAuthentication auth;
  auth.SetUsername("Domain\\User");
  auth.SetPassword("Password");
  auth.SetChallenge(Lines({"NTLM"}));
  ASSERT_EQ(auth.NextAction(), aaSend);
  const std::string negotiate = auth.AuthorizationValue();
  EXPECT_EQ(DecodeBase64(negotiate.substr(5)), NtlmNegotiateMessage());
  // Each message goes out once.
  EXPECT_EQ(auth.AuthorizationValue(), "");
  const std::string type2 = "NTLM " + TNetEncoderMIME::EncodeText(ChallengeMessage(
                                          Unhex("02000c0044006f006d00610069006e0000000000")));
  auth.SetChallenge(Lines({type2.c_str()}));
  auth.ClientNonce = Unhex("aaaaaaaaaaaaaaaa");
  ASSERT_EQ(auth.NextAction(), aaSend);
  const std::optional<std::string> type3 = DecodeBase64(auth.AuthorizationValue().substr(5));
  ASSERT_TRUE(type3);
  EXPECT_EQ(type3->substr(0, 12), std::string("NTLMSSP\0\3\0\0\0", 12));
  // The user and domain in UTF-16, and the LM response all zeros.
  EXPECT_NE(type3->find(Unhex("55007300650072")), std::string::npos);
  EXPECT_NE(type3->find(std::string(24, '\0')), std::string::npos);
  // A bare challenge after AUTHENTICATE refuses the credentials.
  auth.SetChallenge(Lines({"NTLM"}));
  EXPECT_EQ(auth.NextAction(), aaFail);
}

}  // namespace
