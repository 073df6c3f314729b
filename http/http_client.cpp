#include "http/http_client.h"

#include "core/convert.h"
#include "http/body_streams.h"
#include "http/text_tokens.h"
#include "http/tunnel_reply.h"

const char* MethodText(TNetHTTPMethod AMethod) {
  switch (AMethod) {
    case hmHead:
      return "HEAD ";
    case hmGet:
      return "GET ";
    case hmPost:
      return "POST ";
    case hmOptions:
      return "OPTIONS ";
    case hmTrace:
      return "TRACE ";
    case hmPut:
      return "PUT ";
    case hmConnect:
      return "CONNECT ";
  }
  return "GET ";
}

namespace {

// Ends a request that failed; the request's own failure is the one the
// caller must see.
template <typename F>
void finishQuietly(F& finish) {
  try {
    finish();
  } catch (const Exception&) {
  }
}

}  // namespace

TNetCustomHTTP::TNetCustomHTTP() : RecordPair(this) {
  SetPort(80);
}

TNetCustomHTTP::~TNetCustomHTTP() {
  if (FCookieManager != nullptr && !FOwnedCookieManager) {
    FCookieManager->RemoveDestroyWatcher(this);
  }
}

void TNetCustomHTTP::SetHost(const AnsiString& AValue) {
  TNetTCPClient::SetHost(AValue);
  FCurrentURI.HostName = AValue;
}

void TNetCustomHTTP::SetPort(int AValue) {
  TNetTCPClient::SetPort(AValue);
  FCurrentURI.PortText = IntToStr(AValue);
}

void TNetCustomHTTP::SetCookieManager(TNetCookieManager* AValue) {
  if (AValue == FCookieManager) return;
  if (FCookieManager != nullptr && !FOwnedCookieManager) FCookieManager->RemoveDestroyWatcher(this);
  FOwnedCookieManager.reset();
  FCookieManager = AValue;
  if (AValue != nullptr) AValue->AddDestroyWatcher(this, [this] { FCookieManager = nullptr; });
}

bool TNetCustomHTTP::IsSecureHandler() const {
  return IOHandler() != nullptr && IOHandler()->CanSecure();
}

AnsiString TNetCustomHTTP::GetString(const AnsiString& AURL) {
  TNetStringMemoryStream stream;
  GetToStream(AURL, &stream);
  return stream.TakeText();
}

void TNetCustomHTTP::GetToStream(const AnsiString& AURL, TStream* AStream) {
  PerformRequest(hmGet, AURL, AStream, nullptr);
}

void TNetCustomHTTP::PerformRequest(TNetHTTPMethod AVerb, const AnsiString& AURL,
                                    TStream* ABodyStream, TStream* AUploadStream) {
  const int64_t start = ABodyStream != nullptr ? ABodyStream->Position() : 0;
  TNetHTTPRequest& request = RecordPair.Request;
  TNetHTTPResponse& response = RecordPair.Response;
  request.Target = AURL;
  request.Verb = AVerb;
  request.UploadStream = AUploadStream;
  response.BodyStream = ABodyStream;
  auto finish = [&] {
    if (!ComputeKeepConnection()) CloseConnection();
    FPassCount = 0;
  };
  bool exchanging = false;
  ProxyParams.BeginRequest();
  try {
    for (bool again = true; again;) {
      ++FPassCount;
      PrepareTarget();
      exchanging = true;
      SendAndReadStatusLine();
      for (int interim = 0;; ++interim) {
        if (interim > MaxInterimResponses) {
          throw ENetException("More than " + IntToStr(MaxInterimResponses) +
                              " interim responses to one request.");
        }
        if (interim > 0) response.StatusLine = ReadLine("\n", -1, -1);
        ParseStatusCode();
        ReadResponseHead();
        StoreResponseCookies(request, response);
        if (response.StatusCode != 100) break;
      }
      switch (RecordPair.DecideNextStep()) {
        case nsGoAgain:
          if (ABodyStream != nullptr) {
            ABodyStream->SetPosition(start);
            ABodyStream->SetSize(start);
          }
          break;
        case nsDone:
          again = false;
          break;
        case nsUndecided:
          throw ENetException("Undefined situation");
        case nsRetrySameTarget:
          --FPassCount;
          request.Target = AURL;
          break;
      }
    }
  } catch (const ENetHTTPProtocolException&) {
    // The error body was read to its end, so the connection may serve the
    // next request by the usual rule.
    finishQuietly(finish);
    throw;
  } catch (...) {
    // Any other failure during the exchange may leave part of a response
    // unread; a kept connection would hand it to the next request as if it
    // were that request's response.
    if (exchanging) CloseConnection();
    finishQuietly(finish);
    throw;
  }
  finish();
}

void TNetCustomHTTP::PrepareTarget() {
  TNetHTTPRequest& request = RecordPair.Request;
  const TNetURI given(request.Target);
  if (!given.LoginName.empty()) {
    request.Username = given.LoginName;
    request.Password = given.LoginPassword;
  }
  FCurrentURI.LoginName = request.Username;
  FCurrentURI.LoginPassword = request.Password;
  FCurrentURI.PathPart = MergePath(FCurrentURI.PathPart, given.PathPart, "/");
  FCurrentURI.DocumentPart = given.DocumentPart;
  FCurrentURI.ParamsPart = given.ParamsPart;
  if (!given.HostName.empty()) FCurrentURI.HostName = given.HostName;
  // A URL without a scheme means http, except against an https target,
  // where it stays on https: a relative redirect must not leave TLS.
  if (!given.Scheme.empty()) {
    FCurrentURI.Scheme = given.Scheme;
  } else if (!SameText(FCurrentURI.Scheme, "https")) {
    FCurrentURI.Scheme = "http";
  }
  if (!given.PortText.empty()) {
    FCurrentURI.PortText = given.PortText;
  } else if (SameText(given.Scheme, "http")) {
    FCurrentURI.PortText = "80";
  } else if (SameText(given.Scheme, "https")) {
    FCurrentURI.PortText = "443";
  } else if (FCurrentURI.PortText.empty()) {
    throw ENetUnknownProtocol("");
  }
  request.Target = FCurrentURI.PathPart + FCurrentURI.DocumentPart + FCurrentURI.ParamsPart;
  if (request.Verb == hmOptions && given.DocumentPart == "*") request.Target = "*";
  if ((request.Verb == hmOptions || request.Verb == hmTrace || request.Verb == hmPut) &&
      ProtocolVersion == pv1_0) {
    throw ENetException("This request method is supported in HTTP 1.1");
  }
  if ((request.Verb == hmPost || request.Verb == hmPut) && request.UploadStream != nullptr) {
    request.SetContentLength(static_cast<int32_t>(request.UploadStream->Size()));
  } else {
    request.SetContentLength(-1);
  }
  // "Host" leaves out only the port 80, also for https, whose "Host" keeps
  // its ":443" as servers have always been sent it by this client.
  request.Host = FCurrentURI.PortText == "80" ? FCurrentURI.HostName
                                              : FCurrentURI.HostName + ":" + FCurrentURI.PortText;
  // A control character would reach the request line or "Host" as it is: a
  // carriage return there ends a line for many servers, and a URL from a
  // redirect could add header lines of its choosing to the request.
  for (const AnsiString* text : {&request.Target, &request.Host}) {
    for (const char c : *text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        throw ENetURIException("Control character in the URL");
      }
    }
  }
}

AnsiString TNetCustomHTTP::OriginAuthority() const {
  return FCurrentURI.HostName + ":" + FCurrentURI.PortText;
}

TNetConnectionKind TNetCustomHTTP::ChooseEndpoint() {
  if (!ProxyParams.ProxyServer.empty()) {
    if ((!SameText(Host(), ProxyParams.ProxyServer) || Port() != ProxyParams.ProxyPort) &&
        IsConnected()) {
      CloseConnection();
    }
    TNetTCPClient::SetHost(ProxyParams.ProxyServer);
    TNetTCPClient::SetPort(ProxyParams.ProxyPort);
    const bool secure = SameText(FCurrentURI.Scheme, "HTTPS");
    if (secure && !IsSecureHandler()) {
      throw ENetIOHandlerPropInvalid("IOHandler value is not valid");
    }
    // A tunnel serves only requests to its own origin; plain requests to
    // the proxy need a connection that is no tunnel.
    const bool tunnelFits = !FTunnelOrigin.empty() && SameText(FTunnelOrigin, OriginAuthority());
    if (IsConnected() && (secure ? !tunnelFits : !FTunnelOrigin.empty())) CloseConnection();
    if (!IsConnected()) FTunnelOrigin.clear();
    // The connection to the proxy is always plain; a tunnel is secured
    // after its CONNECT.
    if (IsSecureHandler()) IOHandler()->SetPassThrough(true);
    return secure ? ckProxySecure : ckProxy;
  }
  if (!FTunnelOrigin.empty()) {
    if (IsConnected()) CloseConnection();
    FTunnelOrigin.clear();
  }
  const int port = StrToInt(FCurrentURI.PortText);
  if (!SameText(Host(), FCurrentURI.HostName) || Port() != port) {
    if (IsConnected()) CloseConnection();
    SetHost(FCurrentURI.HostName);
    SetPort(port);
  }
  const bool secure = SameText(FCurrentURI.Scheme, "HTTPS");
  if (secure && !IsSecureHandler()) {
    throw ENetIOHandlerPropInvalid("IOHandler value is not valid");
  }
  // A kept connection serves only a target of the same security: a plain
  // connection must not carry an https request, nor the other way round.
  if (IOHandler() != nullptr && IsConnected() && IOHandler()->Secured() != secure) {
    CloseConnection();
  }
  // A handler that can secure its transport runs the handshake right after
  // the connect unless pass-through is on, which keeps plain targets plain.
  if (IsSecureHandler()) IOHandler()->SetPassThrough(!secure);
  return secure ? ckDirectSecure : ckDirect;
}

void TNetCustomHTTP::ConnectAndSend() {
  TNetHTTPRequest& request = RecordPair.Request;
  request.ConnectionKind = ChooseEndpoint();
  if (request.ConnectionKind == ckProxy) request.Target = FCurrentURI.RecomposeURI();
  switch (request.ConnectionKind) {
    case ckDirect:
      if (ProtocolVersion == pv1_0 && request.Connection.empty()) request.Connection = "keep-alive";
      break;
    case ckProxy:
      if (ProtocolVersion == pv1_0 && request.Connection.empty()) {
        request.ProxyConnection = "keep-alive";
      }
      break;
    case ckDirectSecure:
    case ckProxySecure:
      request.Connection.clear();
      break;
  }
  if (request.ConnectionKind == ckProxySecure) {
    EnsureTunnel();
  } else {
    EnsureConnected();
  }
  SendRequestHead(FCurrentURI);
}

namespace {

// A failure that a connection closed or reset by the server gives.
bool ClosedByServer(const ENetException& e) {
  if (dynamic_cast<const ENetConnClosedGracefully*>(&e) != nullptr) return true;
  if (dynamic_cast<const ENetSocketError*>(&e) != nullptr) return true;
  const auto* tls = dynamic_cast<const ENetTLSError*>(&e);
  return tls != nullptr && tls->Cause == tcConnectionFailed;
}

}  // namespace

void TNetCustomHTTP::SendAndReadStatusLine() {
  TNetHTTPResponse& response = RecordPair.Response;
  FConnectionReused = false;
  try {
    ConnectAndSend();
    response.StatusLine = ReadLine("\n", -1, -1);
  } catch (const ENetException& e) {
    // A server may close a kept connection at any time, also just after the
    // check before the request and before the request reached it; it has
    // then answered nothing, and a GET or HEAD, which changes nothing on the
    // server, goes once more on a new connection.
    const TNetHTTPMethod verb = RecordPair.Request.Verb;
    if (!FConnectionReused || (verb != hmGet && verb != hmHead) || !InputQueue().Empty() ||
        !ClosedByServer(e)) {
      throw;
    }
    CloseConnection();
    FConnectionReused = false;
    ConnectAndSend();
    response.StatusLine = ReadLine("\n", -1, -1);
  }
}

void TNetCustomHTTP::EnsureTunnel() {
  if (!ComputeKeepConnection()) CloseConnection();
  ProbeForClose(false);
  FConnectionReused = IsConnected() && IOHandler()->Secured();
  if (FConnectionReused) return;
  if (IsConnected()) CloseConnection();
  FTunnelOrigin.clear();
  OpenConnection(ConnectTimeout);
  OpenTunnel();
  // The session is the origin's: its name goes into the handshake and is
  // checked against the origin's certificate.
  IOHandler()->StartSecure(FCurrentURI.HostName, ConnectTimeout);
  FTunnelOrigin = OriginAuthority();
}

void TNetCustomHTTP::OpenTunnel() {
  const AnsiString authority = OriginAuthority();
  TNetHTTPResponse& response = RecordPair.Response;
  // Each challenge answered costs one of the authenticator's retries, so the
  // proxy cannot keep the client asking; the count here is a last bound.
  for (int pass = 0;; ++pass) {
    TNetHeaderList head;
    head.SetHeader("Host", authority);
    ProxyParams.AddProxyHeaders(head, "CONNECT", authority);
    StartSendBuffer(-1);
    try {
      SendLine("CONNECT " + authority + " HTTP/1.1");
      for (int i = 0; i < head.Count(); ++i) SendLine(head[i]);
      SendLine("");
    } catch (...) {
      DiscardSendBuffer();
      FinishSendBuffer();
      throw;
    }
    FinishSendBuffer();

    TNetTunnelReply reply;
    TNetManagedBuffer& queue = InputQueue();
    for (;;) {
      queue.Consume(
          static_cast<int64_t>(reply.Feed(queue.Data(), static_cast<size_t>(queue.Size()))));
      if (reply.Complete()) break;
      DetectDisconnect(true, true);
      ReceiveChunk(true, -1, true);
    }
    const int code = reply.StatusCode;
    if (code / 100 == 2) {
      // Whatever the reply's length headers say, the tunnel starts right
      // after its head; a proxy that sent more than the head is not to be
      // trusted with the session.
      if (!queue.Empty()) throw ENetException("The proxy sent data after opening the tunnel.");
      return;
    }
    if (code != 407) {
      const AnsiString status =
          reply.ReasonText.empty() ? IntToStr(code) : IntToStr(code) + " " + reply.ReasonText;
      throw ENetException("Proxy refused the tunnel: " + status);
    }
    response.StatusLine = reply.StatusLine;
    response.StatusCode = code;
    response.HeaderLines.Assign(reply.HeaderLines);
    response.ReadFields();
    if (pass > AuthRetries || !RecordPair.AnswerProxyChallenge()) RecordPair.RaiseProtocolError();
    RecordPair.DropBodyQuietly();
    if (!ComputeKeepConnection()) {
      CloseConnection();
      OpenConnection(ConnectTimeout);
    }
  }
}

void TNetCustomHTTP::EnsureConnected() {
  if (!ComputeKeepConnection()) CloseConnection();
  ProbeForClose(false);
  FConnectionReused = IsConnected();
  if (!IsConnected()) OpenConnection(ConnectTimeout);
}

void TNetCustomHTTP::SendRequestHead(const TNetURI& AURI) {
  TNetHTTPRequest& request = RecordPair.Request;
  request.WriteFields();
  // Inside a tunnel the request reaches the origin, which must never see
  // the proxy's credentials: they went on the CONNECT only.
  if (request.ConnectionKind != ckProxySecure) {
    ProxyParams.AddProxyHeaders(request.HeaderLines, Trim(MethodText(request.Verb)),
                                request.Target);
  }
  AddCookieHeader(AURI, request);
  StartSendBuffer(-1);
  try {
    SendLine(MethodText(request.Verb) + request.Target + " HTTP/" +
             (ProtocolVersion == pv1_0 ? "1.0" : "1.1"));
    for (int i = 0; i < request.HeaderLines.Count(); ++i) {
      if (!request.HeaderLines[i].empty()) SendLine(request.HeaderLines[i]);
    }
    SendLine("");
  } catch (...) {
    DiscardSendBuffer();
    FinishSendBuffer();
    throw;
  }
  FinishSendBuffer();
}

void TNetCustomHTTP::AddCookieHeader(const TNetURI& AURI, TNetHTTPRequest& ARequest) {
  if (FCookieManager == nullptr) return;
  const AnsiString cookies =
      FCookieManager->BuildCookieHeader(AURI, IOHandler() != nullptr && IOHandler()->Secured());
  if (!cookies.empty()) ARequest.HeaderLines.SetHeader("Cookie", cookies);
}

void TNetCustomHTTP::StoreResponseCookies(TNetHTTPRequest&, TNetHTTPResponse& AResponse) {
  if (FCookieManager == nullptr && AllowCookies) {
    FOwnedCookieManager = std::make_unique<TNetCookieManager>();
    FCookieManager = FOwnedCookieManager.get();
  }
  if (FCookieManager == nullptr) return;
  TStringList cookies;
  AResponse.HeaderLines.CollectValues("Set-cookie", cookies);
  TStringList cookies2;
  AResponse.HeaderLines.CollectValues("Set-cookie2", cookies2);
  for (int i = 0; i < cookies.Count(); ++i) {
    FCookieManager->AddSetCookie(cookies[i], FCurrentURI.HostName);
  }
  for (int i = 0; i < cookies2.Count(); ++i) {
    FCookieManager->AddSetCookie2(cookies2[i], FCurrentURI.HostName);
  }
}

void TNetCustomHTTP::ReadResponseHead() {
  TNetHTTPResponse& response = RecordPair.Response;
  response.HeaderLines.Clear();
  // The head is bounded, so that a server cannot make it grow without end.
  int64_t bytes = static_cast<int64_t>(response.StatusLine.size());
  for (bool first = true;; first = false) {
    AnsiString line;
    try {
      line = ReadLine("\n", -1, -1);
    } catch (const ENetConnClosedGracefully&) {
      if (first) throw;
      CloseConnection();
      break;
    }
    if (line.empty()) break;
    bytes += static_cast<int64_t>(line.size()) + 2;
    if (response.HeaderLines.Count() >= MaxHeadLines || bytes > MaxHeadBytes) {
      throw ENetException("Response head exceeds 1000 lines or 1 MiB.");
    }
    response.HeaderLines.Add(std::move(line));
  }
  response.ReadFields();
  // A length that cannot be read leaves no way to tell where the body ends:
  // read as absent, the body would be lost and the request succeed empty.
  if (response.ContentLength < 0 && response.HeaderLines.IndexOfHeader("Content-Length") >= 0) {
    throw ENetException("Invalid \"Content-Length\" header in the response.");
  }
  // A body framed both by its length and by chunks may be read either way;
  // when the server meant the other, the rest of this response would be
  // read as the next one on a kept connection. Such a response is refused.
  if (response.HeaderLines.IndexOfHeader("Content-Length") >= 0 &&
      UpperCase(response.HeaderLines.GetHeader("Transfer-Encoding")).find("CHUNKED") !=
          AnsiString::npos) {
    throw ENetException(
        "Response with both \"Content-Length\" and chunked \"Transfer-Encoding\" refused.");
  }
}

int TNetCustomHTTP::ParseStatusCode() {
  TNetHTTPResponse& response = RecordPair.Response;
  AnsiString rest = response.StatusLine;
  CutToken(rest, " ");
  rest = Trim(rest);
  response.StatusCode = TryStrToInt(CutToken(rest, " ")).value_or(-1);
  return response.StatusCode;
}

bool TNetCustomHTTP::ComputeKeepConnection() {
  TNetHTTPResponse& response = RecordPair.Response;
  const AnsiString version = Copy(response.StatusLine, 6, 3);
  if (SameText(version, "1.0")) {
    response.StatusVersion = pv1_0;
  } else if (SameText(version, "1.1")) {
    response.StatusVersion = pv1_1;
  }
  DetectDisconnect(false, false);
  response.KeepConnection = IsConnected();
  if (response.KeepConnection) {
    const AnsiString connection = Trim(response.Connection);
    const AnsiString proxyConnection = Trim(response.ProxyConnection);
    if (ProtocolVersion == pv1_0) {
      response.KeepConnection =
          SameText(connection, "KEEP-ALIVE") || SameText(proxyConnection, "KEEP-ALIVE");
    } else {
      response.KeepConnection =
          !SameText(connection, "CLOSE") && !SameText(proxyConnection, "CLOSE");
    }
  }
  return response.KeepConnection;
}
