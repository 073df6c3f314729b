#include "app/update_server.h"

#include <cstdlib>

#include "core/convert.h"
#include "http/http_client.h"

#ifndef QD_UPDATE_URL
#define QD_UPDATE_URL "http://updates.quorvane.example"
#endif
#ifndef QD_READ_TIMEOUT_MS
#define QD_READ_TIMEOUT_MS 30000
#endif
#ifndef QD_LOW_SPEED_BYTES
#define QD_LOW_SPEED_BYTES 1024
#endif
#ifndef QD_LOW_SPEED_S
#define QD_LOW_SPEED_S 60
#endif
#ifndef QD_CONNECT_TIMEOUT_MS
#define QD_CONNECT_TIMEOUT_MS 30000
#endif

namespace {

// A time limit from the environment when it is a positive number, else the
// built-in one, and 30 s when that is not positive either.
int LimitFromEnvironment(const char* name, int builtIn) {
  if (const char* fromEnvironment = std::getenv(name)) {
    if (const auto value = TryStrToInt(fromEnvironment); value && *value > 0) return *value;
  }
  return builtIn > 0 ? builtIn : 30000;
}

}  // namespace

AnsiString UpdateServerBaseURL() {
  return UpdateServerBaseURLs().front();
}

std::vector<AnsiString> UpdateServerBaseURLs() {
  const char* fromEnvironment = std::getenv("QD_UPDATE_URL");
  const AnsiString text = fromEnvironment && *fromEnvironment ? fromEnvironment : QD_UPDATE_URL;
  std::vector<AnsiString> urls;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == AnsiString::npos) end = text.size();
    AnsiString url = text.substr(start, end - start);
    while (!url.empty() && url.front() == ' ') url.erase(0, 1);
    while (!url.empty() && (url.back() == ' ' || url.back() == '/')) url.pop_back();
    if (!url.empty()) urls.push_back(url);
    start = end + 1;
  }
  if (urls.empty()) urls.emplace_back();
  return urls;
}

int UpdateServerReadTimeout() {
  return LimitFromEnvironment("QD_READ_TIMEOUT_MS", QD_READ_TIMEOUT_MS);
}

int UpdateServerConnectTimeout() {
  return LimitFromEnvironment("QD_CONNECT_TIMEOUT_MS", QD_CONNECT_TIMEOUT_MS);
}

int UpdateServerLowSpeedBytes() {
  return LimitFromEnvironment("QD_LOW_SPEED_BYTES", QD_LOW_SPEED_BYTES);
}

int UpdateServerLowSpeedSeconds() {
  return LimitFromEnvironment("QD_LOW_SPEED_S", QD_LOW_SPEED_S);
}

void SetUpUpdateServerLimits(TNetHTTP& http) {
  // Without limits a server that stops sending, or one whose packets are
  // dropped before it accepts, would leave the road waiting for ever (or for
  // as long as the system keeps trying to connect), and one that trickles a
  // byte now and then would hold it for days; each ends as a failed
  // connection instead.
  http.ReadTimeout = UpdateServerReadTimeout();
  http.ConnectTimeout = UpdateServerConnectTimeout();
  http.LowSpeedBytes = UpdateServerLowSpeedBytes();
  http.LowSpeedSeconds = UpdateServerLowSpeedSeconds();
}
