// The saver's memory blocks (see blocks.h).
#include "common/blocks.h"

void* TakeBlock(UINT flags, UINT bytes, HLOCAL* block) {
    *block = LocalAlloc(flags, bytes);
    if (*block == 0) {
        return 0;
    }
    void* memory = LocalLock(*block);
    if (memory == 0) {
        LocalFree(*block);
        *block = 0;
    }
    // A moveable block's handle differs from this address, and FreeBlock needs the handle.
    return memory;
}

void FreeBlock(HLOCAL* block) {
    // A second call stops here, since the first zeroed the handle.
    if (*block == 0) {
        return;
    }
    LocalUnlock(*block);
    LocalFree(*block);
    *block = 0;
}
