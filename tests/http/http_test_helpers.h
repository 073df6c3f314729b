#pragma once
// Helpers shared by the HTTP client tests.

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/datetime.h"
#include "tests/support/scoped_env.h"

namespace httptest {

// Puts the process into a POSIX time zone (such as "UTC-3", three hours
// east of UTC) for the life of the object.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) : tz("TZ", std::string(zone)) { tzset(); }

 private:
  // Members are destroyed in reverse order: TZ gets its old value back
  // first, and then the C library reads it again.
  struct ReadZoneAgain {
    ~ReadZoneAgain() { tzset(); }
  } readZoneAgain;
  testsupport::ScopedEnv tz;
};

inline TDateTime At(int y, int mo, int d, int h, int mi, int s) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

// Date-times equal to the millisecond.
inline bool SameMoment(TDateTime a, TDateTime b) {
  const double diff = (a - b) * 86400000.0;
  return diff < 1 && diff > -1;
}

}  // namespace httptest
