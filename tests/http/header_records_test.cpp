#include <gtest/gtest.h>

#include <vector>

#include "core/exceptions.h"
#include "http/header_records.h"
#include "http/internet_date.h"
#include "http_test_helpers.h"

namespace {

using httptest::At;
using httptest::SameMoment;
using httptest::ZoneScope;

std::vector<std::string> All(const TStringList& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  return v;
}

TEST(RequestRecord, UpdaterRequestWritesHostAcceptUserAgent) {
  TNetRequestHeaderInfo r;
  r.UserAgent = "Mozilla/3.0";
  r.Host = "updates.example";
  r.WriteFields();
  EXPECT_EQ(All(r.HeaderLines),
            (std::vector<std::string>{"Host: updates.example", "Accept: text/html, */*",
                                      "User-Agent: Mozilla/3.0"}));
}

TEST(RequestRecord, WriteTable) {
  ZoneScope zone("UTC");
  const struct {
    const char* name;
    std::function<void(TNetRequestHeaderInfo&)> set;
    std::vector<std::string> lines;
  } cases[] = {
      {"range open end",
       [](auto& r) { r.ContentRangeStart = 100; },
       {"Accept: text/html, */*", "User-Agent: Mozilla/3.0 (compatible; Net Library)",
        "Range: bytes=100-"}},
      {"range both",
       [](auto& r) {
         r.ContentRangeStart = 5;
         r.ContentRangeEnd = 9;
         r.Accept.clear();
         r.UserAgent.clear();
       },
       {"Range: bytes=5-9"}},
      {"entity fields in order",
       [](auto& r) {
         r.Accept.clear();
         r.UserAgent.clear();
         r.ContentType = "text/plain";
         r.Connection = "close";
         r.SetContentLength(0);
         r.CacheControl = "no-cache";
         r.Pragma = "no-cache";
       },
       {"Connection: close", "Content-Type: text/plain", "Content-Length: 0",
        "Cache-control: no-cache", "Pragma: no-cache"}},
      {"last modified also gives if-modified-since",
       [](auto& r) {
         r.Accept.clear();
         r.UserAgent.clear();
         r.LastModified = At(1994, 11, 6, 8, 49, 37);
       },
       {"Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT",
        "If-Modified-Since: Sun, 6 Nov 1994 08:49:37 +0000"}},
      {"custom header takes a later field's value in place",
       [](auto& r) {
         r.Accept.clear();
         r.UserAgent.clear();
         TStringList custom;
         custom.Add("Host: custom");
         custom.Add("X-Extra: 1");
         r.SetCustomHeaders(custom);
         r.Host = "real";
       },
       {"Host: real", "X-Extra: 1"}},
      {"basic authorization with empty credentials",
       [](auto& r) {
         r.Accept.clear();
         r.UserAgent.clear();
         r.BasicAuthentication = true;
       },
       {"Authorization: Basic Og=="}},
      {"basic authorization with credentials",
       [](auto& r) {
         r.Accept.clear();
         r.UserAgent.clear();
         r.BasicAuthentication = true;
         r.Username = "Aladdin";
         r.Password = "open sesame";
       },
       {"Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TNetRequestHeaderInfo r;
    c.set(r);
    r.WriteFields();
    EXPECT_EQ(All(r.HeaderLines), c.lines);
  }
}

TEST(ResponseRecord, ReadFields) {
  ZoneScope zone("UTC-3");
  TNetResponseHeaderInfo r;
  r.HeaderLines.SetText(
      "Location: /x\r\nServer: s\r\nContent-Length:  42 \r\nContent-Range: bytes 10-19/100\r\n"
      "WWW-Authenticate: Basic realm=\"a\"\r\nwww-authenticate: NTLM\r\n"
      "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Type: text/plain\r\nExpires: 3600\r\n");
  const TDateTime before = LocalNow();
  r.ReadFields();
  EXPECT_EQ(r.Location, "/x");
  EXPECT_EQ(r.Server, "s");
  EXPECT_EQ(r.ContentLength, 42);
  EXPECT_TRUE(r.ContentLengthGiven);
  EXPECT_EQ(r.ContentRangeStart, 10u);
  EXPECT_EQ(r.ContentRangeEnd, 19u);
  EXPECT_EQ(All(r.WWWAuthenticate), (std::vector<std::string>{"Basic realm=\"a\"", "NTLM"}));
  EXPECT_TRUE(SameMoment(r.Date, At(1994, 11, 6, 11, 49, 37)));
  EXPECT_EQ(r.ContentType, "text/plain");
  EXPECT_NEAR(r.Expires - before, 1.0 / 24, 5.0 / 86400);
  // An absent date reads as the zone offset itself.
  EXPECT_TRUE(SameMoment(r.LastModified, 0.125));
}

TEST(ResponseRecord, ContentLengthTable) {
  const struct {
    std::vector<const char*> lines;
    int32_t length;
  } cases[] = {{{"Content-Length: 0"}, 0},
               {{"Content-Length: abc"}, -1},
               {{"Content-Length: 2147483647"}, 2147483647},
               {{"Content-Length: 2147483648"}, -1},
               {{"Content-Length: 3000000000"}, -1},
               {{"Content-Length: -5"}, -1},
               {{"Content-Length: -1"}, -1},
               {{"Content-Length: +5"}, -1},
               {{"Content-Length: 12abc"}, -1},
               {{"Content-Length: 1 2"}, -1},
               {{"Content-Length: "}, -1},
               {{"Content-Length: 99999999999999999999"}, -1},
               {{"Content-Length:   12  "}, 12},
               {{"Content-Length: 1000, 1000"}, 1000},
               {{"Content-Length: 1000,1000 , 1000"}, 1000},
               {{"Content-Length: 1000, 999"}, -1},
               {{"Content-Length: 1000, x"}, -1},
               {{"Content-Length: 7", "content-length: 7"}, 7},
               {{"Content-Length: 7", "Content-Length: 8"}, -1},
               {{"X: 1"}, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    TNetResponseHeaderInfo r;
    for (const char* line : c.lines) r.HeaderLines.Add(line);
    r.ReadFields();
    EXPECT_EQ(r.ContentLength, c.length);
    EXPECT_EQ(r.ContentLengthGiven, c.length >= 0);
    const std::optional<int32_t> parsed = ParseContentLength(r.HeaderLines);
    EXPECT_EQ(parsed.value_or(-1), c.length);
  }
}

TEST(ResponseRecord, BadContentRangeRaisesConversionError) {
  TNetResponseHeaderInfo r;
  r.HeaderLines.Add("Content-Range: bytes x-1/2");
  try {
    r.ReadFields();
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'x' is not a valid integer value");
  }
}

TEST(HeaderRecords, AssignCopiesTheRequestSettingsOnly) {
  TNetRequestHeaderInfo a;
  a.Accept = "x/y";
  a.Username = "u";
  a.Host = "not copied";
  a.BasicAuthentication = true;
  TNetRequestHeaderInfo b;
  b.Assign(a);
  EXPECT_EQ(b.Accept, "x/y");
  EXPECT_EQ(b.Username, "u");
  EXPECT_TRUE(b.BasicAuthentication);
  EXPECT_EQ(b.Host, "");
  TNetResponseHeaderInfo response;
  response.ContentType = "a/b";
  response.SetContentLength(7);
  b.Assign(response);
  EXPECT_EQ(b.ContentType, "a/b");
  EXPECT_EQ(b.ContentLength, 7);
  EXPECT_FALSE(b.ContentLengthGiven);
}

}  // namespace
