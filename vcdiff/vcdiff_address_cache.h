#pragma once
// The address caches that copy addresses are encoded against: the "near"
// cache of the four most recent addresses and the "same" cache of 3 * 256
// addresses indexed by their value. Modes 0 and 1 encode an address as it is
// and as its distance back from the current position; modes 2 to 5 as an
// offset from a near entry; modes 6 to 8 as a byte picking a same entry.

#include <array>
#include <cstdint>

#include "vcdiff/vcdiff_cursor.h"

class TVcdiffAddressCache {
 public:
  static constexpr int NearSize = 4;
  static constexpr int SameSize = 3;

  TVcdiffAddressCache() { Reset(); }

  // Empties both caches, as at the start of every window.
  void Reset();

  // Reads the address of a copy in mode from addresses, where here is the
  // current position in the window's address space (source segment followed
  // by the target window). The address must lie before here; anything else is
  // damage. The address then enters the caches.
  uint64_t Decode(TVcdiffCursor& addresses, uint64_t here, uint8_t mode);

 private:
  void update(uint64_t address);

  std::array<uint64_t, NearSize> nearAddresses{};
  std::array<uint64_t, SameSize * 256> sameAddresses{};
  int nextSlot = 0;
};
