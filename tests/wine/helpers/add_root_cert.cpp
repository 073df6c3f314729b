// Puts a CA certificate (a DER or PEM file) into the root store of the Wine
// prefix it runs in, or with --remove takes it out again, so that the TLS
// tests can trust a test CA through the system store as users' machines
// trust theirs. Wine has no certificate tool of its own for this.
//
//   add_root_cert [--remove] FILE
//
// Exit status: 0 on success, 1 on failure (with a line on standard error),
// 2 for bad arguments.

#include <windows.h>
// wincrypt.h needs the types of windows.h.
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The certificate's DER bytes: the file itself, or the first PEM block in it.
bool readCertificate(const char* path, std::string& der) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    der = text;
    return !der.empty();
  }
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &size, nullptr, nullptr)) {
    return false;
  }
  der.assign(size, '\0');
  return CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()),
                              CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()), &size,
                              nullptr, nullptr) != FALSE;
}

bool removeCertificate(const std::string& der) {
  PCCERT_CONTEXT wanted = CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
  if (wanted == nullptr) return false;
  // The registry store under the current user's root store, where
  // CertAddEncodedCertificateToSystemStoreA puts the certificates it adds; a
  // deletion through the system store's collection is not written back.
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, 0, 0,
                                   CERT_SYSTEM_STORE_CURRENT_USER, "ROOT");
  bool ok = store != nullptr;
  if (ok) {
    PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                      CERT_FIND_EXISTING, wanted, nullptr);
    // Deleting frees the context found, whatever the result.
    ok = found != nullptr && CertDeleteCertificateFromStore(found) != FALSE;
    CertCloseStore(store, 0);
  }
  CertFreeCertificateContext(wanted);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool remove = argc == 3 && std::strcmp(argv[1], "--remove") == 0;
  if (argc != 2 && !remove) {
    std::fprintf(stderr, "usage: add_root_cert [--remove] FILE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::string der;
  if (!readCertificate(path, der)) {
    std::fprintf(stderr, "add_root_cert: no certificate in %s\n", path);
    return 1;
  }
  const bool ok = remove ? removeCertificate(der)
                         : CertAddEncodedCertificateToSystemStoreA(
                               "ROOT", reinterpret_cast<const BYTE*>(der.data()),
                               static_cast<DWORD>(der.size()));
  if (!ok) {
    std::fprintf(stderr, "add_root_cert: %s failed (error 0x%08lx)\n",
                 remove ? "removing" : "adding", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  return 0;
}
