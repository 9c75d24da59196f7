// The checks at every computed row (its colour indices) and at every
// finished image: what the image was (kind, warp, palette mode), whether
// every pixel of the emulated display shows one of the saver's 235 colours,
// and how much memory the process holds.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "palette/palette.h"
#include "platform/display.h"
#include "render/render.h"
#include "soak.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes its allocator has handed out
// and not yet taken back (GCC installs no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

SoakTallyRecord SoakTally;
SoakRunRecord SoakRun;

void SoakFail(const char* format, ...) {
    if (SoakTally.failed) return;
    SoakTally.failed = 1;
    va_list args;
    va_start(args, format);
    vsnprintf(SoakTally.failure, sizeof SoakTally.failure, format, args);
    va_end(args);
    fprintf(stderr, "moiray-soak: FAIL: %s\n", SoakTally.failure);
}

// ---- memory ------------------------------------------------------------------

// The resident set from /proc/self/statm (its second figure, in pages).
static size_t ResidentBytes() {
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = 0;
    unsigned long size = 0, resident = 0;
    if (sscanf(text, "%lu %lu", &size, &resident) != 2) return 0;
    return (size_t)resident * (size_t)sysconf(_SC_PAGESIZE);
}

SoakMemorySample SoakMemoryNow() {
    SoakMemorySample sample;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator serves every malloc and new; glibc's counts
    // stay empty.
    sample.inUse = __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    sample.inUse = info.uordblks + info.hblkhd;
#endif
    sample.rss = ResidentBytes();
    return sample;
}

// ---- the screen check ----------------------------------------------------------

// The system entries the saver's palette occupies: Saver[entry] is 1 for
// each. When they form one run Low ... Low + Span (as the palette manager
// places them, after the static colours), the check is a range test that
// the compiler turns into vector compares.
static BYTE Saver[256];
static int Low, Span, InOneRun;

int SoakScreenPrepare() {
    memset(Saver, 0, sizeof Saver);
    if (!paletteHandle) {
        SoakFail("image %llu: the saver has no palette", (unsigned long long)SoakTally.images);
        return 0;
    }
    int low = 256, high = -1, realised = 0;
    for (UINT e = 0; e < PaletteEntries; e++) {
        int system = PaletteSystemIndex(paletteHandle, e);
        if (system < 0 || system > 255 || Saver[system]) continue;
        Saver[system] = 1;
        realised++;
        if (system < low) low = system;
        if (system > high) high = system;
    }
    if (realised != PaletteEntries) {
        SoakFail("image %llu: only %d of the saver's %d colours are realised in the system palette",
                 (unsigned long long)SoakTally.images, realised, (int)PaletteEntries);
        return 0;
    }
    Low = low;
    Span = high - low;
    InOneRun = Span == PaletteEntries - 1;
    return 1;
}

// Count the bytes of p[0 ... count - 1] outside Low ... Low + Span.
static size_t OutsideRun(const BYTE* p, size_t count) {
    size_t outside = 0;
    const BYTE low = (BYTE)Low, span = (BYTE)Span;
    for (size_t i = 0; i < count; i++) outside += (BYTE)(p[i] - low) > span;
    return outside;
}

size_t SoakScreenStrayPixels(int* x, int* y, int* entry) {
    const Display* d = DisplayGet();
    *x = *y = *entry = -1;
    if (!d || !d->indices) return (size_t)-1;
    size_t count = (size_t)d->width * (size_t)d->height;
    size_t stray = 0;
    if (InOneRun) {
        // Row by row, so that the first stray pixel is found without a
        // second pass over the whole screen.
        for (INT row = 0; row < d->height; row++) {
            const BYTE* p = d->indices + (size_t)row * (size_t)d->width;
            size_t n = OutsideRun(p, (size_t)d->width);
            if (n && *x < 0) {
                for (INT col = 0; col < d->width; col++)
                    if (!Saver[p[col]]) {
                        *x = col, *y = row, *entry = p[col];
                        break;
                    }
            }
            stray += n;
        }
        return stray;
    }
    for (size_t i = 0; i < count; i++) {
        if (Saver[d->indices[i]]) continue;
        if (stray == 0) *x = (int)(i % (size_t)d->width), *y = (int)(i / (size_t)d->width), *entry = d->indices[i];
        stray++;
    }
    return stray;
}

// ---- at every computed row ----------------------------------------------------------
// (The failures name an unwarped image's warp as -1.)

void SoakRowComputed() {
    const RenderStateRecord& rs = RenderState;
    const BYTE* p = rs.rowBuffer;
    const size_t n = (size_t)rs.maxX + 1;
    SoakTally.rows++;
    BYTE most = 0;
    for (size_t i = 0; i < n; i++) most = p[i] > most ? p[i] : most;
    if (most < PaletteEntries) return;
    size_t x = 0;
    while (p[x] < PaletteEntries) x++;
    SoakFail("image %llu (kind %d, warp %d), row %d of the %d-pixel pass: column %zu holds the colour index %d",
             (unsigned long long)SoakTally.images + 1, rs.imageKind, rs.warpEnabled ? rs.warpKind : -1,
             (int)rs.currentRow, (int)rs.blockSize, x, p[x]);
}

// ---- at every finished image ------------------------------------------------------

void SoakImageFinished() {
    const RenderStateRecord& rs = RenderState;
    SoakTallyRecord& t = SoakTally;
    t.images++;
    SoakRun.images++;
    uint64_t number = t.images;

    if (rs.imageKind < 0 || rs.imageKind >= SoakKinds) {
        SoakFail("image %llu has the kind %d", (unsigned long long)number, rs.imageKind);
    } else {
        t.kindImages[rs.imageKind]++;
        if (SoakRun.type == SoakTypes - 1) t.randomKindImages[rs.imageKind]++;
        if (SoakRun.type < SoakTypes - 1 && rs.imageKind != SoakRun.type)
            SoakFail("image %llu has the kind %d in a run with Type %d", (unsigned long long)number, rs.imageKind,
                     SoakRun.type);
    }
    t.typeImages[SoakRun.type]++;
    t.effectImages[SoakRun.effect]++;
    if (!rs.warpEnabled)
        t.unwarpedImages++;
    else if (rs.warpKind >= 0 && rs.warpKind < SoakWarps)
        t.warpImages[rs.warpKind]++;
    else
        SoakFail("image %llu has the warp kind %d", (unsigned long long)number, rs.warpKind);
    const PaletteState* palette = rs.palette;
    if (palette) {
        int mode = palette->applyRamp ? SoakModeRamp : palette->applyFade ? SoakModeFade : SoakModePlain;
        t.modeImages[mode][palette->coarseWaves ? 1 : 0]++;
    }

    if (!SoakRun.screenKnown) SoakRun.screenKnown = SoakScreenPrepare();
    if (SoakRun.screenKnown) {
        int x, y, entry;
        size_t stray = SoakScreenStrayPixels(&x, &y, &entry);
        if (stray == (size_t)-1)
            SoakFail("image %llu: the display holds no palette indices", (unsigned long long)number);
        else if (stray)
            SoakFail("image %llu (kind %d, warp %d): %zu pixels show no colour of the saver, the first at (%d, %d) "
                     "system entry %d",
                     (unsigned long long)number, rs.imageKind, rs.warpEnabled ? rs.warpKind : -1, stray, x, y, entry);
    }

    SoakMemorySample m = SoakMemoryNow();
    t.lastImage = m;
    if (number == 1) t.firstImage = m;
    if (m.inUse > t.mostInUse) t.mostInUse = m.inUse;
    if (m.rss > t.mostRss) t.mostRss = m.rss;
    // Each run against its own first image: the runs' settings (the number
    // of waves) and the glibc environment of each run differ a little.
    if (SoakRun.images == 1) {
        SoakRun.firstInUse = m.inUse;
        return;
    }
    if (m.inUse <= SoakRun.firstInUse) return;
    size_t growth = m.inUse - SoakRun.firstInUse;
    if (growth > t.mostGrowth) t.mostGrowth = growth;
    if (growth > SoakMemoryBound)
        SoakFail("image %llu (%llu of its run): %zu bytes in use, %zu more than at the run's first image (the bound "
                 "is %zu)",
                 (unsigned long long)number, (unsigned long long)SoakRun.images, m.inUse, growth, SoakMemoryBound);
}
