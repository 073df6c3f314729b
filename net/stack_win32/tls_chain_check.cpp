#include "net/stack_win32/tls_chain_check.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>

#include "core/format.h"
#include "net/exceptions.h"

namespace {

// The largest CA bundle read; the system's own bundles are far smaller.
constexpr std::streamoff maxBundleSize = 16 * 1024 * 1024;

// How long revocation information may take to fetch, in milliseconds, for
// the whole chain together.
constexpr DWORD revocationFetchLimit = 15000;

// The SSL policy's check flags (the same values as the Internet API's).
constexpr DWORD ignoreRevocation = 0x00000080;
constexpr DWORD ignoreUnknownAuthority = 0x00000100;

// The chain engine's settings with the exclusive root store, which newer
// systems know; older ones refuse this size and take the shorter record.
struct TEngineConfigWithExclusiveRoot {
  DWORD cbSize;
  HCERTSTORE hRestrictedRoot;
  HCERTSTORE hRestrictedTrust;
  HCERTSTORE hRestrictedOther;
  DWORD cAdditionalStore;
  HCERTSTORE* rghAdditionalStore;
  DWORD dwFlags;
  DWORD dwUrlRetrievalTimeout;
  DWORD MaximumCachedCertificates;
  DWORD CycleDetectionModulus;
  HCERTSTORE hExclusiveRoot;
  HCERTSTORE hExclusiveTrustedPeople;
};

[[noreturn]] void untrusted(const AnsiString& detail) {
  throw ENetTLSError(tcUntrustedChain, detail);
}

// A chain engine that trusts only the bundle, and the chain it builds; both
// freed when it goes.
class TChain {
 public:
  TChain(PCCERT_CONTEXT peer, const TTLSTrustBundle* bundle) : lib(TLSLibrary()) {
    if (bundle != nullptr) makeEngine(bundle->Store());
    LPSTR serverAuth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = &serverAuth;
    para.dwUrlRetrievalTimeout = revocationFetchLimit;
    const DWORD flags =
        CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT;
    if (!lib.getChain(engine, peer, nullptr, peer->hCertStore, &para, flags, nullptr, &chain)) {
      untrusted(Format("the chain cannot be built (error 0x%.8x)",
                       {static_cast<unsigned>(::GetLastError())}));
    }
  }
  ~TChain() {
    if (chain != nullptr) lib.freeChain(chain);
    if (engine != nullptr) lib.freeChainEngine(engine);
  }
  TChain(const TChain&) = delete;
  TChain& operator=(const TChain&) = delete;

  PCCERT_CHAIN_CONTEXT Get() const { return chain; }

 private:
  // The exclusive root store where the system has it; else an engine that
  // sees the bundle as an additional store, the root then being checked
  // against the bundle by the caller.
  void makeEngine(HCERTSTORE bundle) {
    TEngineConfigWithExclusiveRoot config{};
    config.cbSize = sizeof config;
    config.dwUrlRetrievalTimeout = revocationFetchLimit;
    config.hExclusiveRoot = bundle;
    if (lib.createChainEngine(reinterpret_cast<PCERT_CHAIN_ENGINE_CONFIG>(&config), &engine)) {
      return;
    }
    engine = nullptr;
    CERT_CHAIN_ENGINE_CONFIG shorter{};
    shorter.cbSize = offsetof(TEngineConfigWithExclusiveRoot, hExclusiveRoot);
    shorter.cAdditionalStore = 1;
    shorter.rghAdditionalStore = &bundle;
    shorter.dwUrlRetrievalTimeout = revocationFetchLimit;
    if (!lib.createChainEngine(&shorter, &engine)) {
      engine = nullptr;
      untrusted(Format("no chain engine for the CA bundle (error 0x%.8x)",
                       {static_cast<unsigned>(::GetLastError())}));
    }
  }

  const TTLSLibrary& lib;
  HCERTCHAINENGINE engine = nullptr;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
};

// The trust status of the whole chain, raising for every flag that makes it
// unusable. Revocation that could not be checked (no information, or its
// server unreachable) is not fatal; a revoked certificate is.
void checkTrustStatus(PCCERT_CHAIN_CONTEXT chain, const TTLSTrustBundle* bundle) {
  DWORD status = chain->TrustStatus.dwErrorStatus;
  status &= ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                                CERT_TRUST_IS_OFFLINE_REVOCATION | CERT_TRUST_IS_NOT_TIME_NESTED);
  if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) untrusted("empty chain");
  if (bundle != nullptr) {
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    if ((status & CERT_TRUST_IS_PARTIAL_CHAIN) != 0 || !bundle->Holds(root)) {
      untrusted("the chain does not end in a certificate of the CA bundle");
    }
    status &= ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
  }
  constexpr DWORD timeFlags = CERT_TRUST_IS_NOT_TIME_VALID;
  const DWORD chainFlags = status & ~timeFlags;
  if ((chainFlags & CERT_TRUST_IS_REVOKED) != 0) untrusted("a certificate is revoked");
  if ((chainFlags & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0) untrusted("the root is not trusted");
  if ((chainFlags & CERT_TRUST_IS_PARTIAL_CHAIN) != 0) {
    untrusted("the issuer is unknown (partial chain)");
  }
  if ((chainFlags & CERT_TRUST_IS_NOT_SIGNATURE_VALID) != 0) untrusted("a signature is not valid");
  if ((chainFlags & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) != 0) {
    untrusted("not valid for server authentication");
  }
  if (chainFlags != 0) untrusted(Format("trust status 0x%.8x", {static_cast<unsigned>(status)}));
  if ((status & timeFlags) != 0) {
    throw ENetTLSError(tcCertificateExpired, "a certificate of the chain is outside its validity");
  }
}

// The four bytes of a dotted IPv4 literal; false for any other text.
bool parseIPv4(const AnsiString& host, BYTE (&address)[4]) {
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= host.size() || host[at] != '.') return false;
      ++at;
    }
    int value = 0;
    size_t digits = 0;
    while (at < host.size() && host[at] >= '0' && host[at] <= '9' && digits < 3) {
      value = value * 10 + (host[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    address[part] = static_cast<BYTE>(value);
  }
  return at == host.size();
}

// True when the certificate names the address among its subject's
// alternative names. The SSL policy of some systems compares the server name
// with the DNS names only, so an address is checked here.
bool namesAddress(PCCERT_CONTEXT certificate, const BYTE (&address)[4]) {
  const TTLSLibrary& lib = TLSLibrary();
  const CERT_INFO* info = certificate->pCertInfo;
  PCERT_EXTENSION extension =
      lib.findExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
  if (extension == nullptr) return false;
  CERT_ALT_NAME_INFO* names = nullptr;
  DWORD size = 0;
  if (!lib.decodeObject(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                        extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
    return false;
  }
  bool found = false;
  for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
    found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == 4 &&
            std::memcmp(entry.IPAddress.pbData, address, 4) == 0;
  }
  ::LocalFree(names);
  return found;
}

// The SSL policy over the checked chain, for the host name; revocation and,
// with a bundle, the authority were checked above. An address as host is
// matched against the certificate's addresses here, and the policy then
// checks the rest without a name.
void checkPolicy(PCCERT_CHAIN_CONTEXT chain, const AnsiString& host, bool withBundle) {
  BYTE address[4];
  const bool isAddress = parseIPv4(host, address);
  if (isAddress && !namesAddress(chain->rgpChain[0]->rgpElement[0]->pCertContext, address)) {
    throw ENetTLSError(tcHostMismatch, host);
  }
  std::wstring name = TLSWideText(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = ignoreRevocation | (withBundle ? ignoreUnknownAuthority : 0);
  ssl.pwszServerName = isAddress ? nullptr : name.data();
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof para;
  para.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS |
                 (withBundle ? CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG : 0);
  para.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS result{};
  result.cbSize = sizeof result;
  if (!TLSLibrary().verifyChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para, &result)) {
    untrusted(Format("the SSL policy cannot be checked (error 0x%.8x)",
                     {static_cast<unsigned>(::GetLastError())}));
  }
  const auto error = static_cast<HRESULT>(result.dwError);
  if (error == 0) return;
  if (error == CERT_E_CN_NO_MATCH) throw ENetTLSError(tcHostMismatch, host);
  if (error == CERT_E_EXPIRED) throw ENetTLSError(tcCertificateExpired);
  if (error == CERT_E_WRONG_USAGE) untrusted("not valid for server authentication");
  untrusted(Format("SSL policy error 0x%.8x", {static_cast<unsigned>(error)}));
}

}  // namespace

TTLSTrustBundle::TTLSTrustBundle(const AnsiString& fileName) {
  const TTLSLibrary& lib = TLSLibrary();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) untrusted("the CA bundle " + fileName + " cannot be read");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > maxBundleSize) {
    untrusted("the CA bundle " + fileName + " cannot be read: larger than its limit");
  }
  in.seekg(0);
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), size);
  store = lib.openStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (store == nullptr) untrusted("no certificate store for the CA bundle " + fileName);
  static const char begin[] = "-----BEGIN CERTIFICATE-----";
  static const char end[] = "-----END CERTIFICATE-----";
  int count = 0;
  for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
    const size_t stop = text.find(end, at);
    if (stop == std::string::npos) break;
    const size_t length = stop + sizeof end - 1 - at;
    DWORD derSize = 0;
    if (lib.stringToBinary(text.data() + at, static_cast<DWORD>(length), CRYPT_STRING_BASE64HEADER,
                           nullptr, &derSize, nullptr, nullptr) &&
        derSize > 0) {
      std::string der(derSize, '\0');
      if (lib.stringToBinary(text.data() + at, static_cast<DWORD>(length),
                             CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                             &derSize, nullptr, nullptr) &&
          lib.addEncodedCertificate(store, X509_ASN_ENCODING,
                                    reinterpret_cast<const BYTE*>(der.data()), derSize,
                                    CERT_STORE_ADD_USE_EXISTING, nullptr)) {
        ++count;
      }
    }
    at = stop + sizeof end - 1;
  }
  if (count == 0) {
    lib.closeStore(store, 0);
    untrusted("the CA bundle " + fileName + " holds no usable certificate");
  }
}

TTLSTrustBundle::~TTLSTrustBundle() {
  TLSLibrary().closeStore(store, 0);
}

bool TTLSTrustBundle::Holds(PCCERT_CONTEXT certificate) const {
  const TTLSLibrary& lib = TLSLibrary();
  PCCERT_CONTEXT found =
      lib.findCertificate(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, certificate, nullptr);
  if (found == nullptr) return false;
  // The search matches issuer and serial number; the bytes must match too.
  const bool same = found->cbCertEncoded == certificate->cbCertEncoded &&
                    std::memcmp(found->pbCertEncoded, certificate->pbCertEncoded,
                                certificate->cbCertEncoded) == 0;
  lib.freeCertificate(found);
  return same;
}

void CheckPeerCertificate(PCCERT_CONTEXT peer, const AnsiString& host,
                          const TTLSTrustBundle* bundle) {
  TChain chain(peer, bundle);
  checkTrustStatus(chain.Get(), bundle);
  checkPolicy(chain.Get(), host, bundle != nullptr);
}
