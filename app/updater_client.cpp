#include "app/updater_client.h"

void RequireFinalResponse(TNetHTTP& http) {
  const TNetHTTPResponse& response = http.Response();
  const int code = response.StatusCode;
  if (http.HandleRedirects && ((code / 100 == 3 && code != 304) || !response.Location.empty())) {
    throw ETooManyRedirects("Too many redirects (" + std::to_string(http.RedirectMaximum) +
                            "); the last led to " + response.Location);
  }
}

void SetUpUpdaterClient(TNetHTTP& http, TNetIOHandlerTLS& tls) {
  tls.OnStatus = [&http](TNetComponent* sender, TNetStatus status, const AnsiString& text) {
    if (http.OnStatus) http.OnStatus(sender, status, text);
  };
  http.SetIOHandler(&tls);
  http.HandleRedirects = true;
  http.AllowCookies = true;
  http.MaxLineAction = maException;
  // A proxy that refuses the pre-emptive Basic line is answered with the
  // strongest scheme that it offers and this side can do.
  RegisterProxySignInSchemes();
  http.HTTPOptions = hoForceEncodeParams | hoInProcessProxyAuth;
  http.ProxyParams.BasicAuthentication = true;
  http.ProxyParams.ProxyPort = 0;
  http.Request().Accept = "text/html, */*";
  http.Request().UserAgent = "Mozilla/3.0";
  http.Request().BasicAuthentication = false;
  http.Request().ContentLength = 0;
  http.Request().ContentRangeStart = 0;
  http.Request().ContentRangeEnd = 0;
}
