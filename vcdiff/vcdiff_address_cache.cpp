#include "vcdiff/vcdiff_address_cache.h"

void TVcdiffAddressCache::Reset() {
  nearAddresses.fill(0);
  sameAddresses.fill(0);
  nextSlot = 0;
}

uint64_t TVcdiffAddressCache::Decode(TVcdiffCursor& addresses, uint64_t here, uint8_t mode) {
  if (here == 0) throw EVcdiffError("copy with nothing to copy from");
  uint64_t address;
  if (mode == 0) {
    address = addresses.Integer(here - 1);
  } else if (mode == 1) {
    address = here - addresses.Integer(here);
    if (address == here) throw EVcdiffError("copy address out of range");
  } else if (mode < 2 + NearSize) {
    const uint64_t base = nearAddresses[mode - 2];
    const uint64_t offset = addresses.Integer(UINT64_MAX);
    // The sum is taken without wrapping: a base that is already past here,
    // or an offset that carries it there, is damage.
    if (base >= here || offset >= here - base) throw EVcdiffError("copy address out of range");
    address = base + offset;
  } else if (mode < 2 + NearSize + SameSize) {
    const size_t index = static_cast<size_t>(mode - (2 + NearSize)) * 256 + addresses.Byte();
    address = sameAddresses[index];
    if (address >= here) throw EVcdiffError("copy address out of range");
  } else {
    throw EVcdiffError("unknown address mode");
  }
  update(address);
  return address;
}

void TVcdiffAddressCache::update(uint64_t address) {
  nearAddresses[static_cast<size_t>(nextSlot)] = address;
  nextSlot = (nextSlot + 1) % NearSize;
  sameAddresses[address % sameAddresses.size()] = address;
}
