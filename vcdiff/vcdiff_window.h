#pragma once
// Runs the instructions of one delta window: adds take bytes from the data
// section, runs repeat one data byte, copies take bytes from the window's
// address space (the source segment followed by the target window decoded so
// far). Every instruction must stay inside the target window, and the window
// must end exactly when its three sections do.

#include <cstdint>
#include <vector>

#include "vcdiff/vcdiff_code_table.h"
#include "vcdiff/vcdiff_segment.h"

struct TVcdiffSections {
  std::vector<uint8_t> Data;
  std::vector<uint8_t> Instructions;
  std::vector<uint8_t> Addresses;
};

// Fills target (targetSize bytes) from the window's sections and source.
void DecodeVcdiffWindow(const TVcdiffCodeTable& table, const TVcdiffSections& sections,
                        TVcdiffSegment& source, uint8_t* target, uint64_t targetSize);
