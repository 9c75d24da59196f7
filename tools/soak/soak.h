// moiray-soak: the saver run unchanged ("/s") on the headless back end for
// hours of virtual time, restarted with every image kind and every palette
// effect in turn, with checks at every finished image. The pieces of the
// program share the records declared here.
#pragma once

#include <cstddef>
#include <cstdint>

// Exit codes: 0 every check held, 1 a check failed (the message says which),
// 2 the command line was refused.
enum { SoakOk = 0, SoakFailed = 1, SoakUsage = 2 };

// The kinds, settings and warps the checks count.
enum { SoakKinds = 21, SoakTypes = 22, SoakEffects = 5, SoakWarps = 4 };
// A finished image's palette mode: ramp, fade or neither, each with or
// without the coarse wave bumps.
enum { SoakModeRamp, SoakModeFade, SoakModePlain, SoakModeKinds };

// ---- memory ------------------------------------------------------------------
// What the process holds now: bytes allocated and not yet freed (the
// allocator's own count: AddressSanitizer's under the sanitizer build,
// glibc's mallinfo2 otherwise, its mapped chunks included) and the resident
// set size. Cheap enough to take at every image; allocates nothing.
struct SoakMemorySample {
    size_t inUse;
    size_t rss;
};
SoakMemorySample SoakMemoryNow();

// ---- the tallies -------------------------------------------------------------
// Written by SoakRowComputed and SoakImageFinished, and after every run by
// main; read by the report.
struct SoakTallyRecord {
    uint64_t rows; // rows checked by SoakRowComputed
    uint64_t images;
    uint64_t kindImages[SoakKinds];       // by the image's kind
    uint64_t randomKindImages[SoakKinds]; // the same, counted in the Type 21 runs only
    uint64_t typeImages[SoakTypes];       // by the Type setting of the run
    uint64_t effectImages[SoakEffects];   // by the Effect setting of the run
    uint64_t warpImages[SoakWarps];       // warped images by warp kind
    uint64_t unwarpedImages;
    uint64_t modeImages[SoakModeKinds][2]; // by palette mode and coarse waves (0, 1)
    // memory: before the first run, at the first and the latest image, the
    // most seen at any image, and after the last run
    SoakMemorySample beforeRuns;
    SoakMemorySample firstImage;
    SoakMemorySample lastImage;
    size_t mostInUse;
    size_t mostRss;
    size_t mostGrowth; // the most in use at an image above its run's first image
    SoakMemorySample afterRuns;
    // bytes in use after a run's PlatformShutdown less those before its
    // PlatformInit: of the first run (what the platform keeps for good: the
    // window system's handle table, 512 KiB, and the GDI's row scratch), and
    // summed over the later runs
    long long firstRunKept;
    long long laterRunsKept;
    // the first failed check, 0 while none
    int failed;
    char failure[256];
};
extern SoakTallyRecord SoakTally;

// How much the allocator's in-use bytes may rise above their figure at the
// first image of a run (at any later image of it), and how much all runs
// after the first may leave behind together: 64 KiB. The saver takes its
// buffers once per run and the platform its objects once per start, so a
// run holds the same bytes from its first image to its end, and a run after
// the first leaves nothing (0 in both, measured: main starts the soak with
// glibc's per-thread cache off, so the count is exact); a leak of one small
// block per image passes the bound within a few thousand images, one of a
// kilobyte per run within the 110 runs.
constexpr size_t SoakMemoryBound = 64 * 1024;

// The settings of the run at hand, which SoakImageFinished counts under.
struct SoakRunRecord {
    int type;
    int effect;
    uint64_t images;   // images finished in this run
    size_t firstInUse; // bytes in use at its first image
    int screenKnown;   // the saver's system entries have been read for this run
};
extern SoakRunRecord SoakRun;

// Record the first failure (later ones are dropped): the message is kept for
// the report and printed on stderr at once.
void SoakFail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// From the renderer's row hook, with every row it has computed (at every
// pass, before it is drawn): each of its colour indices is 0 ... 234. The
// display cannot show this: the GDI draws a pixel value past the row
// bitmap's 235 colours as its first colour, as Windows does.
void SoakRowComputed();
// From the renderer's finished-image hook: count the image, check every
// pixel of the emulated display and sample the memory.
void SoakImageFinished();

// ---- the screen check ----------------------------------------------------------
// Read which system-palette entries the saver's palette is realised at. 1
// when all 235 are realised; 0 (and a failure) otherwise.
int SoakScreenPrepare();
// The pixels of the display that show no entry of the saver's palette (so
// whose colour index is not 0 ... 234); the first of them in *x, *y and its
// system entry in *entry.
size_t SoakScreenStrayPixels(int* x, int* y, int* entry);
