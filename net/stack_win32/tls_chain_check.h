#pragma once
// The check of a TLS peer's certificate, done by the program itself because
// the session leaves the validation to its caller: the chain is built with
// revocation checked where the information is reachable, its trust status is
// read flag by flag (some versions of the SSL policy let a chain ending in an
// unknown authority pass), and the SSL policy then checks the host name.

#include <vector>

#include "core/ansistring.h"
#include "net/stack_win32/tls_library.h"

// Certificates trusted instead of the system's store, read from a PEM bundle.
class TTLSTrustBundle {
 public:
  // Raises ENetTLSError when the file cannot be read or holds no certificate.
  explicit TTLSTrustBundle(const AnsiString& fileName);
  ~TTLSTrustBundle();
  TTLSTrustBundle(const TTLSTrustBundle&) = delete;
  TTLSTrustBundle& operator=(const TTLSTrustBundle&) = delete;

  HCERTSTORE Store() const { return store; }
  // True when the bundle holds exactly this certificate.
  bool Holds(PCCERT_CONTEXT certificate) const;

 private:
  HCERTSTORE store = nullptr;
};

// Checks the peer's certificate (with the intermediates it sent in its own
// store) for host; with a bundle, the chain must end in one of its
// certificates. Raises ENetTLSError naming the cause.
void CheckPeerCertificate(PCCERT_CONTEXT peer, const AnsiString& host,
                          const TTLSTrustBundle* bundle);
