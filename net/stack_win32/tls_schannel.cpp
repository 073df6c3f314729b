// The TLS session over Schannel, reached through the security support
// provider interface. Schannel only transforms buffers: this file moves the
// bytes between it and the socket, and checks the peer's certificate itself
// once the handshake is done (the credentials ask for manual validation).

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/format.h"
#include "net/deadline.h"
#include "net/exceptions.h"
#include "net/stack.h"
#include "net/stack_win32/tls_chain_check.h"
#include "net/stack_win32/tls_library.h"
#include "net/tls_session.h"

namespace {

constexpr ULONG contextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                 ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                 ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                 ISC_REQ_MANUAL_CRED_VALIDATION;

constexpr DWORD acceptedProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;

// Encrypted bytes held before Schannel takes them. A handshake message or a
// record is always smaller; a peer that sends more than this in one piece
// that Schannel cannot use is refused.
constexpr size_t inputLimit = 64 * 1024;

// Handshake calls in a row without a read in between; more means a peer or
// provider that goes round in circles.
constexpr int handshakeRoundLimit = 64;

// The system's text for a status, with the status in hexadecimal.
AnsiString statusText(SECURITY_STATUS status) {
  char buffer[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(status), 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ' ||
                   buffer[n - 1] == '.')) {
    --n;
  }
  const AnsiString code = Format("0x%.8x", {static_cast<unsigned>(status)});
  return n == 0 ? code : AnsiString(buffer, n) + " (" + code + ")";
}

[[noreturn]] void handshakeFailed(const AnsiString& detail) {
  throw ENetTLSError(tcHandshakeFailed, detail);
}

[[noreturn]] void connectionFailed(const AnsiString& detail) {
  throw ENetTLSError(tcConnectionFailed, detail);
}

// A handshake refused because the peer offers no protocol version that the
// credentials allow, or none of their algorithms.
bool versionRefusal(SECURITY_STATUS status) {
  return status == SEC_E_UNSUPPORTED_FUNCTION || status == SEC_E_ALGORITHM_MISMATCH;
}

AnsiString protocolName(DWORD protocol) {
  if ((protocol & SP_PROT_SSL3_CLIENT) != 0) return "SSL 3.0";
  if ((protocol & SP_PROT_TLS1_0_CLIENT) != 0) return "TLS 1.0";
  if ((protocol & SP_PROT_TLS1_1_CLIENT) != 0) return "TLS 1.1";
  return Format("protocol 0x%x", {static_cast<unsigned>(protocol)});
}

AnsiString socketFailureText() {
  const int code = TheStack->LastErrorCode();
  return Format("Socket Error # %d %s", {code, TheStack->SocketErrorText(code)});
}

// A certificate context given by Schannel, freed when it goes.
class TPeerCertificate {
 public:
  TPeerCertificate() = default;
  ~TPeerCertificate() {
    if (context != nullptr) TLSLibrary().freeCertificate(context);
  }
  TPeerCertificate(const TPeerCertificate&) = delete;
  TPeerCertificate& operator=(const TPeerCertificate&) = delete;
  PCCERT_CONTEXT context = nullptr;
};

class TSchannelSession : public TNetTLSSession {
 public:
  TSchannelSession(TNetSocketHandle& socket, const TNetTLSOptions& options)
      : socket(socket),
        options(options),
        sspi(*TLSLibrary().sspi),
        target(TLSWideText(options.ServerName)),
        in(inputLimit) {
    // Without a name there is nothing to check the certificate against, and
    // the SSL policy would skip the check.
    if (options.ServerName.empty()) handshakeFailed("no server name to check the certificate for");
    if (!options.CAFile.empty()) bundle = std::make_unique<TTLSTrustBundle>(options.CAFile);
  }

  ~TSchannelSession() override {
    if (haveContext) sspi.DeleteSecurityContext(&context);
    if (haveCredentials) sspi.FreeCredentialsHandle(&credentials);
  }

  void Handshake(int timeout) override {
    handshakeLimit = timeout;
    TNetDeadline deadline(timeout);
    acquireCredentials();
    try {
      negotiate(deadline, true);
      up = true;
      readSizes();
      checkProtocol();
      checkPeer();
    } catch (...) {
      sendCloseNotify();
      throw;
    }
  }

  bool WaitReadable(int milliseconds) override {
    TNetDeadline deadline(milliseconds);
    for (;;) {
      if (plainLength > 0 || peerClosed) return true;
      if (decryptRecord()) continue;
      if (inLength == in.size()) connectionFailed("a record is larger than its limit");
      if (!socket.WaitReadable(deadline.Remaining())) return false;
      receiveMore();
    }
  }

  int Receive(void* buffer, int length) override {
    for (;;) {
      if (plainLength > 0) {
        const size_t n = std::min(plainLength, static_cast<size_t>(std::max(length, 0)));
        std::memcpy(buffer, plain.data() + plainStart, n);
        plainStart += n;
        plainLength -= n;
        return static_cast<int>(n);
      }
      if (peerClosed) return 0;
      if (decryptRecord()) continue;
      if (inLength == in.size()) connectionFailed("a record is larger than its limit");
      receiveMore();
    }
  }

  int Send(const void* buffer, int length) override {
    if (!up) connectionFailed("the session is not open");
    const char* p = static_cast<const char*>(buffer);
    int left = length;
    while (left > 0) {
      const ULONG piece = std::min(static_cast<ULONG>(left), sizes.cbMaximumMessage);
      std::memcpy(out.data() + sizes.cbHeader, p, piece);
      SecBuffer parts[4] = {
          {sizes.cbHeader, SECBUFFER_STREAM_HEADER, out.data()},
          {piece, SECBUFFER_DATA, out.data() + sizes.cbHeader},
          {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, out.data() + sizes.cbHeader + piece},
          {0, SECBUFFER_EMPTY, nullptr},
      };
      SecBufferDesc message{SECBUFFER_VERSION, 4, parts};
      const SECURITY_STATUS status = sspi.EncryptMessage(&context, 0, &message, 0);
      if (status != SEC_E_OK) connectionFailed(statusText(status));
      const ULONG total = parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer;
      if (!sendAll(out.data(), total)) connectionFailed(socketFailureText());
      p += piece;
      left -= static_cast<int>(piece);
    }
    return length;
  }

  void Close() override {
    try {
      sendCloseNotify();
    } catch (...) {
      // Closing never raises; the socket goes in any case.
    }
  }

 private:
  // TLS 1.2 and 1.3 through the newer credential record where the system
  // knows it, else through the older one, first with 1.3 allowed and then
  // with 1.2 alone for systems that know no 1.3 there. Some providers take
  // the newer record but ignore its protocol choice and offer older
  // versions too; checkProtocol refuses those after the handshake.
  void acquireCredentials() {
    const DWORD flags =
        SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    TLS_PARAMETERS parameters{};
    parameters.grbitDisabledProtocols = ~acceptedProtocols;
    SCH_CREDENTIALS current{};
    current.dwVersion = SCH_CREDENTIALS_VERSION;
    current.dwFlags = flags;
    current.cTlsParameters = 1;
    current.pTlsParameters = &parameters;
    SECURITY_STATUS status = acquire(&current);
    for (DWORD protocols : {acceptedProtocols, static_cast<DWORD>(SP_PROT_TLS1_2_CLIENT)}) {
      if (status == SEC_E_OK) break;
      SCHANNEL_CRED older{};
      older.dwVersion = SCHANNEL_CRED_VERSION;
      older.grbitEnabledProtocols = protocols;
      older.dwFlags = flags;
      status = acquire(&older);
    }
    if (status != SEC_E_OK) handshakeFailed("no TLS credentials: " + statusText(status));
    haveCredentials = true;
  }

  SECURITY_STATUS acquire(void* record) {
    TimeStamp expiry;
    return sspi.AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W),
                                          SECPKG_CRED_OUTBOUND, nullptr, record, nullptr, nullptr,
                                          &credentials, &expiry);
  }

  // Runs handshake messages until Schannel reports the context complete:
  // the first handshake (initial), or the messages that follow a
  // renegotiation request or, in TLS 1.3, a message after the handshake. The
  // bytes in the input that belong to the next messages stay there.
  void negotiate(const TNetDeadline& deadline, bool initial) {
    bool fresh = initial;
    for (int idleRounds = 0;; ++idleRounds) {
      if (idleRounds > handshakeRoundLimit) handshakeFailed("the handshake does not end");
      const bool withInput = !fresh;
      SecBuffer input[2] = {{static_cast<ULONG>(inLength), SECBUFFER_TOKEN, in.data()},
                            {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc inputDesc{SECBUFFER_VERSION, 2, input};
      SecBuffer output[1] = {{0, SECBUFFER_TOKEN, nullptr}};
      SecBufferDesc outputDesc{SECBUFFER_VERSION, 1, output};
      ULONG attributes = 0;
      const SECURITY_STATUS status = sspi.InitializeSecurityContextW(
          &credentials, fresh ? nullptr : &context, target.data(), contextRequest, 0, 0,
          fresh ? nullptr : &inputDesc, 0, &context, &outputDesc, &attributes, nullptr);
      if (fresh && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) haveContext = true;
      fresh = false;
      if (output[0].pvBuffer != nullptr) {
        const bool sent = output[0].cbBuffer == 0 ||
                          sendAll(static_cast<const char*>(output[0].pvBuffer), output[0].cbBuffer);
        sspi.FreeContextBuffer(output[0].pvBuffer);
        if (!sent && !FAILED(status)) handshakeFailed(socketFailureText());
      }
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        readHandshake(deadline);
        idleRounds = 0;
        continue;
      }
      if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED &&
          status != SEC_I_INCOMPLETE_CREDENTIALS) {
        if (versionRefusal(status)) {
          throw ENetTLSError(tcProtocolTooOld, statusText(status));
        }
        handshakeFailed(statusText(status));
      }
      if (withInput) keepExtra(input[1]);
      if (status == SEC_E_OK) return;
      if (status == SEC_I_CONTINUE_NEEDED && inLength == 0) {
        readHandshake(deadline);
        idleRounds = 0;
      }
    }
  }

  // Keeps only the bytes that Schannel left unread, at the input's start.
  void keepExtra(const SecBuffer& extra) {
    if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 && extra.cbBuffer <= inLength) {
      std::memmove(in.data(), in.data() + inLength - extra.cbBuffer, extra.cbBuffer);
      inLength = extra.cbBuffer;
    } else {
      inLength = 0;
    }
  }

  void readHandshake(const TNetDeadline& deadline) {
    if (inLength == in.size()) handshakeFailed("a handshake message is larger than its limit");
    if (!socket.WaitReadable(deadline.Remaining())) {
      handshakeFailed(Format("no answer from the server within %d ms", {deadline.Limit()}));
    }
    const int n = socket.ReceiveRaw(in.data() + inLength, static_cast<int>(in.size() - inLength));
    if (n == 0) handshakeFailed("the peer closed the connection");
    if (n < 0) handshakeFailed(socketFailureText());
    inLength += static_cast<size_t>(n);
  }

  // Appends what the socket has to the encrypted input, waiting for it; the
  // end of the socket counts as the peer's close, a failure raises.
  void receiveMore() {
    const int n = socket.ReceiveRaw(in.data() + inLength, static_cast<int>(in.size() - inLength));
    if (n < 0) connectionFailed(socketFailureText());
    if (n == 0) peerClosed = true;
    inLength += static_cast<size_t>(n);
  }

  void readSizes() {
    const SECURITY_STATUS status =
        sspi.QueryContextAttributesW(&context, SECPKG_ATTR_STREAM_SIZES, &sizes);
    if (status != SEC_E_OK) handshakeFailed("no stream sizes: " + statusText(status));
    if (sizes.cbMaximumMessage == 0 || sizes.cbMaximumMessage > inputLimit) {
      handshakeFailed("unusable record size");
    }
    out.resize(sizes.cbHeader + sizes.cbMaximumMessage + sizes.cbTrailer);
    plain.resize(inputLimit);
  }

  void checkProtocol() {
    SecPkgContext_ConnectionInfo info{};
    const SECURITY_STATUS status =
        sspi.QueryContextAttributesW(&context, SECPKG_ATTR_CONNECTION_INFO, &info);
    if (status != SEC_E_OK) handshakeFailed("no connection information: " + statusText(status));
    if ((info.dwProtocol & acceptedProtocols) == 0) {
      throw ENetTLSError(tcProtocolTooOld, protocolName(info.dwProtocol));
    }
    tls13 = (info.dwProtocol & SP_PROT_TLS1_3_CLIENT) != 0;
  }

  void checkPeer() {
    TPeerCertificate peer;
    const SECURITY_STATUS status =
        sspi.QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &peer.context);
    if (status != SEC_E_OK || peer.context == nullptr) {
      throw ENetTLSError(tcUntrustedChain, "the peer sent no certificate");
    }
    CheckPeerCertificate(peer.context, options.ServerName, bundle.get());
  }

  // Decrypts the record at the input's start when it is complete. True when
  // that changed anything (decrypted bytes, a close, a record without
  // application data); false when more bytes must be read first.
  bool decryptRecord() {
    if (inLength == 0 || plainLength > 0 || peerClosed) return false;
    SecBuffer parts[4] = {{static_cast<ULONG>(inLength), SECBUFFER_DATA, in.data()},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc message{SECBUFFER_VERSION, 4, parts};
    const SECURITY_STATUS status = sspi.DecryptMessage(&context, &message, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) return false;
    if (status == SEC_I_CONTEXT_EXPIRED) {
      peerClosed = true;
      inLength = 0;
      return true;
    }
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) connectionFailed(statusText(status));
    const SecBuffer* data = nullptr;
    const SecBuffer* extra = nullptr;
    for (const SecBuffer& part : parts) {
      if (part.BufferType == SECBUFFER_DATA) data = &part;
      if (part.BufferType == SECBUFFER_EXTRA) extra = &part;
    }
    if (data != nullptr && data->cbBuffer > 0) {
      if (data->cbBuffer > plain.size()) connectionFailed("a record is larger than its limit");
      std::memcpy(plain.data(), data->pvBuffer, data->cbBuffer);
      plainStart = 0;
      plainLength = data->cbBuffer;
    }
    if (extra != nullptr && extra->cbBuffer > 0 && extra->cbBuffer <= inLength) {
      std::memmove(in.data(), in.data() + inLength - extra->cbBuffer, extra->cbBuffer);
      inLength = extra->cbBuffer;
    } else {
      inLength = 0;
    }
    if (status == SEC_I_RENEGOTIATE) renegotiate();
    return true;
  }

  // The peer asked for a new handshake (TLS 1.2) or sent a message after the
  // handshake such as a session ticket or a key update (TLS 1.3); the bytes
  // Schannel left over are its input. A new TLS 1.2 handshake may bring a
  // new certificate, which is checked as the first was. It has the first
  // handshake's limit, whatever wait met it: a check of a kept connection
  // waits a millisecond, a receive for ever.
  void renegotiate() {
    try {
      negotiate(TNetDeadline(handshakeLimit), false);
    } catch (const ENetTLSError& e) {
      connectionFailed(NetTLSCauseText(e.Cause) + (e.Detail.empty() ? "" : ": " + e.Detail));
    }
    if (!tls13) checkPeer();
  }

  bool sendAll(const char* data, ULONG length) {
    while (length > 0) {
      const int n = socket.SendRaw(data, static_cast<int>(length));
      if (n <= 0) return false;
      data += n;
      length -= static_cast<ULONG>(n);
    }
    return true;
  }

  void sendCloseNotify() {
    if (!up) return;
    up = false;
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer control[1] = {{sizeof type, SECBUFFER_TOKEN, &type}};
    SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, control};
    if (sspi.ApplyControlToken(&context, &controlDesc) != SEC_E_OK) return;
    SecBuffer output[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc outputDesc{SECBUFFER_VERSION, 1, output};
    ULONG attributes = 0;
    const SECURITY_STATUS status =
        sspi.InitializeSecurityContextW(&credentials, &context, target.data(), contextRequest, 0, 0,
                                        nullptr, 0, &context, &outputDesc, &attributes, nullptr);
    if (output[0].pvBuffer != nullptr) {
      if (!FAILED(status) && output[0].cbBuffer > 0) {
        sendAll(static_cast<const char*>(output[0].pvBuffer), output[0].cbBuffer);
      }
      sspi.FreeContextBuffer(output[0].pvBuffer);
    }
  }

  TNetSocketHandle& socket;
  TNetTLSOptions options;
  const SecurityFunctionTableW& sspi;
  std::wstring target;
  std::unique_ptr<TTLSTrustBundle> bundle;
  CredHandle credentials{};
  CtxtHandle context{};
  bool haveCredentials = false;
  bool haveContext = false;
  bool up = false;
  bool tls13 = false;
  bool peerClosed = false;
  // The limit of the first handshake, which a renegotiation also has.
  int handshakeLimit = NetNoTimeLimit;
  SecPkgContext_StreamSizes sizes{};
  // Encrypted bytes received and not yet decrypted, from the start.
  std::vector<char> in;
  size_t inLength = 0;
  // Decrypted bytes not yet handed out: plainLength of them from plainStart.
  std::vector<char> plain;
  size_t plainStart = 0;
  size_t plainLength = 0;
  // One record being encrypted: header, data and trailer.
  std::vector<char> out;
};

}  // namespace

std::unique_ptr<TNetTLSSession> NewTLSSession(TNetSocketHandle& socket,
                                              const TNetTLSOptions& options) {
  return std::make_unique<TSchannelSession>(socket, options);
}
