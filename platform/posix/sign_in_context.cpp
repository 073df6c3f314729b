// The proxy sign-in context over MIT Kerberos's GSS-API: SPNEGO with the
// Kerberos mechanism, the service principal HTTP@host, and either the
// default credential cache or a ticket got with the given password.

#include "platform/sign_in_context.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>

#include <cctype>

namespace platform {

namespace {

// SPNEGO, 1.3.6.1.5.5.2.
gss_OID_desc spnegoOid = {6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};

// The major and minor texts of a GSS-API status.
std::string statusText(OM_uint32 major, OM_uint32 minor) {
  std::string text;
  for (const auto& [code, type] : {std::pair{major, GSS_C_GSS_CODE}, {minor, GSS_C_MECH_CODE}}) {
    OM_uint32 context = 0;
    do {
      OM_uint32 ignored = 0;
      gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
      if (gss_display_status(&ignored, code, type, GSS_C_NO_OID, &context, &message) !=
          GSS_S_COMPLETE) {
        break;
      }
      if (!text.empty()) text += "; ";
      text.append(static_cast<const char*>(message.value), message.length);
      gss_release_buffer(&ignored, &message);
    } while (context != 0);
  }
  return text;
}

// "DOMAIN\user" is written the Kerberos way, "user@DOMAIN", with the
// domain in capitals as realms are; other forms stay as they are.
std::string principalName(const std::string& user) {
  const auto slash = user.find('\\');
  if (slash == std::string::npos) return user;
  std::string realm = user.substr(0, slash);
  for (char& c : realm) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return user.substr(slash + 1) + "@" + realm;
}

}  // namespace

struct TSignInContext::Impl {
  gss_name_t target = GSS_C_NO_NAME;
  gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
  gss_ctx_id_t context = GSS_C_NO_CONTEXT;
  bool ready = false;

  ~Impl() {
    OM_uint32 minor = 0;
    if (context != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    if (credential != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &credential);
    if (target != GSS_C_NO_NAME) gss_release_name(&minor, &target);
  }
};

TSignInContext::TSignInContext(TSignInPackage package, const std::string& host,
                               const std::string& user, const std::string& password)
    : impl(std::make_unique<Impl>()) {
  if (!Available(package)) {
    error = "no such sign-in package here";
    return;
  }
  OM_uint32 minor = 0;
  std::string service = "HTTP@" + host;
  gss_buffer_desc serviceBuffer = {service.size(), service.data()};
  OM_uint32 major =
      gss_import_name(&minor, &serviceBuffer, GSS_C_NT_HOSTBASED_SERVICE, &impl->target);
  if (GSS_ERROR(major)) {
    error = statusText(major, minor);
    return;
  }
  if (!user.empty() || !password.empty()) {
    std::string principal = principalName(user);
    gss_buffer_desc userBuffer = {principal.size(), principal.data()};
    gss_name_t userName = GSS_C_NO_NAME;
    major = gss_import_name(&minor, &userBuffer, GSS_C_NT_USER_NAME, &userName);
    if (GSS_ERROR(major)) {
      error = statusText(major, minor);
      return;
    }
    std::string secret = password;
    gss_buffer_desc passwordBuffer = {secret.size(), secret.data()};
    gss_OID_set_desc mechs = {1, &spnegoOid};
    major =
        gss_acquire_cred_with_password(&minor, userName, &passwordBuffer, GSS_C_INDEFINITE, &mechs,
                                       GSS_C_INITIATE, &impl->credential, nullptr, nullptr);
    OM_uint32 ignored = 0;
    gss_release_name(&ignored, &userName);
    if (GSS_ERROR(major)) {
      error = statusText(major, minor);
      return;
    }
  }
  impl->ready = true;
}

TSignInContext::~TSignInContext() = default;

TSignInState TSignInContext::Step(std::string_view input, std::string& output) {
  output.clear();
  if (!impl->ready) return TSignInState::Failed;
  OM_uint32 minor = 0;
  gss_buffer_desc inputBuffer = {input.size(), const_cast<char*>(input.data())};
  gss_buffer_desc outputBuffer = GSS_C_EMPTY_BUFFER;
  const OM_uint32 major = gss_init_sec_context(
      &minor, impl->credential, &impl->context, impl->target, &spnegoOid, GSS_C_MUTUAL_FLAG, 0,
      GSS_C_NO_CHANNEL_BINDINGS, input.empty() ? GSS_C_NO_BUFFER : &inputBuffer, nullptr,
      &outputBuffer, nullptr, nullptr);
  if (outputBuffer.length > 0) {
    output.assign(static_cast<const char*>(outputBuffer.value), outputBuffer.length);
  }
  OM_uint32 ignored = 0;
  gss_release_buffer(&ignored, &outputBuffer);
  if (GSS_ERROR(major)) {
    error = statusText(major, minor);
    impl->ready = false;
    output.clear();
    return TSignInState::Failed;
  }
  return (major & GSS_S_CONTINUE_NEEDED) != 0 ? TSignInState::Continue : TSignInState::Complete;
}

bool TSignInContext::Available(TSignInPackage package) {
  return package == TSignInPackage::Negotiate;
}

}  // namespace platform
