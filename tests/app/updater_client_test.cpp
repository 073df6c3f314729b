// The updater's client carries the TLS handler that the caller keeps: the
// client refers to it without owning it, reports the handler's status events
// through its own OnStatus, and reaches plain http through it unchanged.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/updater_client.h"
#include "net/exceptions.h"

namespace {

TEST(UpdaterClient, CarriesTheCallersTLSHandler) {
  auto tls = std::make_unique<TNetIOHandlerTLS>();
  {
    TNetHTTP http;
    SetUpUpdaterClient(http, *tls);
    EXPECT_EQ(http.IOHandler(), tls.get());
    EXPECT_FALSE(http.OwnsIOHandler());
    std::vector<TNetStatus> seen;
    http.OnStatus = [&seen](TNetComponent*, TNetStatus status, const AnsiString&) {
      seen.push_back(status);
    };
    http.ConnectTimeout = 2000;
    // Nothing listens on port 1 of the loopback address: the connect is
    // refused after the handler reported it, and no handshake is tried for
    // a plain target.
    EXPECT_THROW(http.GetString("http://127.0.0.1:1/"), ENetSocketError);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), stConnecting);
    EXPECT_FALSE(tls->Secured());
  }
  // The client went first and left the handler alone.
  EXPECT_FALSE(tls->IsOpen());
  TNetHTTP http;
  SetUpUpdaterClient(http, *tls);
  tls.reset();
  EXPECT_EQ(http.IOHandler(), nullptr);
}

}  // namespace
