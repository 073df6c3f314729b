#pragma once
// One security context of the platform's sign-in for an HTTP proxy, in one
// of two packages: Negotiate (SPNEGO with Kerberos; MIT Kerberos's GSS-API
// on Linux, SSPI's "Negotiate" on Windows) or NTLM (SSPI's "NTLM" on
// Windows only; Linux has no such package here). The context is for the
// service "HTTP" on the proxy's host; it signs in with the given user name
// and password, or, when both are empty, with what the system holds (the
// Kerberos ticket cache, or the signed-in user's logon on Windows).
//
//   platform::TSignInContext context(platform::TSignInPackage::Negotiate,
//                                    "proxy.example", "", "");
//   std::string token;
//   if (context.Step("", token) != platform::TSignInState::Failed) send(token);
//
// Tokens are raw bytes; Base64 belongs to the caller.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class TSignInPackage { Negotiate, Ntlm };

enum class TSignInState {
  Continue,  // send the token and feed the server's answer to Step
  Complete,  // the context is established; a token may still be to send
  Failed,    // no token; Error says why
};

class TSignInContext {
 public:
  // user may be "user", "user@REALM" or "DOMAIN\\user".
  TSignInContext(TSignInPackage package, const std::string& host, const std::string& user,
                 const std::string& password);
  ~TSignInContext();
  TSignInContext(const TSignInContext&) = delete;
  TSignInContext& operator=(const TSignInContext&) = delete;

  // Feeds the server's token (empty for the first step) and sets output to
  // the token that goes to the server.
  TSignInState Step(std::string_view input, std::string& output);
  // The platform's words for the last failure.
  const std::string& Error() const { return error; }

  // True when the platform has the package and its library can be loaded.
  static bool Available(TSignInPackage package);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
  std::string error;
};

}  // namespace platform
