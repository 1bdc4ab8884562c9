// Fills and copies of byte blocks, used for every clear and copy of a frame.
// Pure functions; any thread, on memory the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>

// Each routine works in three steps: single bytes (or one 16-bit unit) until
// the destination is 4-aligned, whole 32-bit words, then the remaining bytes.
// None writes more bytes than it is asked for.

void ZeroBytes(void* destination, size_t count);

// Stores count copies of value, low byte at the lower address: 2 x count bytes.
void FillWords16(void* destination, uint16_t value, size_t count);

// Copies count bytes forward.  The source comes first.  Blocks are not meant
// to overlap; if they do, the result is some mix of old and new bytes, never
// undefined behaviour.
void CopyBytes(const void* source, void* destination, size_t count);
