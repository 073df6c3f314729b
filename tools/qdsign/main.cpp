// qdsign: the publisher's tool for signed updates.
//
//   qdsign make --serial N --key KEY.pem [--version 1] [--expires DAYS]
//               [--delta FILE:OLD_DATABASE]... DIR
//   qdsign verify --pub PUB.pem [--base OLD_DATABASE]... DIR
//   qdsign delta OLD NEW OUT
//   qdsign apply [--max BYTES] OLD DELTA OUT
//
// make writes DIR/qd.manifest for DIR/qd.zip and DIR/newupd.dat (their sizes
// and SHA-256 digests, the serial N) and signs it into DIR/qd.manifest.sig
// with the P-256 private key, exactly as `openssl dgst -sha256 -sign` would.
// It writes version 2 unless told --version 1: the manifest expires DAYS
// days from now (7 unless told), names the size and digest of qd.upd inside
// qd.zip, and lists each delta FILE (in DIR) with the digest of the old
// database it applies to, after checking that it turns that database into
// qd.upd.
//
// verify checks a set as the updater does and prints each failing check on
// standard error: the signature, the manifest, its expiry, every file it
// lists, and for every old database given with --base the delta whose base
// it is, applied to it. A delta without a --base is checked by size and
// digest only.
//
// delta makes OUT with `xdelta3 -e -S none` from OLD to NEW and checks that
// OUT, applied to OLD by the updater's own decoder, gives NEW. apply applies
// DELTA to OLD into OUT with that decoder, writing at most BYTES bytes
// (4 GiB unless told).
//
// Exit status: 0 when the set is good (or made, or the delta made or
// applied), 1 when a check fails, 2 for bad options or unreadable files.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/update_manifest.h"
#include "core/decimal.h"
#include "platform/signature.h"
#include "platform/signing.h"
#include "tools/qdsign/set_files.h"

namespace {

const char* const usageText =
    "usage: qdsign make --serial N --key KEY.pem [--version 1] [--expires DAYS]\n"
    "                   [--delta FILE:OLD_DATABASE]... DIR\n"
    "       qdsign verify --pub PUB.pem [--base OLD_DATABASE]... DIR\n"
    "       qdsign delta OLD NEW OUT\n"
    "       qdsign apply [--max BYTES] OLD DELTA OUT\n";

constexpr int64_t DefaultExpiryDays = 7;
constexpr int64_t MaxExpiryDays = 3650;
constexpr uint64_t DefaultApplyBound = uint64_t{1} << 32;

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

std::optional<std::string> readSmall(const std::string& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  std::array<char, 4096> buffer;
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    bytes.append(buffer.data(), static_cast<size_t>(in.gcount()));
    if (bytes.size() > limit) return std::nullopt;
  }
  return bytes;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// A decimal number from min to max, written without a sign or a leading zero.
std::optional<int64_t> parseNumber(const std::string& text, int64_t min, int64_t max = INT64_MAX) {
  if (!text.empty() && text[0] == '0') return std::nullopt;
  return ParseDecimal(text, {.Min = min, .Max = max});
}

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// "has N bytes, the manifest says M" or the digests' counterpart; empty when
// the facts agree.
std::string difference(const TManifestFile& actual, const TManifestFile& expected,
                       const std::string& whose) {
  if (actual.Size != expected.Size) {
    return "has " + std::to_string(actual.Size) + " bytes, " + whose + " says " +
           std::to_string(expected.Size);
  }
  if (actual.Sha256 != expected.Sha256) {
    return "has SHA-256 " + Sha256Hex(actual.Sha256) + ", " + whose + " says " +
           Sha256Hex(expected.Sha256);
  }
  return "";
}

struct Options {
  std::string serial, key, pub, version, expires, max;
  std::vector<std::string> deltas, bases, positional;
};

int make(const Options& o) {
  const std::string& dir = o.positional[0];
  const auto serialValue = parseNumber(o.serial, 1);
  if (!serialValue) {
    std::fprintf(stderr, "qdsign: the serial must be a decimal number from 1 to 2^63-1\n");
    return 2;
  }
  const int version = o.version.empty() || o.version == "2" ? 2 : o.version == "1" ? 1 : 0;
  if (version == 0) {
    std::fprintf(stderr, "qdsign: the version must be 1 or 2\n");
    return 2;
  }
  if (version == 1 && (!o.expires.empty() || !o.deltas.empty())) {
    std::fprintf(stderr, "qdsign: a version 1 manifest has no expiry and no deltas\n");
    return 2;
  }
  const auto days = o.expires.empty() ? std::optional<int64_t>(DefaultExpiryDays)
                                      : parseNumber(o.expires, 1, MaxExpiryDays);
  if (!days) {
    std::fprintf(stderr, "qdsign: the expiry must be a number of days from 1 to %lld\n",
                 static_cast<long long>(MaxExpiryDays));
    return 2;
  }
  const auto key = readSmall(o.key, 1 << 16);
  if (!key) {
    std::fprintf(stderr, "qdsign: cannot read %s\n", o.key.c_str());
    return 2;
  }
  TUpdateManifest values;
  values.Version = version;
  values.Serial = static_cast<uint64_t>(*serialValue);
  for (auto [name, file] :
       {std::pair{"qd.zip", &values.Package}, std::pair{"newupd.dat", &values.UpdateList}}) {
    const auto f = FileFacts(dir + "/" + name);
    if (!f) {
      std::fprintf(stderr, "qdsign: cannot read %s/%s\n", dir.c_str(), name);
      return 2;
    }
    *file = *f;
  }
  if (version == 2) {
    values.Expires = static_cast<int64_t>(std::time(nullptr)) + *days * 86400;
    values.Database = DatabaseFacts(dir + "/qd.zip");
    for (const std::string& entry : o.deltas) {
      const size_t colon = entry.find(':');
      if (colon == std::string::npos || colon == 0 || colon + 1 == entry.size()) {
        std::fprintf(stderr, "qdsign: --delta takes FILE:OLD_DATABASE, not %s\n", entry.c_str());
        return 2;
      }
      TManifestDelta delta;
      delta.Name = entry.substr(0, colon);
      const std::string deltaPath = dir + "/" + delta.Name;
      const std::string basePath = entry.substr(colon + 1);
      const auto file = FileFacts(deltaPath);
      const auto base = FileFacts(basePath);
      if (!file || !base) {
        std::fprintf(stderr, "qdsign: cannot read %s\n", (file ? basePath : deltaPath).c_str());
        return 2;
      }
      delta.File = *file;
      delta.From = base->Sha256;
      std::string wrong;
      try {
        wrong = difference(AppliedDeltaFacts(basePath, deltaPath, values.Database.Size),
                           values.Database, "qd.upd in qd.zip");
      } catch (const std::exception& e) {
        wrong = std::string("cannot be applied: ") + e.what();
      }
      if (!wrong.empty()) {
        std::fprintf(stderr, "fail: %s applied to %s %s\n", delta.Name.c_str(), basePath.c_str(),
                     wrong.c_str());
        return 1;
      }
      values.Deltas.push_back(delta);
    }
  }
  const std::string manifest = FormatUpdateManifest(values);
  if (!ParseUpdateManifest(manifest)) {
    std::fprintf(stderr,
                 "qdsign: the manifest would not be valid: delta names are 1 to %zu letters, "
                 "digits, '.', '-' and '_', all different and none a file of the set; at most "
                 "%zu deltas; at most %zu bytes in all\n",
                 MaxManifestDeltaName, MaxManifestDeltas, MaxManifestSize);
    return 2;
  }
  const auto signature = platform::SignP256(*key, manifest);
  if (!signature) {
    std::fprintf(stderr, "qdsign: %s holds no P-256 private key\n", o.key.c_str());
    return 2;
  }
  if (!writeFile(dir + "/qd.manifest", manifest) ||
      !writeFile(dir + "/qd.manifest.sig", *signature)) {
    std::fprintf(stderr, "qdsign: cannot write into %s\n", dir.c_str());
    return 2;
  }
  std::printf("signed %s/qd.manifest, serial %s", dir.c_str(), o.serial.c_str());
  if (version == 2) {
    std::printf(", expires %s, %zu deltas", FormatManifestTime(values.Expires).c_str(),
                values.Deltas.size());
  }
  std::printf("\n");
  return 0;
}

int verify(const Options& o) {
  const std::string& dir = o.positional[0];
  const auto pem = readSmall(o.pub, 1 << 16);
  const auto key = pem ? platform::ReadP256PublicKeyPem(*pem) : std::nullopt;
  if (!key) {
    std::fprintf(stderr, "qdsign: %s holds no P-256 public key\n", o.pub.c_str());
    return 2;
  }
  std::vector<std::pair<std::string, TManifestFile>> bases;
  for (const std::string& path : o.bases) {
    const auto f = FileFacts(path);
    if (!f) {
      std::fprintf(stderr, "qdsign: cannot read %s\n", path.c_str());
      return 2;
    }
    bases.emplace_back(path, *f);
  }
  int failures = 0;
  const auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "fail: %s\n", what.c_str());
    ++failures;
  };
  const auto manifest = readSmall(dir + "/qd.manifest", MaxManifestSize);
  const auto signature = readSmall(dir + "/qd.manifest.sig", MaxManifestSignatureSize);
  if (!manifest) fail("qd.manifest is missing or longer than 4096 bytes");
  if (!signature) fail("qd.manifest.sig is missing or longer than 512 bytes");
  if (!manifest || !signature) return 1;
  if (!platform::VerifyP256Signature(*key, *manifest, *signature))
    fail("qd.manifest.sig is not a signature of qd.manifest under " + o.pub);
  const auto parsed = ParseUpdateManifest(*manifest);
  if (!parsed) {
    fail("qd.manifest is not a manifest");
    return 1;
  }
  const auto check = [&](const std::string& name, const TManifestFile& expected) {
    const auto f = FileFacts(dir + "/" + name);
    if (!f) return fail(name + " is missing");
    const std::string wrong = difference(*f, expected, "the manifest");
    if (!wrong.empty()) fail(name + " " + wrong);
  };
  check("qd.zip", parsed->Package);
  check("newupd.dat", parsed->UpdateList);
  if (parsed->Version == 1) {
    if (!bases.empty()) fail("a version 1 manifest lists no deltas to apply to a base");
    if (failures == 0) {
      std::printf("good: serial %llu\n", static_cast<unsigned long long>(parsed->Serial));
    }
    return failures == 0 ? 0 : 1;
  }

  if (parsed->Expires <= static_cast<int64_t>(std::time(nullptr))) {
    fail("qd.manifest expired at " + FormatManifestTime(parsed->Expires));
  }
  try {
    const std::string wrong =
        difference(DatabaseFacts(dir + "/qd.zip"), parsed->Database, "the manifest");
    if (!wrong.empty()) fail("qd.upd in qd.zip " + wrong);
  } catch (const std::exception& e) {
    fail(std::string("qd.upd in qd.zip cannot be read: ") + e.what());
  }
  std::vector<bool> baseUsed(bases.size(), false);
  size_t applied = 0;
  for (const TManifestDelta& delta : parsed->Deltas) {
    check(delta.Name, delta.File);
    for (size_t i = 0; i < bases.size(); ++i) {
      if (bases[i].second.Sha256 != delta.From) continue;
      baseUsed[i] = true;
      ++applied;
      try {
        const std::string wrong = difference(
            AppliedDeltaFacts(bases[i].first, dir + "/" + delta.Name, parsed->Database.Size),
            parsed->Database, "the manifest's database");
        if (!wrong.empty()) fail(delta.Name + " applied to " + bases[i].first + " " + wrong);
      } catch (const std::exception& e) {
        fail(delta.Name + " cannot be applied to " + bases[i].first + ": " + e.what());
      }
    }
  }
  for (size_t i = 0; i < bases.size(); ++i) {
    if (!baseUsed[i]) fail("no delta applies to " + bases[i].first);
  }
  if (failures == 0) {
    std::printf("good: serial %llu, expires %s, %zu deltas, %zu applied to a base\n",
                static_cast<unsigned long long>(parsed->Serial),
                FormatManifestTime(parsed->Expires).c_str(), parsed->Deltas.size(), applied);
  }
  return failures == 0 ? 0 : 1;
}

int makeDelta(const Options& o) {
  const std::string &oldPath = o.positional[0], &newPath = o.positional[1],
                    &outPath = o.positional[2];
  const auto newFacts = FileFacts(newPath);
  if (!newFacts || !FileFacts(oldPath)) {
    std::fprintf(stderr, "qdsign: cannot read %s\n", (newFacts ? oldPath : newPath).c_str());
    return 2;
  }
  if (std::system("command -v xdelta3 >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "qdsign: xdelta3 is not installed (Debian: xdelta3)\n");
    return 2;
  }
  const std::string command = "xdelta3 -e -f -S none -s " + shellQuote(oldPath) + " " +
                              shellQuote(newPath) + " " + shellQuote(outPath);
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "qdsign: xdelta3 failed: %s\n", command.c_str());
    return 2;
  }
  std::string wrong;
  try {
    wrong = difference(AppliedDeltaFacts(oldPath, outPath, newFacts->Size), *newFacts, newPath);
  } catch (const std::exception& e) {
    wrong = std::string("cannot be applied: ") + e.what();
  }
  if (!wrong.empty()) {
    std::remove(outPath.c_str());
    std::fprintf(stderr, "fail: the delta applied to %s %s; %s removed\n", oldPath.c_str(),
                 wrong.c_str(), outPath.c_str());
    return 1;
  }
  const auto out = FileFacts(outPath);
  std::printf("delta %s: %llu bytes for %llu, checked\n", outPath.c_str(),
              static_cast<unsigned long long>(out ? out->Size : 0),
              static_cast<unsigned long long>(newFacts->Size));
  return 0;
}

int apply(const Options& o) {
  const auto max =
      o.max.empty() ? std::optional<int64_t>(DefaultApplyBound) : parseNumber(o.max, 0, INT64_MAX);
  if (!max && o.max != "0") {
    std::fprintf(stderr, "qdsign: --max takes a number of bytes\n");
    return 2;
  }
  try {
    ApplyDeltaFile(o.positional[0], o.positional[1], o.positional[2],
                   max ? static_cast<uint64_t>(*max) : 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qdsign: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string command = args[0];
  Options o;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* single = a == "--serial"    ? &o.serial
                          : a == "--key"     ? &o.key
                          : a == "--pub"     ? &o.pub
                          : a == "--version" ? &o.version
                          : a == "--expires" ? &o.expires
                          : a == "--max"     ? &o.max
                                             : nullptr;
    std::vector<std::string>* repeated = a == "--delta"  ? &o.deltas
                                         : a == "--base" ? &o.bases
                                                         : nullptr;
    if ((single || repeated) && i + 1 < args.size()) {
      if (single && !single->empty()) return usage();
      if (single) *single = args[++i];
      if (repeated) repeated->push_back(args[++i]);
    } else if (!a.empty() && a[0] != '-') {
      o.positional.push_back(a);
    } else {
      return usage();
    }
  }
  const bool signing = !o.serial.empty() || !o.key.empty() || !o.version.empty() ||
                       !o.expires.empty() || !o.deltas.empty();
  const bool verifying = !o.pub.empty() || !o.bases.empty();
  try {
    if (command == "make" && o.positional.size() == 1 && !o.serial.empty() && !o.key.empty() &&
        !verifying && o.max.empty())
      return make(o);
    if (command == "verify" && o.positional.size() == 1 && !o.pub.empty() && !signing &&
        o.max.empty())
      return verify(o);
    if (command == "delta" && o.positional.size() == 3 && !signing && !verifying && o.max.empty())
      return makeDelta(o);
    if (command == "apply" && o.positional.size() == 3 && !signing && !verifying) return apply(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qdsign: %s\n", e.what());
    return 2;
  }
  return usage();
}
