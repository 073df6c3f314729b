#pragma once
// The instruction code table: each of the 256 instruction codes stands for one
// or two instructions, each with its type, its size (0: the size follows in
// the instruction section) and, for a copy, its address mode.

#include <array>
#include <cstdint>

enum TVcdiffInstructionType : uint8_t { vcdNoop = 0, vcdAdd = 1, vcdRun = 2, vcdCopy = 3 };

struct TVcdiffInstruction {
  TVcdiffInstructionType Type = vcdNoop;
  uint8_t Size = 0;
  uint8_t Mode = 0;
};

struct TVcdiffCode {
  TVcdiffInstruction First;
  TVcdiffInstruction Second;
};

using TVcdiffCodeTable = std::array<TVcdiffCode, 256>;

// The format's default code table, built once.
const TVcdiffCodeTable& DefaultVcdiffCodeTable();
