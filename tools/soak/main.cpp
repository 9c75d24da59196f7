// moiray-soak: the saver run for hours of virtual time, as moiray-render runs
// it (SaverMain "/s" on the headless back end, the profile written by the
// render tool's --set machinery), with checks at every row and every image.
//
// The virtual time is cut into one run of the saver for each pair of an
// image Type (0 ... 21) and a palette Effect (0 ... 4), in turn; each run is
// a fresh start of the platform and the saver with a control.ini holding
// Delay 0 and Tweak 1 (a new image as soon as one is finished, a palette
// renewal every second), its Type and Effect, and a number of waves and a
// Shifted value that move across the runs. The virtual clock runs on from
// one run to the next, so every run starts with another seed. A run ends
// when the soak posts WM_CLOSE to the saver window at its end time.
//
// Checked: at every row the renderer computes, that its colour indices are
// 0 ... 234; at every finished image, that every pixel of the emulated
// display shows one of the saver's 235 colours, and that the allocator's
// bytes in use stay within SoakMemoryBound of their figure at the run's
// first image; after every run, that the saver drew images and was still
// running when asked to close, and that the runs after the first have
// together left no more than the bound in use once the platform was shut
// down; at the end, that every image kind, every Type and Effect setting,
// every warp kind and every palette mode was drawn. A crash ends the
// program; the sanitizer build adds its own checks and the leak check at
// the exit.
//
// Progress goes to stderr, one line per run; the report to stdout.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/win16.h"
#include "render/render.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "soak.h"
#include "tools/render/render_tool.h"

// ---- the command line ---------------------------------------------------------

constexpr int RunCount = SoakTypes * SoakEffects;
// The least virtual time a run may have: enough for a few images at the
// largest screen the soak takes.
constexpr int MinRunMs = 2000, MaxHours = 1000, MaxEdge = 4096;

struct SoakOptionsRecord {
    double hours;
    int width;
    int height;
    unsigned seed; // the virtual clock at the start
};

static SoakOptionsRecord SoakOptions = {24.0, 1920, 1080, 0};

static void Usage(FILE* out) {
    fprintf(out,
            "usage: moiray-soak [--hours H] [--size WxH] [--seed N]\n"
            "  Runs the saver on the headless back end for H hours of virtual time (default 24,\n"
            "  at most %d) at WxH (default 1920x1080, edges 64 to %d), restarted for each of the\n"
            "  %d pairs of Type 0-21 and Effect 0-4 with Delay 0 and Tweak 1, the clock starting at\n"
            "  N (0 to 65535, default 0). Checks every finished image's pixels and the memory in\n"
            "  use, and that every image kind, warp and palette effect was drawn.\n"
            "  Exit 0 when every check held, 1 when one failed, 2 for a refused command line.\n",
            (int)MaxHours, (int)MaxEdge, (int)RunCount);
}

static int ParseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            exit(SoakOk);
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "moiray-soak: %s needs a value (or is not an option)\n", arg.c_str());
            return SoakUsage;
        }
        const char* value = argv[++i];
        char* end = 0;
        errno = 0;
        if (arg == "--hours") {
            double h = strtod(value, &end);
            if (errno || end == value || *end || !(h > 0) || h > MaxHours) {
                fprintf(stderr, "moiray-soak: --hours takes a number above 0 and at most %d, not \"%s\"\n",
                        (int)MaxHours, value);
                return SoakUsage;
            }
            SoakOptions.hours = h;
        } else if (arg == "--size") {
            int w = 0, h = 0;
            char extra = 0;
            if (sscanf(value, "%dx%d%c", &w, &h, &extra) != 2 || w < 64 || h < 64 || w > MaxEdge || h > MaxEdge) {
                fprintf(stderr, "moiray-soak: --size takes WxH with edges 64 to %d, not \"%s\"\n", (int)MaxEdge, value);
                return SoakUsage;
            }
            SoakOptions.width = w;
            SoakOptions.height = h;
        } else if (arg == "--seed") {
            unsigned long s = strtoul(value, &end, 10);
            if (errno || end == value || *end || *value == '-' || s > 65535) {
                fprintf(stderr, "moiray-soak: --seed takes a number 0 to 65535, not \"%s\"\n", value);
                return SoakUsage;
            }
            SoakOptions.seed = (unsigned)s;
        } else {
            fprintf(stderr, "moiray-soak: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return SoakUsage;
        }
    }
    double runMs = SoakOptions.hours * 3600000.0 / RunCount;
    if (runMs < MinRunMs) {
        fprintf(stderr, "moiray-soak: --hours %g gives each of the %d runs %.0f ms; at least %.4f hours are needed\n",
                SoakOptions.hours, (int)RunCount, runMs, (double)MinRunMs * RunCount / 3600000.0);
        return SoakUsage;
    }
    return SoakOk;
}

// ---- the runs ---------------------------------------------------------------------

// The settings of run number index (0 ... RunCount - 1): the Type moves
// fastest, so that every stretch of 22 runs draws every kind; the waves
// step through 2 ... 30 and Shifted alternates across the types and effects.
struct RunSettings {
    int type;
    int effect;
    int waves;
    int shifted;
};

static RunSettings SettingsOfRun(int index) {
    RunSettings s;
    s.type = index % SoakTypes;
    s.effect = index / SoakTypes % SoakEffects;
    s.waves = 2 + index * 13 % 29;
    s.shifted = (s.type + s.effect) % 2;
    return s;
}

// SIGINT, SIGTERM or SIGHUP seen: the run at hand is closed, no further run
// starts, the temporary profile is removed and the soak fails.
static volatile sig_atomic_t StopSignal;
static void OnStopSignal(int signal) { StopSignal = signal; }

struct RunStateRecord {
    uint32_t end;    // the virtual clock at which the soak closes the saver
    int closePosted; // WM_CLOSE has been posted to the saver window
};
static RunStateRecord RunState;
// Virtual ms from the soak's start to the end of the latest run.
static uint64_t Reached;

static void CloseSaver() {
    if (RunState.closePosted) return;
    if (SaverWindow) PostMessage(SaverWindow, WM_CLOSE, 0, 0);
    RunState.closePosted = 1;
}

// The run's end time has come.
static void EndOfRun(void*) { CloseSaver(); }

// The renderer's hook, at every finished image.
static void ImageFinished() {
    SoakImageFinished();
    if (StopSignal || SoakTally.failed) CloseSaver();
}

// Write the run's control.ini through the render tool's --set machinery
// (a fresh temporary profile directory, MOIRAY_WINDIR pointing at it).
static int PrepareProfile(const RunSettings& s) {
    ToolOptions = ToolOptionsRecord();
    struct {
        int index, value;
    } values[] = {{SettingType, s.type}, {SettingEffect, s.effect}, {SettingDelay, 0},
                  {SettingTweak, 1},     {SettingWaves, s.waves},   {SettingShifted, s.shifted}};
    for (auto v : values) {
        ToolOptions.setGiven[v.index] = 1;
        ToolOptions.setValue[v.index] = v.value;
    }
    ToolOptions.anySet = 1;
    return ToolProfilePrepare() == ToolOk;
}

// One run of the saver from the virtual time start for length ms. 1 when
// it ran to its end.
static int RunSaver(int index, uint32_t start, uint32_t length) {
    RunSettings s = SettingsOfRun(index);
    if (!PrepareProfile(s)) {
        SoakFail("run %d: the profile could not be written", index + 1);
        return 0;
    }
    // glibc keeps every value setenv was given (MOIRAY_WINDIR names a new
    // directory each run), so what a run keeps is measured from here.
    SoakMemorySample before = SoakMemoryNow();
    PlatformConfig config;
    config.backend = HeadlessBackend();
    config.displayMode = DISPLAY_MODE_8;
    config.screenWidth = (INT)SoakOptions.width;
    config.screenHeight = (INT)SoakOptions.height;
    HINSTANCE instance = PlatformInit(&config);
    if (!instance) {
        SoakFail("run %d: the headless display cannot start at %dx%d", index + 1, SoakOptions.width,
                 SoakOptions.height);
        ToolProfileRemove();
        return 0;
    }
    ResourcesInstall();
    HeadlessSetClock(start);
    SoakRun = SoakRunRecord();
    SoakRun.type = s.type;
    SoakRun.effect = s.effect;
    RunState = RunStateRecord();
    RunState.end = start + length;
    HeadlessAt(RunState.end, EndOfRun, 0);
    RenderImageFinishedHook = ImageFinished;
    RenderRowComputedHook = SoakRowComputed;

    SaverMain(instance, 0, "/s", 0);

    RenderImageFinishedHook = 0;
    RenderRowComputedHook = 0;
    uint32_t ended = HeadlessClock();
    Reached = ended - SoakOptions.seed;
    PlatformShutdown();
    long long kept = (long long)SoakMemoryNow().inUse - (long long)before.inUse;
    ToolProfileRemove();
    if (index == 0) {
        SoakTally.firstRunKept = kept;
    } else {
        SoakTally.laterRunsKept += kept;
        if (SoakTally.laterRunsKept > (long long)SoakMemoryBound)
            SoakFail("after run %d: the runs after the first have kept %lld bytes in use (the bound is %zu)", index + 1,
                     SoakTally.laterRunsKept, SoakMemoryBound);
    }
    if (SoakTally.failed || StopSignal) return 0;
    if (!RunState.closePosted) {
        SoakFail("run %d (Type %d, Effect %d): the saver ended on its own after %u ms of its %u", index + 1, s.type,
                 s.effect, ended - start, length);
        return 0;
    }
    if (SoakRun.images == 0) {
        SoakFail("run %d (Type %d, Effect %d): no image was finished in %u ms", index + 1, s.type, s.effect, length);
        return 0;
    }
    return 1;
}

// ---- figures --------------------------------------------------------------------------

static double Mib(size_t bytes) { return bytes / 1048576.0; }

static double RealSeconds(const struct timespec& since) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - since.tv_sec) + (now.tv_nsec - since.tv_nsec) / 1e9;
}

static void VirtualText(char* text, size_t size, uint64_t ms) {
    uint64_t s = ms / 1000;
    snprintf(text, size, "%llu:%02llu:%02llu", (unsigned long long)(s / 3600), (unsigned long long)(s / 60 % 60),
             (unsigned long long)(s % 60));
}

// The figures of a tally row: "name count, name count, ...", and how many
// of the entries are 0.
static int Row(const char* title, const uint64_t* counts, int n, const char* const* names) {
    int missing = 0;
    printf("%-18s", title);
    for (int i = 0; i < n; i++) {
        if (names)
            printf(" %s %llu", names[i], (unsigned long long)counts[i]);
        else
            printf(" %d:%llu", i, (unsigned long long)counts[i]);
        if (counts[i] == 0) missing++;
    }
    printf("  (%d of %d seen)\n", n - missing, n);
    return missing;
}

// The report on stdout; a failure when something was never seen.
static void Report(uint64_t virtualMs, double seconds) {
    const SoakTallyRecord& t = SoakTally;
    char virtualText[32];
    VirtualText(virtualText, sizeof virtualText, virtualMs);
    printf("moiray-soak: %s of virtual time at %dx%d in %.1f s of real time, %llu images, %llu rows checked\n",
           virtualText, SoakOptions.width, SoakOptions.height, seconds, (unsigned long long)t.images,
           (unsigned long long)t.rows);
    int missing = 0;
    missing += Row("kinds", t.kindImages, SoakKinds, 0);
    missing += Row("kinds (Type 21)", t.randomKindImages, SoakKinds, 0);
    missing += Row("Type settings", t.typeImages, SoakTypes, 0);
    static const char* const effectNames[SoakEffects] = {"ramp", "fade", "smooth", "coarse", "random"};
    missing += Row("Effect settings", t.effectImages, SoakEffects, effectNames);
    static const char* const warpNames[SoakWarps] = {"radial", "sum", "split", "zoom"};
    missing += Row("warps", t.warpImages, SoakWarps, warpNames);
    printf("%-18s %llu\n", "unwarped", (unsigned long long)t.unwarpedImages);
    uint64_t modes[SoakModeKinds * 2];
    for (int m = 0; m < SoakModeKinds; m++)
        for (int c = 0; c < 2; c++) modes[m * 2 + c] = t.modeImages[m][c];
    static const char* const modeNames[SoakModeKinds * 2] = {"ramp",        "ramp+coarse", "fade",
                                                             "fade+coarse", "plain",       "plain+coarse"};
    missing += Row("palette modes", modes, SoakModeKinds * 2, modeNames);
    printf("memory (MiB)       in use / resident: before the runs %.2f / %.2f, first image %.2f / %.2f, last "
           "image %.2f / %.2f, most %.2f / %.2f, after the runs %.2f / %.2f\n",
           Mib(t.beforeRuns.inUse), Mib(t.beforeRuns.rss), Mib(t.firstImage.inUse), Mib(t.firstImage.rss),
           Mib(t.lastImage.inUse), Mib(t.lastImage.rss), Mib(t.mostInUse), Mib(t.mostRss), Mib(t.afterRuns.inUse),
           Mib(t.afterRuns.rss));
    printf("memory (bytes)     in use above a run's first image at most %zu; kept by the first run %lld, by the "
           "later runs together %lld (bound %zu)\n",
           t.mostGrowth, t.firstRunKept, t.laterRunsKept, SoakMemoryBound);
    if (missing && !t.failed)
        SoakFail("%d of the kinds, settings, warps and palette modes above were never drawn", missing);
    printf("moiray-soak: %s\n", t.failed ? t.failure : "every check held");
}

// glibc's per-thread cache holds freed chunks that mallinfo2 still counts
// as in use, and which of them it holds shifts with every allocation (a
// new environment string each run moves the figure by a hundred bytes). So
// the soak runs with the cache off, where the count is exact: when the
// variable does not say so yet, it is set and the program started again.
// Without the exec the soak goes on with the cache, its count a little
// less exact. (The sanitizer's allocator counts exactly as it is.)
static void WithoutThreadCache(char** argv) {
#if !defined(__SANITIZE_ADDRESS__)
    static const char off[] = "glibc.malloc.tcache_count=0";
    const char* tunables = getenv("GLIBC_TUNABLES");
    if (tunables && strstr(tunables, off)) return;
    std::string value = tunables && *tunables ? std::string(tunables) + ":" + off : std::string(off);
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    fprintf(stderr, "moiray-soak: cannot start again without glibc's thread cache (%s); going on with it\n",
            strerror(errno));
#endif
}

int main(int argc, char** argv) {
    int result = ParseOptions(argc, argv);
    if (result != SoakOk) return result;
    WithoutThreadCache(argv);
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, 0);

    uint64_t total = (uint64_t)(SoakOptions.hours * 3600000.0 + 0.5);
    struct timespec started;
    clock_gettime(CLOCK_MONOTONIC, &started);
    SoakTally.beforeRuns = SoakMemoryNow();
    uint64_t done = 0;
    for (int index = 0; index < RunCount && !SoakTally.failed && !StopSignal; index++) {
        // The runs share the time out evenly, the last taking what is left.
        uint64_t end = index == RunCount - 1 ? total : total * (uint64_t)(index + 1) / RunCount;
        uint32_t length = (uint32_t)(end - done);
        if (!RunSaver(index, (uint32_t)(SoakOptions.seed + done), length)) break;
        done = end;
        SoakMemorySample m = SoakMemoryNow();
        RunSettings s = SettingsOfRun(index);
        char doneText[32], totalText[32];
        VirtualText(doneText, sizeof doneText, done);
        VirtualText(totalText, sizeof totalText, total);
        fprintf(stderr,
                "moiray-soak: run %3d/%d  Type %2d Effect %d Waves %2d Shifted %d: %6llu images  %s of %s virtual  "
                "%llu images in all  in use %.1f KiB  resident %.1f MiB  %.0f s\n",
                index + 1, (int)RunCount, s.type, s.effect, s.waves, s.shifted, (unsigned long long)SoakRun.images,
                doneText, totalText, (unsigned long long)SoakTally.images, m.inUse / 1024.0, Mib(m.rss),
                RealSeconds(started));
    }
    SoakTally.afterRuns = SoakMemoryNow();
    if (StopSignal)
        SoakFail("stopped by signal %d after %llu ms of virtual time", (int)StopSignal, (unsigned long long)done);
    Report(Reached, RealSeconds(started));
    return SoakTally.failed ? SoakFailed : SoakOk;
}
