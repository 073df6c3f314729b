// The manifest's grammar, one row a case: what is a manifest and what it
// says, and every near miss that is not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/update_manifest.h"

namespace {

const std::string hexA(64, 'a');
const std::string hexB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::string Manifest(const std::string& serial = "2026121101", const std::string& eol = "\n",
                     const std::string& last = "\n") {
  return "qdupdate-manifest 1" + eol + "serial " + serial + eol + "file qd.zip 425123 sha256 " +
         hexA + eol + "file newupd.dat 1234 sha256 " + hexB + last;
}

struct ParseCase {
  const char* name;
  std::string text;
  bool valid;
  uint64_t serial = 0;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class ManifestParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ManifestParseTest, Parses) {
  const auto& c = GetParam();
  const auto m = ParseUpdateManifest(c.text);
  ASSERT_EQ(m.has_value(), c.valid) << c.text;
  if (!m) return;
  EXPECT_EQ(m->Serial, c.serial);
  EXPECT_EQ(m->Package.Size, 425123u);
  EXPECT_EQ(m->UpdateList.Size, 1234u);
  for (uint8_t b : m->Package.Sha256) EXPECT_EQ(b, 0xaa);
  EXPECT_EQ(m->UpdateList.Sha256[0], 0x01);
  EXPECT_EQ(m->UpdateList.Sha256[7], 0xef);
  EXPECT_EQ(m->UpdateList.Sha256[31], 0xef);
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ManifestParseTest,
    testing::Values(
        ParseCase{"lf", Manifest(), true, 2026121101},
        ParseCase{"crlf", Manifest("2026121101", "\r\n", "\r\n"), true, 2026121101},
        ParseCase{"last_end_missing", Manifest("2026121101", "\n", ""), true, 2026121101},
        ParseCase{"mixed_ends", Manifest("7", "\r\n", "\n"), true, 7},
        ParseCase{"serial_one", Manifest("1"), true, 1},
        ParseCase{"serial_max", Manifest("9223372036854775807"), true, 9223372036854775807u},
        ParseCase{"serial_past_max", Manifest("9223372036854775808"), false},
        ParseCase{"serial_huge", Manifest("99999999999999999999999"), false},
        ParseCase{"serial_zero", Manifest("0"), false},
        ParseCase{"serial_leading_zero", Manifest("01"), false},
        ParseCase{"serial_sign", Manifest("+1"), false},
        ParseCase{"serial_negative", Manifest("-1"), false},
        ParseCase{"serial_empty", Manifest(""), false},
        ParseCase{"serial_hex", Manifest("0x10"), false},
        ParseCase{"serial_trailing_blank", Manifest("5 "), false}, ParseCase{"empty", "", false},
        ParseCase{"first_line_only", "qdupdate-manifest 1\n", false},
        ParseCase{"version_2", Replace(Manifest(), "manifest 1", "manifest 2"), false},
        ParseCase{"upper_case_keyword", Replace(Manifest(), "serial", "Serial"), false},
        ParseCase{"double_blank", Replace(Manifest(), "file qd.zip ", "file qd.zip  "), false},
        ParseCase{"tab", Replace(Manifest(), "serial ", "serial\t"), false},
        ParseCase{"leading_blank", " " + Manifest(), false},
        ParseCase{"lone_cr", Manifest("3", "\r", "\r"), false},
        ParseCase{"cr_at_end_only", Manifest("3", "\n", "\r"), false},
        ParseCase{"empty_line_between", Replace(Manifest(), "serial", "\nserial"), false},
        ParseCase{"empty_line_at_end", Manifest() + "\n", false},
        ParseCase{"trailing_text", Manifest() + "x", false},
        ParseCase{"trailing_zero_byte", Manifest() + std::string(1, '\0'), false},
        ParseCase{"files_swapped",
                  "qdupdate-manifest 1\nserial 5\nfile newupd.dat 1234 sha256 " + hexB +
                      "\nfile qd.zip 425123 sha256 " + hexA + "\n",
                  false},
        ParseCase{"package_twice",
                  Replace(Manifest(), "file newupd.dat 1234 sha256 " + hexB,
                          "file qd.zip 1234 sha256 " + hexB),
                  false},
        ParseCase{"list_missing",
                  "qdupdate-manifest 1\nserial 5\nfile qd.zip 425123 sha256 " + hexA + "\n", false},
        ParseCase{"extra_file_line", Manifest() + "file other 1 sha256 " + hexA + "\n", false},
        ParseCase{"upper_case_hex", Replace(Manifest(), hexA, std::string(64, 'A')), false},
        ParseCase{"short_hash", Replace(Manifest(), hexA, std::string(63, 'a')), false},
        ParseCase{"long_hash", Replace(Manifest(), hexA, std::string(65, 'a')), false},
        ParseCase{"non_hex_hash", Replace(Manifest(), hexA, std::string(63, 'a') + "g"), false},
        ParseCase{"size_leading_zero", Replace(Manifest(), "425123", "0425123"), false},
        ParseCase{"size_sign", Replace(Manifest(), "425123", "+425123"), false},
        ParseCase{"size_empty", Replace(Manifest(), " 425123 ", "  "), false},
        ParseCase{"size_past_max", Replace(Manifest(), "425123", "9223372036854775808"), false},
        ParseCase{"other_algorithm", Replace(Manifest(), "sha256 " + hexA, "sha512 " + hexA),
                  false},
        ParseCase{"other_name", Replace(Manifest(), "qd.zip", "qd.ZIP"), false},
        ParseCase{"over_the_size_limit", Manifest("2026121101", "\n", "") + std::string(4097, '\n'),
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestParse, ZeroSizeIsAFile) {
  const auto m = ParseUpdateManifest(Replace(Manifest(), " 1234 ", " 0 "));
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->UpdateList.Size, 0u);
  EXPECT_FALSE(ParseUpdateManifest(Replace(Manifest(), " 1234 ", " 00 ")).has_value());
}

// The publisher's form of a manifest is the canonical text, and reads back.
TEST(ManifestFormat, WritesTheCanonicalText) {
  TUpdateManifest m;
  m.Serial = 2026121101;
  m.Package.Size = 425123;
  m.Package.Sha256.fill(0xaa);
  m.UpdateList.Size = 1234;
  for (size_t i = 0; i < 32; ++i) m.UpdateList.Sha256[i] = static_cast<uint8_t>((i % 8) * 0x22 + 1);
  const std::string text = FormatUpdateManifest(m);
  EXPECT_EQ(text,
            "qdupdate-manifest 1\nserial 2026121101\n"
            "file qd.zip 425123 sha256 " +
                hexA +
                "\nfile newupd.dat 1234 sha256 "
                "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n");
  const auto back = ParseUpdateManifest(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->UpdateList.Sha256, m.UpdateList.Sha256);
}

// Version 2: expiry, database and deltas.

const std::string hexC(64, 'c');
const std::string hexD(64, 'd');

std::string DeltaLine(const std::string& name, const std::string& size = "5123") {
  return "delta " + name + " " + size + " sha256 " + hexC + " from " + hexD;
}

std::string ManifestV2(const std::vector<std::string>& deltas = {DeltaLine("qd-2026121201.vcdiff")},
                       const std::string& expires = "2026-12-20T00:00:00Z",
                       const std::string& eol = "\n", const std::string& last = "\n") {
  std::string text = "qdupdate-manifest 2" + eol + "serial 2026121301" + eol + "expires " +
                     expires + eol + "file qd.zip 425123 sha256 " + hexA + eol +
                     "file newupd.dat 1234 sha256 " + hexB + eol +
                     "database qd.upd 430000 sha256 " + hexC;
  for (const std::string& d : deltas) text += eol + d;
  return text + last;
}

std::vector<std::string> DeltaLines(size_t count) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i)
    lines.push_back(DeltaLine("d" + std::to_string(i) + ".vcdiff"));
  return lines;
}

struct V2Case {
  const char* name;
  std::string text;
  bool valid;
  int64_t expires = 0;
  size_t deltas = 0;
  uint64_t deltaSize = 5123;
};

std::string Longest() {
  std::vector<std::string> lines;
  for (char c = 'a'; c < 'a' + 16; ++c) {
    lines.push_back(DeltaLine(std::string(63, 'n') + c, "1000000000000000000"));
  }
  const std::string text = ManifestV2(lines, "2026-12-20T00:00:00Z", "\r\n", "\r\n");
  EXPECT_EQ(text.size(), MaxManifestSize);
  return text;
}

void PrintTo(const V2Case& c, std::ostream* os) {
  *os << c.name;
}

class ManifestV2ParseTest : public testing::TestWithParam<V2Case> {};

TEST_P(ManifestV2ParseTest, Parses) {
  const auto& c = GetParam();
  const auto m = ParseUpdateManifest(c.text);
  ASSERT_EQ(m.has_value(), c.valid) << c.text;
  if (!m) return;
  EXPECT_EQ(m->Version, 2);
  EXPECT_EQ(m->Serial, 2026121301u);
  EXPECT_EQ(m->Expires, c.expires);
  EXPECT_EQ(m->Package.Size, 425123u);
  EXPECT_EQ(m->UpdateList.Sha256[1], 0x23);
  EXPECT_EQ(m->Database.Size, 430000u);
  for (uint8_t b : m->Database.Sha256) EXPECT_EQ(b, 0xcc);
  ASSERT_EQ(m->Deltas.size(), c.deltas);
  for (const TManifestDelta& d : m->Deltas) {
    EXPECT_EQ(d.File.Size, c.deltaSize);
    for (uint8_t b : d.File.Sha256) EXPECT_EQ(b, 0xcc);
    for (uint8_t b : d.From) EXPECT_EQ(b, 0xdd);
  }
}

// 2026-12-20T00:00:00Z in seconds since 1970.
constexpr int64_t kDec20 = 1797724800;

INSTANTIATE_TEST_SUITE_P(
    Rows, ManifestV2ParseTest,
    testing::Values(
        V2Case{"one_delta", ManifestV2(), true, kDec20, 1},
        V2Case{"no_delta", ManifestV2({}), true, kDec20, 0},
        V2Case{"no_delta_last_end_missing", ManifestV2({}, "2026-12-20T00:00:00Z", "\n", ""), true,
               kDec20, 0},
        V2Case{"crlf", ManifestV2(DeltaLines(2), "2026-12-20T00:00:00Z", "\r\n", "\r\n"), true,
               kDec20, 2},
        V2Case{"delta_last_end_missing",
               ManifestV2(DeltaLines(3), "2026-12-20T00:00:00Z", "\n", ""), true, kDec20, 3},
        V2Case{"sixteen_deltas", ManifestV2(DeltaLines(16)), true, kDec20, 16},
        V2Case{"seventeen_deltas", ManifestV2(DeltaLines(17)), false},
        V2Case{"epoch", ManifestV2({}, "1970-01-01T00:00:00Z"), true, 0, 0},
        V2Case{"leap_day", ManifestV2({}, "2028-02-29T23:59:59Z"), true, 1835481599, 0},
        V2Case{"leap_day_of_2000", ManifestV2({}, "2000-02-29T12:00:00Z"), true, 951825600, 0},
        V2Case{"last_second_of_9999", ManifestV2({}, "9999-12-31T23:59:59Z"), true, 253402300799,
               0},
        V2Case{"not_a_leap_year", ManifestV2({}, "2026-02-29T00:00:00Z"), false},
        V2Case{"not_a_leap_century", ManifestV2({}, "2100-02-29T00:00:00Z"), false},
        V2Case{"february_30", ManifestV2({}, "2026-02-30T00:00:00Z"), false},
        V2Case{"april_31", ManifestV2({}, "2026-04-31T00:00:00Z"), false},
        V2Case{"month_13", ManifestV2({}, "2026-13-01T00:00:00Z"), false},
        V2Case{"month_0", ManifestV2({}, "2026-00-01T00:00:00Z"), false},
        V2Case{"day_0", ManifestV2({}, "2026-12-00T00:00:00Z"), false},
        V2Case{"hour_24", ManifestV2({}, "2026-12-20T24:00:00Z"), false},
        V2Case{"minute_60", ManifestV2({}, "2026-12-20T00:60:00Z"), false},
        V2Case{"leap_second", ManifestV2({}, "2026-12-31T23:59:60Z"), false},
        V2Case{"lower_case_t", ManifestV2({}, "2026-12-20t00:00:00Z"), false},
        V2Case{"no_zone", ManifestV2({}, "2026-12-20T00:00:00"), false},
        V2Case{"offset_zone", ManifestV2({}, "2026-12-20T00:00:00+00:00"), false},
        V2Case{"fraction", ManifestV2({}, "2026-12-20T00:00:00.0Z"), false},
        V2Case{"short_year", ManifestV2({}, "226-12-20T00:00:00Z"), false},
        V2Case{"single_digit_month", ManifestV2({}, "2026-1-20T00:00:00Z"), false},
        V2Case{"blank_in_time", ManifestV2({}, "2026-12-20 00:00:00Z"), false},
        V2Case{"expires_missing", Replace(ManifestV2(), "expires 2026-12-20T00:00:00Z\n", ""),
               false},
        V2Case{"database_missing",
               Replace(ManifestV2({}), "\ndatabase qd.upd 430000 sha256 " + hexC, ""), false},
        V2Case{"database_other_name", Replace(ManifestV2(), "database qd.upd", "database qd.dat"),
               false},
        V2Case{"database_size_leading_zero", Replace(ManifestV2(), " 430000 ", " 0430000 "), false},
        V2Case{"v1_under_version_2", Replace(Manifest(), "manifest 1", "manifest 2"), false},
        V2Case{"v2_under_version_1", Replace(ManifestV2(), "manifest 2", "manifest 1"), false},
        V2Case{"version_3", Replace(ManifestV2(), "manifest 2", "manifest 3"), false},
        V2Case{"expires_after_files",
               Replace(Replace(ManifestV2(), "expires 2026-12-20T00:00:00Z\n", ""), "database",
                       "expires 2026-12-20T00:00:00Z\ndatabase"),
               false},
        V2Case{"delta_before_database",
               Replace(ManifestV2({}), "database", DeltaLine("a.vcdiff") + "\ndatabase"), false},
        V2Case{"empty_line_after_deltas", ManifestV2() + "\n", false},
        V2Case{"empty_line_between_deltas", ManifestV2({DeltaLine("a"), "", DeltaLine("b")}),
               false},
        V2Case{"double_blank_in_delta", ManifestV2({DeltaLine("a") + " "}), false},
        V2Case{"delta_without_from", ManifestV2({"delta a.vcdiff 5123 sha256 " + hexC}), false},
        V2Case{"delta_from_upper_hex",
               ManifestV2({"delta a 5123 sha256 " + hexC + " from " + std::string(64, 'D')}),
               false},
        V2Case{"delta_short_from",
               ManifestV2({"delta a 5123 sha256 " + hexC + " from " + std::string(63, 'd')}),
               false},
        V2Case{"delta_size_leading_zero", ManifestV2({DeltaLine("a", "05123")}), false},
        // The delta name's rules.
        V2Case{"name_every_kind_of_char", ManifestV2({DeltaLine("aZ09._-")}), true, kDec20, 1},
        V2Case{"name_one_char", ManifestV2({DeltaLine("x")}), true, kDec20, 1},
        V2Case{"name_64_chars", ManifestV2({DeltaLine(std::string(64, 'n'))}), true, kDec20, 1},
        V2Case{"name_65_chars", ManifestV2({DeltaLine(std::string(65, 'n'))}), false},
        V2Case{"name_empty", ManifestV2({DeltaLine("")}), false},
        V2Case{"name_slash", ManifestV2({DeltaLine("a/b")}), false},
        V2Case{"name_backslash", ManifestV2({DeltaLine("a\\b")}), false},
        V2Case{"name_colon", ManifestV2({DeltaLine("c:a")}), false},
        V2Case{"name_plus", ManifestV2({DeltaLine("a+b")}), false},
        V2Case{"name_non_ascii", ManifestV2({DeltaLine("a\xe9")}), false},
        V2Case{"name_dot", ManifestV2({DeltaLine(".")}), false},
        V2Case{"name_dot_dot", ManifestV2({DeltaLine("..")}), false},
        V2Case{"name_dots_and_more", ManifestV2({DeltaLine("..a")}), true, kDec20, 1},
        V2Case{"name_qd_zip", ManifestV2({DeltaLine("qd.zip")}), false},
        V2Case{"name_newupd_dat", ManifestV2({DeltaLine("newupd.dat")}), false},
        V2Case{"name_qd_upd", ManifestV2({DeltaLine("qd.upd")}), false},
        V2Case{"name_qd_manifest", ManifestV2({DeltaLine("qd.manifest")}), false},
        V2Case{"name_qd_manifest_sig", ManifestV2({DeltaLine("qd.manifest.sig")}), false},
        V2Case{"name_qd_zip_upper_case", ManifestV2({DeltaLine("QD.ZIP")}), false},
        V2Case{"name_near_qd_zip", ManifestV2({DeltaLine("qd.zip2")}), true, kDec20, 1},
        V2Case{"names_alike", ManifestV2({DeltaLine("a.vcdiff"), DeltaLine("a.vcdiff")}), false},
        V2Case{"names_alike_but_case", ManifestV2({DeltaLine("a.vcdiff"), DeltaLine("A.VCDIFF")}),
               false},
        V2Case{"names_different", ManifestV2({DeltaLine("a.vcdiff"), DeltaLine("b.vcdiff")}), true,
               kDec20, 2},
        // Sixteen deltas with the longest names and 19-digit sizes, CR LF ends:
        // exactly 4096 bytes; a longer database size passes the limit.
        V2Case{"at_the_size_limit", Longest(), true, kDec20, 16, 1000000000000000000u},
        V2Case{"over_the_size_limit", Replace(Longest(), " 430000 ", " 4300000000000000000 "),
               false}),
    [](const auto& info) { return std::string(info.param.name); });

// The manifest time both ways, and the formatted version 2 text read back.
TEST(ManifestTime, FormatsAndParsesBack) {
  const std::pair<int64_t, const char*> rows[] = {
      {0, "1970-01-01T00:00:00Z"},
      {kDec20, "2026-12-20T00:00:00Z"},
      {951825600, "2000-02-29T12:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, text] : rows) {
    EXPECT_EQ(FormatManifestTime(seconds), text);
    EXPECT_EQ(ParseManifestTime(text), seconds) << text;
  }
}

TEST(ManifestFormat, WritesVersion2AndReadsItBack) {
  TUpdateManifest m;
  m.Version = 2;
  m.Serial = 2026121301;
  m.Expires = kDec20;
  m.Package.Size = 425123;
  m.Package.Sha256.fill(0xaa);
  m.UpdateList.Size = 1234;
  for (size_t i = 0; i < 32; ++i) m.UpdateList.Sha256[i] = static_cast<uint8_t>((i % 8) * 0x22 + 1);
  m.Database.Size = 430000;
  m.Database.Sha256.fill(0xcc);
  TManifestDelta d;
  d.Name = "qd-2026121201.vcdiff";
  d.File.Size = 5123;
  d.File.Sha256.fill(0xcc);
  d.From.fill(0xdd);
  m.Deltas = {d};
  const std::string text = FormatUpdateManifest(m);
  EXPECT_EQ(text, ManifestV2());
  const auto back = ParseUpdateManifest(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(FormatUpdateManifest(*back), text);
  m.Deltas.clear();
  EXPECT_EQ(FormatUpdateManifest(m), ManifestV2({}));
}

}  // namespace
