// The TLS client session over OpenSSL. The socket stays in blocking mode for
// the rest of the program; the session reads it with MSG_DONTWAIT and waits
// for it with poll, so that every wait has a time limit, and it sends with
// MSG_NOSIGNAL so that a peer that is gone never raises SIGPIPE.

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "net/deadline.h"
#include "net/exceptions.h"
#include "net/stack.h"
#include "net/tls_session.h"

namespace {

[[noreturn]] void raiseTLS(TNetTLSCause cause, const AnsiString& detail) {
  throw ENetTLSError(cause, detail);
}

AnsiString errnoText(int code) {
  return code == 0 ? AnsiString("the peer closed the connection") : AnsiString(std::strerror(code));
}

// The text of the newest entry of OpenSSL's error queue, or empty.
AnsiString queuedReason() {
  const unsigned long code = ERR_peek_last_error();
  if (code == 0) return AnsiString();
  const char* reason = ERR_reason_error_string(code);
  return reason != nullptr ? AnsiString(reason) : AnsiString("error ") + std::to_string(code);
}

// A BIO over the socket's descriptor. Reads never wait (the session waits
// with poll before it reads again); sends may wait, as plain sends do.
int bioWrite(BIO* bio, const char* data, int length) {
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t n =
        ::send(BIO_get_fd(bio, nullptr), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
    return -1;
  }
}

int bioRead(BIO* bio, char* data, int length) {
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t n =
        ::recv(BIO_get_fd(bio, nullptr), data, static_cast<size_t>(length), MSG_DONTWAIT);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(bio);
    return -1;
  }
}

int bioPuts(BIO* bio, const char* text) {
  return bioWrite(bio, text, static_cast<int>(std::strlen(text)));
}

// The descriptor is kept as the BIO's data; the BIO never closes it.
long bioCtrl(BIO* bio, int command, long number, void* pointer) {
  switch (command) {
    case BIO_C_SET_FD:
      BIO_set_data(bio,
                   reinterpret_cast<void*>(static_cast<intptr_t>(*static_cast<int*>(pointer))));
      BIO_set_init(bio, 1);
      return 1;
    case BIO_C_GET_FD: {
      const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
      if (pointer != nullptr) *static_cast<int*>(pointer) = fd;
      return fd;
    }
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_PUSH:
    case BIO_CTRL_POP:
      return 1;
    default:
      static_cast<void>(number);
      return 0;
  }
}

BIO_METHOD* socketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m =
        BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "qd socket");
    BIO_meth_set_write(m, bioWrite);
    BIO_meth_set_read(m, bioRead);
    BIO_meth_set_puts(m, bioPuts);
    BIO_meth_set_ctrl(m, bioCtrl);
    return m;
  }();
  return method;
}

// One client context per trust choice: the CA file, or the system's store
// as SSL_CERT_FILE and SSL_CERT_DIR name it when the context is made.
// Loading the system's store is slow, so the contexts are kept for the life
// of the process; there are only ever a few choices.
using TTrustKey = std::tuple<std::string, std::string, std::string>;

AnsiString environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? AnsiString(value) : AnsiString();
}

SSL_CTX* newContext(const AnsiString& caFile) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) raiseTLS(tcHandshakeFailed, queuedReason());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // An end of the socket without a close notification reads as a close; the
  // HTTP layer decides whether the body had ended.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
  // Reading ahead takes several records per receive from the socket instead
  // of a header and a body each. The waits look into OpenSSL's buffer before
  // they look at the socket, so nothing read ahead is ever waited for.
  SSL_CTX_set_read_ahead(ctx, 1);
  SSL_CTX_set_default_read_buffer_len(ctx, 64 * 1024);
  const int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx)
                                    : SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
  if (loaded != 1) {
    const AnsiString reason = queuedReason();
    SSL_CTX_free(ctx);
    if (caFile.empty()) raiseTLS(tcUntrustedChain, "the system's store cannot be read: " + reason);
    if (::access(caFile.c_str(), R_OK) != 0) {
      raiseTLS(tcUntrustedChain,
               "the CA bundle " + caFile + " cannot be read: " + errnoText(errno));
    }
    raiseTLS(tcUntrustedChain,
             "the CA bundle " + caFile + " holds no usable certificate: " + reason);
  }
  return ctx;
}

// The shared context for a trust choice, with a reference for the caller.
SSL_CTX* contextFor(const AnsiString& caFile) {
  static std::mutex guard;
  static std::map<TTrustKey, SSL_CTX*> contexts;
  const TTrustKey key = caFile.empty() ? TTrustKey{"", environmentValue("SSL_CERT_FILE"),
                                                   environmentValue("SSL_CERT_DIR")}
                                       : TTrustKey{caFile, "", ""};
  std::lock_guard<std::mutex> lock(guard);
  auto found = contexts.find(key);
  if (found == contexts.end()) found = contexts.emplace(key, newContext(caFile)).first;
  SSL_CTX_up_ref(found->second);
  return found->second;
}

bool isAddressLiteral(const AnsiString& name) {
  unsigned char bytes[16];
  return inet_pton(AF_INET, name.c_str(), bytes) == 1 ||
         inet_pton(AF_INET6, name.c_str(), bytes) == 1;
}

class TTLSSessionOpenSSL : public TNetTLSSession {
 public:
  TTLSSessionOpenSSL(TNetSocketHandle& socket, const TNetTLSOptions& options)
      : serverName(options.ServerName) {
    // Without a name there is nothing to check the certificate against, and
    // OpenSSL would skip the check.
    if (serverName.empty())
      raiseTLS(tcHandshakeFailed, "no server name to check the certificate for");
    ERR_clear_error();
    SSL_CTX* ctx = contextFor(options.CAFile);
    owned.reset(SSL_new(ctx));
    SSL_CTX_free(ctx);
    ssl = owned.get();
    if (ssl == nullptr) raiseTLS(tcHandshakeFailed, queuedReason());
    fd = static_cast<int>(socket.SocketValue);
    BIO* bio = BIO_new(socketMethod());
    if (bio == nullptr) raiseTLS(tcHandshakeFailed, queuedReason());
    BIO_set_fd(bio, fd, BIO_NOCLOSE);
    SSL_set_bio(ssl, bio, bio);
    // A name is sent as the server name indication and checked as a DNS
    // name; an address literal is never sent as a server name, only checked
    // against the certificate's IP addresses. A name that cannot be set
    // would leave the certificate unchecked, so it refuses the handshake.
    bool named = false;
    if (isAddressLiteral(serverName)) {
      named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), serverName.c_str()) == 1;
    } else {
      SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      named = SSL_set_tlsext_host_name(ssl, serverName.c_str()) == 1 &&
              SSL_set1_host(ssl, serverName.c_str()) == 1;
    }
    if (!named) raiseTLS(tcHandshakeFailed, "cannot check the certificate for " + serverName);
  }

  void Handshake(int timeout) override {
    const TOutcome outcome = drive([this] { return SSL_connect(ssl); }, TNetDeadline(timeout));
    if (outcome.result > 0) {
      established = true;
      return;
    }
    broken = true;
    if (wantsSocket(outcome.error)) {
      raiseTLS(tcHandshakeFailed,
               "no answer from the server within " + std::to_string(timeout) + " ms");
    }
    raiseHandshakeFailure(outcome.error, outcome.savedErrno);
  }

  bool WaitReadable(int milliseconds) override {
    raiseDeferred();
    if (closed || SSL_pending(ssl) > 0) return true;
    char probe;
    const TOutcome outcome =
        drive([this, &probe] { return SSL_peek(ssl, &probe, 1); }, TNetDeadline(milliseconds));
    if (outcome.result > 0) return true;
    if (wantsSocket(outcome.error)) return false;
    failTransfer(outcome.error, outcome.savedErrno);
    return true;
  }

  int Receive(void* buffer, int length) override {
    raiseDeferred();
    if (closed || length <= 0) return 0;
    const TOutcome outcome = drive([this, buffer, length] { return SSL_read(ssl, buffer, length); },
                                   TNetDeadline(NetNoTimeLimit));
    if (outcome.result > 0) {
      return outcome.result +
             readBuffered(static_cast<char*>(buffer) + outcome.result, length - outcome.result);
    }
    failTransfer(outcome.error, outcome.savedErrno);
    return 0;
  }

  int Send(const void* buffer, int length) override {
    if (length <= 0) return 0;
    if (closed) raiseTLS(tcConnectionFailed, "the peer has closed the connection");
    const TOutcome outcome =
        drive([this, buffer, length] { return SSL_write(ssl, buffer, length); },
              TNetDeadline(NetNoTimeLimit));
    if (outcome.result > 0) return outcome.result;
    broken = true;
    if (outcome.error == SSL_ERROR_SYSCALL) {
      raiseTLS(tcConnectionFailed, errnoText(outcome.savedErrno));
    }
    raiseTLS(tcConnectionFailed, queuedReason());
  }

  void Close() override {
    // One close notification, without waiting for the peer's (a shutdown
    // that has sent it returns 0); after a fatal error OpenSSL must not send
    // anything more. The notification is sent only when the socket takes it
    // at once, and a failure to send it only means the peer misses it.
    if (established && !broken) {
      try {
        drive(
            [this] {
              const int result = SSL_shutdown(ssl);
              return result == 0 ? 1 : result;
            },
            TNetDeadline(0));
      } catch (const ENetTLSError&) {
      }
    }
    established = false;
    ERR_clear_error();
  }

 private:
  // The end of one OpenSSL call: its result, which is above 0 when it
  // succeeded, and else SSL_get_error's code and errno right after it.
  struct TOutcome {
    int result;
    int error;
    int savedErrno;
  };

  static bool wantsSocket(int error) {
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
  }

  // Runs an OpenSSL call on the session again while it wants the socket
  // readable or writable, waiting for that each time. The error is one of
  // the wants only when the time limit passed before the socket was ready.
  template <typename TCall>
  TOutcome drive(TCall call, const TNetDeadline& deadline) {
    for (;;) {
      ERR_clear_error();
      errno = 0;
      const int result = call();
      if (result > 0) return {result, SSL_ERROR_NONE, 0};
      const int savedErrno = errno;
      const int error = SSL_get_error(ssl, result);
      if (!wantsSocket(error) ||
          !waitSocket(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline)) {
        return {result, error, savedErrno};
      }
    }
  }

  // Adds what OpenSSL already holds (records read ahead) to a receive, so
  // that one receive takes more than one record. It stops at anything other
  // than data. The data read so far is returned, so a close or a failure met
  // here is kept for the next receive; a failure cannot be met again there,
  // as OpenSSL answers every read after a fatal error without a reason.
  int readBuffered(char* buffer, int length) {
    int total = 0;
    while (total < length && SSL_has_pending(ssl)) {
      const TOutcome outcome = drive(
          [this, buffer, total, length] { return SSL_read(ssl, buffer + total, length - total); },
          TNetDeadline(0));
      if (outcome.result > 0) {
        total += outcome.result;
        continue;
      }
      if (!wantsSocket(outcome.error)) {
        deferred = endOfTransfer(outcome.error, outcome.savedErrno);
        if (!deferred) closed = true;
      }
      break;
    }
    ERR_clear_error();
    return total;
  }

  void raiseDeferred() {
    if (deferred) raiseTLS(tcConnectionFailed, *deferred);
  }

  // Waits for the socket to become readable or writable; false when the
  // deadline passes first. A deadline that has passed still looks once.
  bool waitSocket(short events, const TNetDeadline& deadline) {
    for (;;) {
      const int left = deadline.Remaining();
      pollfd entry{fd, events, 0};
      const int n = ::poll(&entry, 1, left == NetNoTimeLimit ? -1 : left);
      if (n > 0) return true;
      if (n == 0) {
        if (!deadline.Unlimited()) return false;
        continue;
      }
      if (errno != EINTR) raiseTLS(tcConnectionFailed, errnoText(errno));
    }
  }

  // Why a read ended: nothing for a close of the peer (its notification,
  // or the end of the socket, which OpenSSL reports as a system call error
  // without a reason), else the failure's reason. Anything but the
  // notification leaves a session that must send nothing more.
  std::optional<AnsiString> endOfTransfer(int error, int savedErrno) {
    if (error == SSL_ERROR_ZERO_RETURN) return std::nullopt;
    broken = true;
    if (error == SSL_ERROR_SYSCALL) {
      if (savedErrno == 0 && ERR_peek_error() == 0) return std::nullopt;
      return errnoText(savedErrno);
    }
    return queuedReason();
  }

  // The end of a read: a close of the peer marks the session closed;
  // anything else raises.
  void failTransfer(int error, int savedErrno) {
    const auto failure = endOfTransfer(error, savedErrno);
    if (failure) raiseTLS(tcConnectionFailed, *failure);
    closed = true;
  }

  [[noreturn]] void raiseHandshakeFailure(int error, int savedErrno) {
    const long verified = SSL_get_verify_result(ssl);
    if (verified != X509_V_OK) {
      const AnsiString detail = X509_verify_cert_error_string(verified);
      switch (verified) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
          raiseTLS(tcCertificateExpired, detail);
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
          raiseTLS(tcHostMismatch, serverName);
        default:
          raiseTLS(tcUntrustedChain, detail);
      }
    }
    const unsigned long queued = ERR_peek_last_error();
    if (ERR_GET_LIB(queued) == ERR_LIB_SSL) {
      switch (ERR_GET_REASON(queued)) {
        case SSL_R_UNSUPPORTED_PROTOCOL:
        case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
        case SSL_R_VERSION_TOO_LOW:
          raiseTLS(tcProtocolTooOld, queuedReason());
        default:
          break;
      }
    }
    if (error == SSL_ERROR_SYSCALL && queued == 0)
      raiseTLS(tcHandshakeFailed, errnoText(savedErrno));
    raiseTLS(tcHandshakeFailed, queuedReason());
  }

  struct TFreeSSL {
    void operator()(SSL* s) const { SSL_free(s); }
  };
  std::unique_ptr<SSL, TFreeSSL> owned;
  SSL* ssl = nullptr;
  int fd = -1;
  AnsiString serverName;
  bool established = false;
  bool broken = false;
  bool closed = false;
  // A failure met after data that a receive returned, raised by the next.
  std::optional<AnsiString> deferred;
};

}  // namespace

std::unique_ptr<TNetTLSSession> NewTLSSession(TNetSocketHandle& socket,
                                              const TNetTLSOptions& options) {
  return std::make_unique<TTLSSessionOpenSSL>(socket, options);
}
