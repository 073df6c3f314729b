// The proxy sign-in context over SSPI's "Negotiate" or "NTLM" package
// (secur32.dll, loaded when first needed): with the signed-in user's logon,
// or the machine's account under SYSTEM, or with the given user name and
// password. Negotiate itself falls back to NTLM where Kerberos cannot be
// had.

#include "platform/sign_in_context.h"

#include "platform/win32/windows_api.h"
// windows_api.h comes first: the security headers need its types.
#define SECURITY_WIN32
#include <security.h>
#include <sspi.h>

#include <cstdio>

namespace platform {

namespace {

// The function table of secur32.dll, or none when it cannot be loaded.
PSecurityFunctionTableA sspi() {
  static PSecurityFunctionTableA table = [] {
    HMODULE module = ::LoadLibraryA("secur32.dll");
    if (module == nullptr) return PSecurityFunctionTableA(nullptr);
    auto init = reinterpret_cast<INIT_SECURITY_INTERFACE_A>(
        reinterpret_cast<void*>(::GetProcAddress(module, "InitSecurityInterfaceA")));
    return init != nullptr ? init() : PSecurityFunctionTableA(nullptr);
  }();
  return table;
}

std::string statusText(const char* call, SECURITY_STATUS status) {
  char text[64];
  std::snprintf(text, sizeof text, "%s failed with 0x%08lx", call,
                static_cast<unsigned long>(status));
  return text;
}

}  // namespace

struct TSignInContext::Impl {
  CredHandle credential{};
  CtxtHandle context{};
  bool haveCredential = false;
  bool haveContext = false;
  std::string target;
  // The package's largest token: the output buffer is the caller's, as
  // every implementation of the interface takes it (Wine's Kerberos does
  // not allocate one itself).
  unsigned long maxToken = 0;

  ~Impl() {
    if (haveContext) sspi()->DeleteSecurityContext(&context);
    if (haveCredential) sspi()->FreeCredentialsHandle(&credential);
  }
};

TSignInContext::TSignInContext(TSignInPackage package, const std::string& host,
                               const std::string& user, const std::string& password)
    : impl(std::make_unique<Impl>()) {
  impl->target = "HTTP/" + host;
  PSecurityFunctionTableA table = sspi();
  if (table == nullptr) {
    error = "secur32.dll cannot be loaded";
    return;
  }
  // "DOMAIN\user" gives both parts; "user@REALM" goes whole as the user.
  std::string name = user;
  std::string domain;
  const auto slash = user.find('\\');
  if (slash != std::string::npos) {
    domain = user.substr(0, slash);
    name = user.substr(slash + 1);
  }
  std::string secret = password;
  SEC_WINNT_AUTH_IDENTITY_A identity{};
  identity.User = reinterpret_cast<unsigned char*>(name.data());
  identity.UserLength = static_cast<unsigned long>(name.size());
  identity.Domain = reinterpret_cast<unsigned char*>(domain.data());
  identity.DomainLength = static_cast<unsigned long>(domain.size());
  identity.Password = reinterpret_cast<unsigned char*>(secret.data());
  identity.PasswordLength = static_cast<unsigned long>(secret.size());
  identity.Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;
  const char* packageName = package == TSignInPackage::Ntlm ? "NTLM" : "Negotiate";
  PSecPkgInfoA info = nullptr;
  SECURITY_STATUS status = table->QuerySecurityPackageInfoA(const_cast<char*>(packageName), &info);
  if (status != SEC_E_OK || info == nullptr) {
    error = statusText("QuerySecurityPackageInfo", status);
    return;
  }
  impl->maxToken = info->cbMaxToken;
  table->FreeContextBuffer(info);
  const bool own = !user.empty() || !password.empty();
  TimeStamp expiry;
  status = table->AcquireCredentialsHandleA(
      nullptr, const_cast<char*>(packageName), SECPKG_CRED_OUTBOUND, nullptr,
      own ? &identity : nullptr, nullptr, nullptr, &impl->credential, &expiry);
  if (status != SEC_E_OK) {
    error = statusText("AcquireCredentialsHandle", status);
    return;
  }
  impl->haveCredential = true;
}

TSignInContext::~TSignInContext() = default;

TSignInState TSignInContext::Step(std::string_view input, std::string& output) {
  output.clear();
  if (!impl->haveCredential) return TSignInState::Failed;
  PSecurityFunctionTableA table = sspi();
  std::string in(input);
  SecBuffer inBuffer{static_cast<unsigned long>(in.size()), SECBUFFER_TOKEN, in.data()};
  SecBufferDesc inDesc{SECBUFFER_VERSION, 1, &inBuffer};
  std::string out(impl->maxToken, '\0');
  SecBuffer outBuffer{impl->maxToken, SECBUFFER_TOKEN, out.data()};
  SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuffer};
  unsigned long attributes = 0;
  TimeStamp expiry;
  const SECURITY_STATUS status = table->InitializeSecurityContextA(
      &impl->credential, impl->haveContext ? &impl->context : nullptr,
      const_cast<char*>(impl->target.c_str()), ISC_REQ_MUTUAL_AUTH, 0, SECURITY_NATIVE_DREP,
      impl->haveContext ? &inDesc : nullptr, 0, &impl->context, &outDesc, &attributes, &expiry);
  if (outBuffer.cbBuffer <= out.size()) output = out.substr(0, outBuffer.cbBuffer);
  if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) impl->haveContext = true;
  if (status == SEC_E_OK) return TSignInState::Complete;
  if (status == SEC_I_CONTINUE_NEEDED) return TSignInState::Continue;
  error = statusText("InitializeSecurityContext", status);
  output.clear();
  return TSignInState::Failed;
}

bool TSignInContext::Available(TSignInPackage) {
  return sspi() != nullptr;
}

}  // namespace platform
