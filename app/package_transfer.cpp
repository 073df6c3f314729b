#include "app/package_transfer.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>

#include "app/package_body.h"
#include "app/updater_client.h"
#include "core/convert.h"
#include "core/scoped_value.h"
#include "http/body_streams.h"
#include "platform/files.h"

#ifndef QD_RETRY_BASE_MS
#define QD_RETRY_BASE_MS 1000
#endif

const char* const PackagePartName = "qd.zip.part";
const char* const PackageValidatorName = "qd.zip.part.validator";

namespace {

// How many times a broken transfer is resumed within one run.
constexpr int maxRetries = 3;

// A 206 that continues the package at another byte than the part ends at:
// the part cannot be joined to it.
QD_DECLARE_EXCEPTION(EPartMismatch, ENetException);

AnsiString storedValidator(const AnsiString& name) {
  AnsiString text;
  if (platform::ReadFile(name, text) != platform::FileFailure::None) return {};
  // One line; anything longer than a header value is not ours.
  if (text.size() > 1024 || text.find_first_of("\r\n") != AnsiString::npos) return {};
  return text;
}

// The validator a response gives for resuming its body: a strong ETag, else
// its Last-Modified; empty when it gives neither.
AnsiString validatorOf(const TNetHTTPResponse& response) {
  const AnsiString etag = response.HeaderLines.GetHeader("ETag");
  if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
  return response.HeaderLines.GetHeader("Last-Modified");
}

// One attempt's watch over the client's events: the response's head
// (decided once, when its body starts or the request ends), and the body's
// progress handed to the hooks with the kept bytes counted in.
class TAttempt {
 public:
  TAttempt(TNetHTTP& http, TPackageBody& body, const TPackageHooks& hooks,
           const AnsiString& validatorName)
      : http(http),
        body(body),
        hooks(hooks),
        validatorName(validatorName),
        offset(body.Kept()),
        begin(http.OnWorkBegin, onBegin(http.OnWorkBegin)),
        work(http.OnWork, onWork(http.OnWork)),
        status(http.OnStatus, onStatus(http.OnStatus)) {}

  bool HeadArrived() const { return headArrived; }

  // Decides what the response means for the part: a 206 at the part's end
  // continues it, any other success replaces it. Keeps the response's
  // validator for the next attempt or run.
  void Head() {
    if (headArrived) return;
    headArrived = true;
    const TNetHTTPResponse& response = http.Response();
    if (offset > 0) {
      if (response.StatusCode == 206 &&
          static_cast<int64_t>(response.ContentRangeStart) != offset) {
        throw EPartMismatch("The server continued the package at another byte than asked");
      }
      if (response.StatusCode != 206) {
        body.Restart();
        offset = 0;
      }
    }
    const AnsiString validator = validatorOf(response);
    if (validator.empty()) {
      platform::DeleteFile(validatorName);
    } else {
      platform::WriteFile(validatorName, validator);
    }
  }

 private:
  void bodyStarts(int64_t length) {
    Head();
    readCount = 0;
    if (hooks.Body) hooks.Body(length > 0 ? length + offset : 0, offset);
  }
  TWorkBeginEvent onBegin(TWorkBeginEvent next) {
    return [this, next](TNetComponent* sender, TWorkMode mode, int64_t max) {
      if (mode == wkRead) {
        const int64_t length = http.Response().ContentLength;
        if (!chunked && (length > 0 || max == 0)) bodyStarts(length > 0 ? length : 0);
        readCount = 0;
      }
      if (next) next(sender, mode, max);
    };
  }
  TWorkEvent onWork(TWorkEvent next) {
    return [this, next](TNetComponent* sender, TWorkMode mode, int64_t count) {
      if (mode == wkRead) {
        if (hooks.Bytes) hooks.Bytes(count - readCount);
        readCount = count;
      }
      if (hooks.Work) hooks.Work(mode, mode == wkRead ? count + offset : count);
      if (next) next(sender, mode, count);
    };
  }
  TNetStatusEvent onStatus(TNetStatusEvent next) {
    return [this, next](TNetComponent* sender, TNetStatus st, const AnsiString& text) {
      if (st == stText && text == "Chunk Started") {
        chunked = true;
        bodyStarts(0);
      }
      if (next) next(sender, st, text);
    };
  }

  TNetHTTP& http;
  TPackageBody& body;
  const TPackageHooks& hooks;
  AnsiString validatorName;
  int64_t offset;
  int64_t readCount = 0;
  bool headArrived = false;
  bool chunked = false;
  TScopedValue<TWorkBeginEvent> begin;
  TScopedValue<TWorkEvent> work;
  TScopedValue<TNetStatusEvent> status;
};

// The request's If-Range for one attempt; no other request carries it.
class TIfRange {
 public:
  TIfRange(TNetHTTP& http, const AnsiString& validator) : http(http) {
    if (!validator.empty()) http.Request().CustomHeaders.SetHeader("If-Range", validator);
  }
  ~TIfRange() { http.Request().CustomHeaders.SetHeader("If-Range", ""); }
  TIfRange(const TIfRange&) = delete;
  TIfRange& operator=(const TIfRange&) = delete;

 private:
  TNetHTTP& http;
};

void waitBeforeRetry(int ms, const TPackageHooks& hooks) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (hooks.Waiting) hooks.Waiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int RetryBaseMs() {
  if (const char* text = std::getenv("QD_RETRY_BASE_MS")) {
    if (const auto value = TryStrToInt(text); value && *value >= 0) return *value;
  }
  return QD_RETRY_BASE_MS;
}

void DiscardPackagePart(const AnsiString& part) {
  platform::DeleteFile(part);
  platform::DeleteFile(part + ".validator");
}

TPackageArrival FetchPackage(TNetHTTP& http, const AnsiString& url, uint64_t limit,
                             const TPackageHooks& hooks, const AnsiString& part, bool hashed) {
  const AnsiString validatorName = part + ".validator";
  int wait = RetryBaseMs();
  bool restarted = false;
  for (int retries = maxRetries;; --retries) {
    const AnsiString validator = storedValidator(validatorName);
    // Range offsets of the request are 32-bit; a part past them starts over.
    const bool resume = !validator.empty() && platform::FileExists(part);
    if (!resume) platform::DeleteFile(validatorName);
    TPackageBody body(part, resume, limit, hashed);
    const bool ranged = body.Kept() > 0 && body.Kept() <= std::numeric_limits<uint32_t>::max();
    if (!ranged) body.SetSize(0);
    TScopedValue<uint32_t> range(http.Request().ContentRangeStart,
                                 ranged ? static_cast<uint32_t>(body.Kept()) : 0);
    TIfRange ifRange(http, ranged ? validator : AnsiString());
    bool headArrived = false;
    try {
      {
        TAttempt attempt(http, body, hooks, validatorName);
        try {
          http.Get(url, body);
          RequireFinalResponse(http);
          attempt.Head();
        } catch (...) {
          headArrived = attempt.HeadArrived();
          throw;
        }
      }
      TPackageArrival arrival{static_cast<uint64_t>(body.Kept()), body.Digest()};
      if (!body.Finish()) throw EWriteError("Stream write error");
      platform::DeleteFile(validatorName);
      return arrival;
    } catch (const ETooManyRedirects&) {
      throw;
    } catch (const ENetBodyTooLong&) {
      // More than the package may hold is no broken transfer.
      throw;
    } catch (const ENetHTTPProtocolException& e) {
      // A part the server cannot continue is dropped, and the package asked
      // for once from its start.
      if (e.ReplyCode != 416 || !ranged || restarted) throw;
      body.Finish();
      DiscardPackagePart(part);
      restarted = true;
      ++retries;
    } catch (const EPartMismatch&) {
      body.Finish();
      DiscardPackagePart(part);
      if (retries == 0) throw;
      waitBeforeRetry(wait, hooks);
      wait *= 2;
    } catch (const ENetException&) {
      // Only a transfer that broke after its head arrived is tried again: a
      // server that cannot be reached, or that answers with an error, is
      // left to the next mirror at once.
      body.Finish();
      if (retries == 0 || !headArrived) throw;
      waitBeforeRetry(wait, hooks);
      wait *= 2;
    }
  }
}
