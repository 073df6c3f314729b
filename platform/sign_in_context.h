#pragma once
// One security context of the platform's sign-in for an HTTP proxy: SPNEGO
// with Kerberos through MIT Kerberos's GSS-API on Linux, the "Negotiate"
// package of SSPI on Windows. The context is for the service "HTTP" on the
// proxy's host; it signs in with the given user name and password, or, when
// both are empty, with what the system holds (the Kerberos ticket cache, or
// the signed-in user's logon on Windows).
//
//   platform::TSignInContext context("proxy.example", "", "");
//   std::string token;
//   if (context.Step("", token) != platform::TSignInState::Failed) send(token);
//
// Tokens are raw bytes; Base64 belongs to the caller.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class TSignInState {
  Continue,  // send the token and feed the server's answer to Step
  Complete,  // the context is established; a token may still be to send
  Failed,    // no token; Error says why
};

class TSignInContext {
 public:
  // user may be "user", "user@REALM" or "DOMAIN\\user".
  TSignInContext(const std::string& host, const std::string& user, const std::string& password);
  ~TSignInContext();
  TSignInContext(const TSignInContext&) = delete;
  TSignInContext& operator=(const TSignInContext&) = delete;

  // Feeds the server's token (empty for the first step) and sets output to
  // the token that goes to the server.
  TSignInState Step(std::string_view input, std::string& output);
  // The platform's words for the last failure.
  const std::string& Error() const { return error; }

  // True when the platform's library for the scheme can be loaded.
  static bool Available();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
  std::string error;
};

}  // namespace platform
