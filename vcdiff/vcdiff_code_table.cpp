#include "vcdiff/vcdiff_code_table.h"

#include <cstddef>

namespace {

TVcdiffCodeTable buildDefaultTable() {
  TVcdiffCodeTable table{};
  size_t i = 0;
  const auto one = [&](TVcdiffInstructionType type, uint8_t size, uint8_t mode) {
    table[i++].First = {type, size, mode};
  };
  const auto two = [&](TVcdiffInstruction first, TVcdiffInstruction second) {
    table[i++] = {first, second};
  };

  // A run whose size follows; adds of a following size and of sizes 1 to 17.
  one(vcdRun, 0, 0);
  for (uint8_t size = 0; size <= 17; ++size) one(vcdAdd, size, 0);
  // Copies in each of the nine address modes, of a following size and of
  // sizes 4 to 18.
  for (uint8_t mode = 0; mode < 9; ++mode) {
    one(vcdCopy, 0, mode);
    for (uint8_t size = 4; size <= 18; ++size) one(vcdCopy, size, mode);
  }
  // An add of 1 to 4 bytes followed by a copy of 4 to 6 bytes in the first
  // six modes, and of 4 bytes in the last three.
  for (uint8_t mode = 0; mode < 6; ++mode) {
    for (uint8_t add = 1; add <= 4; ++add) {
      for (uint8_t copy = 4; copy <= 6; ++copy) two({vcdAdd, add, 0}, {vcdCopy, copy, mode});
    }
  }
  for (uint8_t mode = 6; mode < 9; ++mode) {
    for (uint8_t add = 1; add <= 4; ++add) two({vcdAdd, add, 0}, {vcdCopy, 4, mode});
  }
  // A copy of 4 bytes in each mode followed by an add of one byte.
  for (uint8_t mode = 0; mode < 9; ++mode) two({vcdCopy, 4, mode}, {vcdAdd, 1, 0});
  return table;
}

}  // namespace

const TVcdiffCodeTable& DefaultVcdiffCodeTable() {
  static const TVcdiffCodeTable table = buildDefaultTable();
  return table;
}
