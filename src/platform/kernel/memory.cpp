// Local memory blocks and the processor flags.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"

// Memory blocks are handed out as handles that index one table. LocalAlloc reuses the first free
// slot or appends one, and the other calls find theirs through Block. A null data pointer marks a
// slot free, so a freed handle's number can come back for a new block.
struct LocalBlock {
    BYTE* data;
    UINT size;
    int locks;
};

static std::vector<LocalBlock> g_blocks(1); // handle 0 is never a block
// Successes still allowed: -1 sets no limit, and 0 makes LocalAlloc fail.
static int g_allocationsLeft = -1;
static int g_coprocessor = 1;

void PlatformFailAllocationsAfter(int successes) { g_allocationsLeft = successes < 0 ? -1 : successes; }

void PlatformSetCoprocessor(int present) { g_coprocessor = present ? 1 : 0; }

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    if (g_allocationsLeft == 0) return 0;
    size_t slot = 0;
    for (size_t i = 1; i < g_blocks.size(); i++) {
        if (!g_blocks[i].data) {
            slot = i;
            break;
        }
    }
    if (!slot) {
        // With slot 0 counted, a full table has 0x10000 entries and its last handle is 0xFFFF.
        if (g_blocks.size() > 0xFFFF) return 0;
        g_blocks.push_back(LocalBlock{nullptr, 0, 0});
        slot = g_blocks.size() - 1;
    }
    // A 0-byte request still gets one byte, since null data would mark the slot free.
    BYTE* data = (BYTE*)malloc(bytes ? bytes : 1);
    if (!data) return 0;
    // without LMEM_ZEROINIT the contents are undefined; a fixed pattern keeps runs repeatable
    memset(data, (flags & LMEM_ZEROINIT) ? 0 : 0xCC, bytes ? bytes : 1);
    g_blocks[slot] = LocalBlock{data, bytes, 0};
    if (g_allocationsLeft > 0) g_allocationsLeft--;
    return (HLOCAL)slot;
}

// The pointer goes stale once LocalAlloc grows the table.
static LocalBlock* Block(HLOCAL h) {
    if (h == 0 || h >= g_blocks.size() || !g_blocks[h].data) return nullptr;
    return &g_blocks[h];
}

void* LocalLock(HLOCAL h) {
    LocalBlock* b = Block(h);
    if (!b || b->size == 0) return nullptr;
    b->locks++;
    return b->data;
}

// Nonzero while the block stays locked.
BOOL LocalUnlock(HLOCAL h) {
    LocalBlock* b = Block(h);
    if (!b || b->locks == 0) return FALSE;
    b->locks--;
    return b->locks > 0 ? TRUE : FALSE;
}

HLOCAL LocalFree(HLOCAL h) {
    LocalBlock* b = Block(h);
    if (!b) return h;
    free(b->data);
    *b = LocalBlock{nullptr, 0, 0};
    return 0;
}

DWORD GetWinFlags() {
    DWORD flags = WF_PMODE | WF_CPU486 | WF_ENHANCED;
    if (g_coprocessor) flags |= WF_80x87;
    return flags;
}
