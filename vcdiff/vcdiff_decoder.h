#pragma once
// Applies a VCDIFF delta (RFC 3284) as xdelta3 writes it: the default code
// table, windows copying from the source file or from the target written so
// far, the near and same address caches, and xdelta3's Adler-32 checksum of
// each target window, which is checked. Secondary compression and
// application-defined code tables are refused as damage.

#include <cstdint>

#include "core/streams.h"
#include "vcdiff/vcdiff_error.h"

// Applies the delta read from `delta` (sequential reads) to `source` (random
// access: Seek and Read; the installed database) and writes the target to
// `target` (sequential writes; a window copying from the target written so
// far reads it back, so target must be readable for such a delta). Every size
// the delta announces (window sizes, target length, section lengths,
// addresses) is checked against maxTargetSize and the source's size before any
// memory is taken; memory is bounded by the window sizes. Returns the number
// of target bytes written. A damaged or unsupported delta raises EVcdiffError;
// the streams' own failures pass through as their exceptions.
uint64_t ApplyVcdiff(TStream& source, TStream& delta, TStream& target, uint64_t maxTargetSize);
