#include "net/stack_win32/tls_library.h"

#include <mutex>

#include "core/format.h"
#include "net/exceptions.h"
#include "platform/win32/system_library.h"

namespace {

template <typename F>
void resolve(HMODULE module, const char* library, const char* name, F& out) {
  out = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  if (out == nullptr) {
    throw ENetTLSError(tcHandshakeFailed, Format("%s lacks %s", {library, name}));
  }
}

HMODULE load(const char* library) {
  HMODULE module = platform::LoadSystemLibrary(library);
  if (module == nullptr) {
    throw ENetTLSError(tcHandshakeFailed, Format("%s cannot be loaded (error %d)",
                                                 {library, static_cast<int>(::GetLastError())}));
  }
  return module;
}

// Fills every entry or raises; the modules stay loaded for the process.
TTLSLibrary loadAll() {
  TTLSLibrary l;
  HMODULE secur32 = load("secur32.dll");
  INIT_SECURITY_INTERFACE_W init = nullptr;
  resolve(secur32, "secur32.dll", "InitSecurityInterfaceW", init);
  l.sspi = init();
  if (l.sspi == nullptr) {
    throw ENetTLSError(tcHandshakeFailed, "secur32.dll gave no security function table");
  }
  HMODULE crypt32 = load("crypt32.dll");
  const char* c = "crypt32.dll";
  resolve(crypt32, c, "CertOpenStore", l.openStore);
  resolve(crypt32, c, "CertCloseStore", l.closeStore);
  resolve(crypt32, c, "CertAddEncodedCertificateToStore", l.addEncodedCertificate);
  resolve(crypt32, c, "CertFindCertificateInStore", l.findCertificate);
  resolve(crypt32, c, "CertFreeCertificateContext", l.freeCertificate);
  resolve(crypt32, c, "CertGetCertificateChain", l.getChain);
  resolve(crypt32, c, "CertFreeCertificateChain", l.freeChain);
  resolve(crypt32, c, "CertVerifyCertificateChainPolicy", l.verifyChainPolicy);
  resolve(crypt32, c, "CertCreateCertificateChainEngine", l.createChainEngine);
  resolve(crypt32, c, "CertFreeCertificateChainEngine", l.freeChainEngine);
  resolve(crypt32, c, "CryptStringToBinaryA", l.stringToBinary);
  resolve(crypt32, c, "CertFindExtension", l.findExtension);
  resolve(crypt32, c, "CryptDecodeObjectEx", l.decodeObject);
  return l;
}

std::mutex loadLock;
TTLSLibrary library;
bool loaded = false;

}  // namespace

// A failed load is tried again on the next session, so that the error is
// reported each time rather than once.
const TTLSLibrary& TLSLibrary() {
  std::lock_guard<std::mutex> hold(loadLock);
  if (!loaded) {
    library = loadAll();
    loaded = true;
  }
  return library;
}

std::wstring TLSWideText(const AnsiString& text) {
  std::wstring out;
  const int n =
      ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}
