#pragma once
// The system libraries that the Schannel session runs on, loaded at run time
// so that the program links nothing of them: the security support provider
// interface of secur32.dll (its function table, which carries every SSPI
// call) and the certificate functions of crypt32.dll.

// The chain parameters carry the time limit of revocation fetches.
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include <windows.h>
// The cryptography and security headers need the types of windows.h.
#include <wincrypt.h>
#define SECURITY_WIN32
#include <security.h>
// subauth.h gives the string type of the newer credential record, which
// schannel.h declares only on request.
#include <subauth.h>
#define SCHANNEL_USE_BLACKLISTS
// schannel.h needs the types of wincrypt.h.
#include <schannel.h>

#include <string>

#include "core/ansistring.h"

struct TTLSLibrary {
  PSecurityFunctionTableW sspi = nullptr;

  decltype(&::CertOpenStore) openStore = nullptr;
  decltype(&::CertCloseStore) closeStore = nullptr;
  decltype(&::CertAddEncodedCertificateToStore) addEncodedCertificate = nullptr;
  decltype(&::CertFindCertificateInStore) findCertificate = nullptr;
  decltype(&::CertFreeCertificateContext) freeCertificate = nullptr;
  decltype(&::CertGetCertificateChain) getChain = nullptr;
  decltype(&::CertFreeCertificateChain) freeChain = nullptr;
  decltype(&::CertVerifyCertificateChainPolicy) verifyChainPolicy = nullptr;
  decltype(&::CertCreateCertificateChainEngine) createChainEngine = nullptr;
  decltype(&::CertFreeCertificateChainEngine) freeChainEngine = nullptr;
  decltype(&::CryptStringToBinaryA) stringToBinary = nullptr;
  decltype(&::CertFindExtension) findExtension = nullptr;
  decltype(&::CryptDecodeObjectEx) decodeObject = nullptr;
};

// The libraries, loaded on the first call; raises ENetTLSError with the
// cause tcHandshakeFailed, naming the library or function that is missing.
const TTLSLibrary& TLSLibrary();

// The UTF-16 form of an ANSI text (a host name), as the security and
// certificate functions take names.
std::wstring TLSWideText(const AnsiString& text);
