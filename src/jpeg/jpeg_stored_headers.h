// StoredHeaderTable: the JFIF headers whose tables and sampling the frames of
// the TQS-named resolutions (ids below 75) are coded with. Those frames carry
// no headers of their own; LoadStoredHeader reads the resolution's header at
// set-up as it would read a frame's.
#pragma once

#include "platform/types.h"

inline constexpr u32 kStoredHeaderSlots = 18;
inline constexpr u32 kStoredHeaderAreaBytes = 1000;
inline constexpr u32 kStoredHeaderSlotBytes = 1 + kStoredHeaderAreaBytes;

// Each slot: the compression id, then the header from its SOI to its EOI
// followed by zero bytes. Slots in search order; the last one is empty (id 0).
extern const u8 (&StoredHeaderTable)[kStoredHeaderSlots][kStoredHeaderSlotBytes];

// The slot of an id; null when no slot holds it (id 0 finds the empty slot).
const u8* FindStoredHeader(u32 id);
