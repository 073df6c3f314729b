// qdmirror: keeps a private mirror of the publisher's signed update set, for
// a web server on the office's network to serve.
//
//   qdmirror [--pub KEY.pem]... [-x HOST:PORT] [-U USER:PASS] SOURCE_URL DIR
//
// Fetches qd.manifest and qd.manifest.sig from SOURCE_URL, checks the
// signature with the --pub keys (or, without any, the keys built into it, as
// the updater's) and the manifest's form and expiry, then every file the
// manifest lists (qd.zip, newupd.dat, and each delta), each no longer than
// its size and checked against its SHA-256. A file already in DIR with the
// right size and hash is not fetched again. Files are fetched under temporary
// names in DIR and renamed into place only when all are good, the signature
// and the manifest last, so that a server over DIR never serves a new
// manifest beside old files. A failed or refused copy leaves DIR as it was.
// Exit status: 0 copied (or already current), 20 the source could not be
// reached, 30 the set is not the publisher's (or has expired), 2 bad options
// or no key. -x and -U set a proxy and its Basic credentials, as qdget's.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/package_transfer.h"
#include "app/signed_update.h"
#include "app/trusted_keys.h"
#include "app/update_manifest.h"
#include "app/updater_client.h"
#include "core/convert.h"
#include "http/body_streams.h"
#include "platform/files.h"
#include "platform/signature.h"
#include "platform/signing.h"

namespace {

const char* const usageText =
    "usage: qdmirror [--pub KEY.pem]... [-x HOST:PORT] [-U USER:PASS] SOURCE_URL DIR\n";

constexpr int exitDone = 0, exitCannotConnect = 20, exitRefused = 30, exitUsage = 2;

struct Options {
  std::vector<std::string> keyFiles;
  std::string proxy, credentials;
  std::string source, dir;
};

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool takesValue = a == "--pub" || a == "-x" || a == "-U";
    if (takesValue && i + 1 >= argc) return std::nullopt;
    if (a == "--pub") {
      o.keyFiles.push_back(argv[++i]);
    } else if (a == "-x") {
      o.proxy = argv[++i];
    } else if (a == "-U") {
      o.credentials = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return std::nullopt;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 2) return std::nullopt;
  o.source = rest[0];
  while (!o.source.empty() && o.source.back() == '/') o.source.pop_back();
  o.dir = rest[1];
  return o;
}

std::optional<std::string> readSmall(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text;
}

// The size and SHA-256 of a file in DIR, when it is there.
std::optional<TPackageArrival> facts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  platform::TSha256 hash;
  TPackageArrival f;
  std::vector<char> buffer(1 << 16);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    hash.Update(buffer.data(), static_cast<size_t>(in.gcount()));
    f.Size += static_cast<uint64_t>(in.gcount());
  }
  f.Sha256 = hash.Final();
  return f;
}

AnsiString fetchSmall(TNetHTTP& http, const std::string& url, uint64_t limit) {
  TNetBoundedStringStream body(limit);
  http.Get(url, body);
  RequireFinalResponse(http);
  return body.Take();
}

// One file of the set: its name and the line that describes it.
struct TSetFile {
  std::string name;
  TManifestFile line;
};

class TMirror {
 public:
  TMirror(const Options& options, TTrustedKeys keys) : o(options), keys(std::move(keys)) {}

  int Run(TNetHTTP& http) {
    AnsiString manifestText, signature;
    TUpdateManifest manifest;
    try {
      manifestText = fetchSmall(http, o.source + "/qd.manifest", MaxManifestSize);
      signature = fetchSmall(http, o.source + "/qd.manifest.sig", MaxManifestSignatureSize);
    } catch (const ENetBodyTooLong&) {
      return refused("the manifest or its signature is longer than allowed");
    } catch (const ENetHTTPProtocolException& e) {
      if (e.ReplyCode == 404) return refused(e.what());
      return failed(e.what());
    } catch (const std::exception& e) {
      return failed(e.what());
    }
    try {
      manifest = VerifyManifest(keys, manifestText, signature);
    } catch (const EUpdateRefused&) {
      return refused("the manifest is not signed by the publisher");
    }
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    if (manifest.Version >= 2 && manifest.Expires <= now) {
      return refused("the manifest has expired");
    }
    std::vector<TSetFile> files = {{"qd.zip", manifest.Package},
                                   {"newupd.dat", manifest.UpdateList}};
    for (const auto& delta : manifest.Deltas) files.push_back({delta.Name, delta.File});

    std::vector<std::string> fetched;
    for (const auto& file : files) {
      const std::string target = o.dir + "/" + file.name;
      if (const auto have = facts(target);
          have && have->Size == file.line.Size && have->Sha256 == file.line.Sha256) {
        std::fprintf(stderr, "qdmirror: %s is current\n", file.name.c_str());
        continue;
      }
      const std::string temp = tempOf(file.name);
      try {
        const TPackageArrival got =
            FetchPackage(http, o.source + "/" + file.name, file.line.Size, TPackageHooks{}, temp);
        fetched.push_back(file.name);
        if (got.Size != file.line.Size || got.Sha256 != file.line.Sha256) {
          removeTemps(fetched);
          return refused(file.name + " differs from the manifest");
        }
      } catch (const ENetBodyTooLong&) {
        fetched.push_back(file.name);
        removeTemps(fetched);
        return refused(file.name + " is longer than the manifest says");
      } catch (const ENetHTTPProtocolException& e) {
        fetched.push_back(file.name);
        removeTemps(fetched);
        if (e.ReplyCode == 404) return refused(file.name + ": " + e.what());
        return failed(file.name + ": " + e.what());
      } catch (const std::exception& e) {
        fetched.push_back(file.name);
        removeTemps(fetched);
        return failed(file.name + ": " + e.what());
      }
      std::fprintf(stderr, "qdmirror: fetched %s\n", file.name.c_str());
    }
    // Every file is good: into place, the signature and the manifest last.
    for (const auto& name : fetched) {
      if (!platform::RenameFile(tempOf(name), o.dir + "/" + name)) {
        removeTemps(fetched);
        return failed("cannot rename " + tempOf(name));
      }
    }
    for (const auto& [name, bytes] :
         {std::pair<std::string, const AnsiString*>{"qd.manifest.sig", &signature},
          {"qd.manifest", &manifestText}}) {
      const std::string temp = tempOf(name);
      if (platform::WriteFile(temp, *bytes) != platform::FileFailure::None ||
          !platform::RenameFile(temp, o.dir + "/" + name)) {
        platform::DeleteFile(temp);
        return failed("cannot write " + o.dir + "/" + name);
      }
    }
    std::fprintf(stderr, "qdmirror: serial %llu copied\n",
                 static_cast<unsigned long long>(manifest.Serial));
    return exitDone;
  }

 private:
  std::string tempOf(const std::string& name) const { return o.dir + "/." + name + ".qdmirror"; }
  void removeTemps(const std::vector<std::string>& names) const {
    for (const auto& name : names) DiscardPackagePart(tempOf(name));
  }
  static int refused(const std::string& why) {
    std::fprintf(stderr, "qdmirror: refused: %s; the mirror is unchanged\n", why.c_str());
    return exitRefused;
  }
  static int failed(const std::string& why) {
    std::fprintf(stderr, "qdmirror: cannot copy: %s; the mirror is unchanged\n", why.c_str());
    return exitCannotConnect;
  }

  const Options& o;
  TTrustedKeys keys;
};

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::fputs(usageText, stderr);
    return exitUsage;
  }
  TTrustedKeys keys;
  for (const auto& file : options->keyFiles) {
    const auto pem = readSmall(file);
    const auto key = pem ? platform::ReadP256PublicKeyPem(*pem) : std::nullopt;
    if (!key) {
      std::fprintf(stderr, "qdmirror: %s is not a P-256 public key in PEM\n", file.c_str());
      return exitUsage;
    }
    keys.push_back(*key);
  }
  if (keys.empty()) keys = BuiltInUpdateKeys();
  if (keys.empty()) {
    std::fputs("qdmirror: no key: give the publisher's public key with --pub\n", stderr);
    return exitUsage;
  }
  if (!platform::DirectoryExists(options->dir)) {
    std::fprintf(stderr, "qdmirror: %s is not a folder\n", options->dir.c_str());
    return exitUsage;
  }
  TNetIOHandlerTLS tls;
  TNetHTTP http;
  SetUpUpdaterClient(http, tls);
  try {
    if (!options->proxy.empty()) {
      const auto colon = options->proxy.rfind(':');
      http.ProxyParams.ProxyServer = options->proxy.substr(0, colon);
      http.ProxyParams.ProxyPort =
          colon == std::string::npos ? 0 : StrToInt(options->proxy.substr(colon + 1));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qdmirror: bad proxy %s: %s\n", options->proxy.c_str(), e.what());
    return exitUsage;
  }
  if (!options->credentials.empty()) {
    const auto colon = options->credentials.find(':');
    http.ProxyParams.ProxyUsername = options->credentials.substr(0, colon);
    http.ProxyParams.ProxyPassword =
        colon == std::string::npos ? std::string() : options->credentials.substr(colon + 1);
  }
  return TMirror(*options, std::move(keys)).Run(http);
}
