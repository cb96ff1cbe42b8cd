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

// The multipliers of a scaled inverse transform from 64 quantisers q given in
// zig-zag order, into out[64] (zig-zag order too). Mode 0: with the scale
// factors of the Arai-Agui-Nakajima transform, s(0) = 1 and s(n) =
// sqrt(2) cos(n pi / 16), entry k (natural index 8 i + j) is v = min(32767,
// q x 64 s(i) s(j)) held as an exponent and a mantissa: the first left shift
// e of 0 .. 7 that brings v to 16384 or more (7 when none does), the shifted
// value rounded to the nearest integer and moved right by 2, less 8192 x (e
// + 1), as 16 bits (so the top three bits hold 7 - e and the low 13 the
// mantissa). Mode 1, whose constant table this system does not have, and
// any other mode write nothing and answer false, as do null pointers.
bool BuildScaledQuantTable(u32 mode, const u16* quantisers, u16* out);
