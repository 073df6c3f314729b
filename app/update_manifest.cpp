#include "app/update_manifest.h"

#include <cstdio>
#include <limits>

#include "core/decimal.h"

namespace {

// Days from 1970-01-01 to the given Gregorian date, and back (the civil
// calendar algorithms counting in 400-year eras).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

int daysInMonth(int64_t y, int64_t m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

bool isReservedName(std::string_view name) {
  static constexpr std::string_view reserved[] = {"qd.zip", "qd.upd", "newupd.dat", "qd.manifest",
                                                  "qd.manifest.sig"};
  for (const std::string_view r : reserved) {
    if (r.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < r.size() && same; ++i) {
      const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
      same = c == r[i];
    }
    if (same) return true;
  }
  return false;
}

bool sameNameAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reads the manifest's lines in order; every step consumes exactly what it
// accepts and fails on anything else.
class Reader {
 public:
  explicit Reader(std::string_view text) : text(text) {}

  bool atEnd() const { return pos == text.size(); }

  bool literal(std::string_view word) {
    if (text.substr(pos, word.size()) != word) return false;
    pos += word.size();
    return true;
  }

  // A decimal number from 1 to max: no sign, no leading zero.
  bool number(int64_t max, uint64_t& out) {
    size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == pos || text[pos] == '0') return false;
    const auto value = ParseDecimal(text.substr(pos, end - pos), {.Min = 1, .Max = max});
    if (!value) return false;
    out = static_cast<uint64_t>(*value);
    pos = end;
    return true;
  }

  // A size may be 0, written as a single "0".
  bool size(uint64_t& out) {
    if (literal("0")) {
      out = 0;
      return pos == text.size() || text[pos] < '0' || text[pos] > '9';
    }
    return number(std::numeric_limits<int64_t>::max(), out);
  }

  bool digest(std::array<uint8_t, 32>& out) {
    if (text.size() - pos < 64) return false;
    for (size_t i = 0; i < 32; ++i) {
      const int high = hexDigit(text[pos + 2 * i]);
      const int low = hexDigit(text[pos + 2 * i + 1]);
      if (high < 0 || low < 0) return false;
      out[i] = static_cast<uint8_t>(high * 16 + low);
    }
    pos += 64;
    return true;
  }

  bool time(int64_t& out) {
    if (text.size() - pos < 20) return false;
    const auto t = ParseManifestTime(text.substr(pos, 20));
    if (!t) return false;
    out = *t;
    pos += 20;
    return true;
  }

  // A delta's name: the characters it may hold, up to the next blank.
  bool name(std::string& out) {
    size_t end = pos;
    while (end < text.size() && end - pos <= MaxManifestDeltaName && isNameChar(text[end])) ++end;
    const std::string_view n = text.substr(pos, end - pos);
    if (n.empty() || n.size() > MaxManifestDeltaName ||
        n.find_first_not_of('.') == std::string_view::npos || isReservedName(n)) {
      return false;
    }
    out = std::string(n);
    pos = end;
    return true;
  }

  // LF or CR LF; at the very end of the text the line end may be missing.
  bool lineEnd(bool last) {
    if (literal("\n") || literal("\r\n")) return !last || pos == text.size();
    return last && pos == text.size();
  }

  // The end of a line that may be the last: LF, CR LF or the end of the text.
  bool lineEndOrEnd() { return literal("\n") || literal("\r\n") || pos == text.size(); }

  bool file(std::string_view name, TManifestFile& out, bool last) {
    return literal("file ") && literal(name) && literal(" ") && sizeAndDigest(out) && lineEnd(last);
  }

  bool sizeAndDigest(TManifestFile& out) {
    return size(out.Size) && literal(" sha256 ") && digest(out.Sha256);
  }

 private:
  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  static bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
  }

  std::string_view text;
  size_t pos = 0;
};

bool parseDeltas(Reader& r, std::vector<TManifestDelta>& deltas) {
  while (!r.atEnd()) {
    TManifestDelta d;
    if (deltas.size() == MaxManifestDeltas || !r.literal("delta ") || !r.name(d.Name) ||
        !r.literal(" ") || !r.sizeAndDigest(d.File) || !r.literal(" from ") || !r.digest(d.From) ||
        !r.lineEndOrEnd()) {
      return false;
    }
    for (const TManifestDelta& other : deltas) {
      if (sameNameAnyCase(other.Name, d.Name)) return false;
    }
    deltas.push_back(std::move(d));
  }
  return true;
}

}  // namespace

std::optional<TUpdateManifest> ParseUpdateManifest(std::string_view text) {
  if (text.size() > MaxManifestSize) return std::nullopt;
  TUpdateManifest manifest;
  Reader r(text);
  if (!r.literal("qdupdate-manifest ")) return std::nullopt;
  if (r.literal("1")) {
    if (r.lineEnd(false) && r.literal("serial ") &&
        r.number(std::numeric_limits<int64_t>::max(), manifest.Serial) && r.lineEnd(false) &&
        r.file("qd.zip", manifest.Package, false) &&
        r.file("newupd.dat", manifest.UpdateList, true)) {
      return manifest;
    }
    return std::nullopt;
  }
  manifest.Version = 2;
  if (r.literal("2") && r.lineEnd(false) && r.literal("serial ") &&
      r.number(std::numeric_limits<int64_t>::max(), manifest.Serial) && r.lineEnd(false) &&
      r.literal("expires ") && r.time(manifest.Expires) && r.lineEnd(false) &&
      r.file("qd.zip", manifest.Package, false) &&
      r.file("newupd.dat", manifest.UpdateList, false) && r.literal("database qd.upd ") &&
      r.sizeAndDigest(manifest.Database) && r.lineEndOrEnd() && parseDeltas(r, manifest.Deltas)) {
    return manifest;
  }
  return std::nullopt;
}

std::string Sha256Hex(const std::array<uint8_t, 32>& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (const uint8_t b : digest) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::optional<int64_t> ParseManifestTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ: the digits' places, then the separators'.
  static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != shape.size()) return std::nullopt;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return std::nullopt;
  }
  const auto field = [&](size_t at, size_t length) {
    int64_t v = 0;
    for (size_t i = at; i < at + length; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int64_t year = field(0, 4), month = field(5, 2), day = field(8, 2);
  const int64_t hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string FormatManifestTime(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t y, m, d;
  civilFromDays(days, y, m, d);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return text;
}

std::string FormatUpdateManifest(const TUpdateManifest& manifest) {
  const auto sizeAndDigest = [](const TManifestFile& file) {
    return std::to_string(file.Size) + " sha256 " + Sha256Hex(file.Sha256);
  };
  const auto line = [&](const char* name, const TManifestFile& file) {
    return std::string("file ") + name + " " + sizeAndDigest(file) + "\n";
  };
  if (manifest.Version != 2) {
    return "qdupdate-manifest 1\nserial " + std::to_string(manifest.Serial) + "\n" +
           line("qd.zip", manifest.Package) + line("newupd.dat", manifest.UpdateList);
  }
  std::string text = "qdupdate-manifest 2\nserial " + std::to_string(manifest.Serial) +
                     "\nexpires " + FormatManifestTime(manifest.Expires) + "\n" +
                     line("qd.zip", manifest.Package) + line("newupd.dat", manifest.UpdateList) +
                     "database qd.upd " + sizeAndDigest(manifest.Database) + "\n";
  for (const TManifestDelta& d : manifest.Deltas) {
    text += "delta " + d.Name + " " + sizeAndDigest(d.File) + " from " + Sha256Hex(d.From) + "\n";
  }
  return text;
}
