// The serial read from the registry's bytes.

#include <gtest/gtest.h>

#include <string>

#include "app/update_serial.h"

namespace {

TEST(UpdateSerial, FromTheValuesBytes) {
  const struct {
    std::string data;
    uint64_t serial;
  } rows[] = {
      {std::string("2026121101\0", 11), 2026121101},
      {"2026121101", 2026121101},
      {std::string("7\0\0", 3), 7},
      {"0", 0},
      {"", 0},
      {std::string(1, '\0'), 0},
      {"12a", 0},
      {" 12", 0},
      {"-3", 0},
      {std::string("1\0002", 3), 0},
      {"9223372036854775807", 9223372036854775807u},
      {"9223372036854775808", 0},
      {"\xff\xfe", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(UpdateSerialFromValue(row.data), row.serial) << row.data;
}

}  // namespace
