// The progress line's text and when it is shown again: each row gives a
// body's length and the pieces that arrive, and the texts that are shown.

#include "app/download_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ProgressRow {
  const char* name;
  int64_t size;
  std::vector<int64_t> pieces;
  std::vector<std::string> shown;
  std::string last;
};

void PrintTo(const ProgressRow& row, std::ostream* os) {
  *os << row.name;
}

class DownloadProgressTest : public ::testing::TestWithParam<ProgressRow> {};

TEST_P(DownloadProgressTest, ShowsOnlyChanges) {
  const ProgressRow& row = GetParam();
  TDownloadProgress progress;
  progress.Start(row.size);
  std::vector<std::string> shown;
  for (const int64_t piece : row.pieces)
    if (progress.Add(piece)) shown.push_back(progress.Show());
  EXPECT_EQ(shown, row.shown);
  EXPECT_EQ(progress.Text(), row.last);
  EXPECT_EQ(progress.Behind(), shown.empty() || shown.back() != row.last);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadProgressTest,
    ::testing::Values(
        ProgressRow{"counted_same_percent_once",
                    1000,
                    {5, 4, 1, 990},
                    {"downloading 0% (5 of 1000 bytes)", "downloading 1% (10 of 1000 bytes)",
                     "downloading 100% (1000 of 1000 bytes)"},
                    "downloading 100% (1000 of 1000 bytes)"},
        ProgressRow{"more_than_announced_stays_at_100",
                    10,
                    {10, 5},
                    {"downloading 100% (10 of 10 bytes)"},
                    "downloading 100% (15 of 10 bytes)"},
        ProgressRow{
            "unknown_length_by_steps",
            0,
            {1000, 64535, 1, 70000, 100},
            {"downloading 1000 bytes", "downloading 65536 bytes", "downloading 135536 bytes"},
            "downloading 135636 bytes"},
        ProgressRow{
            "negative_length_is_unknown", -1, {3}, {"downloading 3 bytes"}, "downloading 3 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// A new body starts over: its first piece is shown whatever the last one was.
TEST(DownloadProgress, StartBeginsAgain) {
  TDownloadProgress progress;
  progress.Start(100);
  ASSERT_TRUE(progress.Add(100));
  progress.Show();
  progress.Start(100);
  EXPECT_TRUE(progress.Add(100));
  EXPECT_EQ(progress.Show(), "downloading 100% (100 of 100 bytes)");
  EXPECT_FALSE(progress.Behind());
}

}  // namespace
