// The saver's memory blocks: a zero-filled local block allocated and locked
// in one step, and unlocked and freed in one step. The palette engine keeps
// its record, its logical palette and the wave table in such blocks, the
// renderer its buffers and caches; each keeps its own rules on sizes.
#pragma once

#include "platform/win16.h"

// A block of `bytes` allocated with `flags` (both callers ask for a
// zero-filled one: LMEM_MOVEABLE | LMEM_ZEROINIT or LPTR) and locked. The
// memory, with its handle in *block; 0, with *block 0 and nothing kept, when
// either the allocation or the lock fails.
void* TakeBlock(UINT flags, UINT bytes, HLOCAL* block);

// Unlock and free *block (nothing when it is 0), and set it to 0. The
// memory must not be touched afterwards.
void FreeBlock(HLOCAL* block);
