// moiray-render: runs the saver unchanged ("/s") on the headless back end
// and writes what its screen shows at chosen moments of the virtual clock.
//
// The run: options are checked first (nothing is written on a refusal);
// the profile directory is prepared; the clock starts at the seed, so the
// saver's start-up seeds its generator with it; snapshot and frame
// callbacks are scheduled; SaverMain runs until the last of them has been
// taken, when the tool posts WM_CLOSE to the saver window. Outputs are
// moved into place only when everything was written.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/win16.h"
#include "render/render.h"
#include "render_tool.h"
#include "resources/resources.h"
#include "shell/shell.h"

struct ToolRunRecord {
    uint32_t start; // the virtual clock at the start of the run
    int snapshotsWanted;
    int snapshotsTaken;
    int framesWanted;
    int framesTaken;
    uint32_t imagesFinished; // images seen finished by the hook
    int failed;
    int closePosted;
    int loopRan; // the saver's message loop ran (its window was created)
};

static ToolRunRecord ToolRun;

// operator new found no memory: report it, remove the temporary files and
// the temporary profile, and end the tool (exit 1) where it stands.
static void OutOfMemory() {
    ToolError("out of memory: the run is given up and nothing is written");
    ToolOutputsDiscard();
    ToolProfileRemove();
    _exit(ToolRunFailed);
}

// The run's own look at itself, every ClockStep of virtual time: whether a
// stop signal has come, and the progress of a long wait for the --at times.
enum { ClockStep = 1000, ProgressAfterMs = 2000 };

struct ClockCheckRecord {
    struct timespec started; // real time at the start of the run
    uint32_t last;           // the latest --at time (0: none, no progress)
    int shown;               // the bar is shown
};

static ClockCheckRecord ClockCheck;

// Real milliseconds since the start of the run.
static long long RealElapsed() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)(now.tv_sec - ClockCheck.started.tv_sec) * 1000 +
           (now.tv_nsec - ClockCheck.started.tv_nsec) / 1000000;
}

// When every snapshot and frame is taken (or something failed), ask the
// saver to close as the system would: WM_CLOSE to its window.
static void CloseWhenDone() {
    if (ToolRun.closePosted) return;
    int done = ToolRun.snapshotsTaken == ToolRun.snapshotsWanted && ToolRun.framesTaken == ToolRun.framesWanted;
    if (!done && !ToolRun.failed) return;
    if (SaverWindow) PostMessage(SaverWindow, WM_CLOSE, 0, 0);
    ToolRun.closePosted = 1;
}

// The message for a SIGPIPE or SIGXFSZ that the write it broke has not
// already given.
static void SayWriteSignal() {
    if (ToolWriteSignal() == SIGPIPE)
        ToolError("a write failed: the reader of a pipe went away (SIGPIPE); nothing is written");
    else
        ToolError("a write failed: a file reached the size limit (SIGXFSZ); nothing is written");
}

// From every callback of the run: 1 when a stop signal, SIGPIPE or SIGXFSZ
// has come, the run then failed (with one message) and the saver asked to
// close.
static int Stopped() {
    if (!ToolStopSignal() && !ToolWriteSignal()) return 0;
    if (!ToolRun.failed) {
        if (ToolStopSignal())
            ToolError("stopped by %s: nothing is written", ToolSignalName(ToolStopSignal()));
        else
            SayWriteSignal();
    }
    ToolRun.failed = 1;
    CloseWhenDone();
    return 1;
}

static void TakeSnapshot(int number) {
    if (Stopped() || ToolRun.failed) return;
    const ToolOptionsRecord& o = ToolOptions;
    int ok = 1;
    if (ok && !o.png.empty()) ok = ToolWritePng(ToolSnapshotName(o.png, number));
    if (ok && !o.indices.empty()) ok = ToolWriteIndices(ToolSnapshotName(o.indices, number));
    if (ok && !o.palette.empty()) ok = ToolWritePalette(ToolSnapshotName(o.palette, number));
    if (!ok) ToolRun.failed = 1;
    ToolRun.snapshotsTaken++;
    CloseWhenDone();
}

static void SnapshotCallback(void* data) { TakeSnapshot((int)(intptr_t)data); }

static void FrameCallback(void*) {
    if (Stopped() || ToolRun.failed) return;
    if (!ToolGifAddFrame()) ToolRun.failed = 1;
    ToolRun.framesTaken++;
    CloseWhenDone();
}

// Called by the renderer when the last pass of an image is drawn, before the
// next image is set up: the screen shows the finished image.
static void ImageFinished() {
    ToolRun.imagesFinished++;
    if (ToolRun.imagesFinished == ToolOptions.untilImage && ToolRun.snapshotsTaken == 0) TakeSnapshot(1);
}

// Scheduled at the start and then every ClockStep until the saver is asked
// to close. A wait for --at times that lasts more than two seconds of real
// time shows how far the virtual clock has come, in virtual seconds.
static void ClockCallback(void*) {
    if (Stopped() || ToolRun.closePosted) return;
    uint32_t now = HeadlessClock() - ToolRun.start;
    if (ClockCheck.last > 0 && RealElapsed() > ProgressAfterMs) {
        ToolProgress("clock", now / 1000, ClockCheck.last / 1000, "s");
        ClockCheck.shown = 1;
    }
    HeadlessAt(HeadlessClock() + ClockStep, ClockCallback, 0);
}

static void LoopRunning(void*) { ToolRun.loopRan = 1; }

// --dialog: at the start, before the first row is drawn, or at the --at time.
static void DialogCallback(void* data) {
    if (Stopped()) return;
    if (!ToolDialogShot((HINSTANCE)(uintptr_t)data, ToolOptions.dialog)) ToolRun.failed = 1;
    ToolRun.snapshotsTaken++;
    CloseWhenDone();
}

// With --until-image the run only ends through the renderer. If it has not
// begun drawing a second after the start (its buffers could not be had), no
// image will ever be finished.
static void DrawingStartedCheck(void*) {
    if (ToolRun.snapshotsTaken == ToolRun.snapshotsWanted) return;
    if (RenderState.started && RenderState.rowBuffer) return;
    ToolError("the saver did not start drawing (its buffers could not be allocated at %dx%d)", ToolOptions.width,
              ToolOptions.height);
    ToolRun.failed = 1;
    CloseWhenDone();
}

static int Run() {
    const ToolOptionsRecord& o = ToolOptions;
    PlatformConfig config;
    config.backend = HeadlessBackend();
    config.displayMode = o.depth;
    config.screenWidth = (INT)o.width;
    config.screenHeight = (INT)o.height;
    HINSTANCE instance = PlatformInit(&config);
    if (!instance) {
        ToolError("cannot start the headless display at %dx%d, depth %d", o.width, o.height, o.depth);
        return ToolRunFailed;
    }
    ResourcesInstall();
    if (o.noFpu) PlatformSetCoprocessor(0);
    // The start-up seeds the generator from the tick count: start at the seed.
    HeadlessSetClock((DWORD)o.seed);
    ToolRun = ToolRunRecord();
    ToolRun.start = (uint32_t)o.seed;
    ToolRun.snapshotsWanted = ToolSnapshotCount();
    // Scheduled first: a callback due at the start runs before the frames
    // and snapshots due then, one of which may already close the saver.
    HeadlessAt(ToolRun.start, LoopRunning, 0);
    clock_gettime(CLOCK_MONOTONIC, &ClockCheck.started);
    ClockCheck.last = 0;
    ClockCheck.shown = 0;
    for (uint32_t at : o.atTimes)
        if (at > ClockCheck.last) ClockCheck.last = at;
    HeadlessAt(ToolRun.start, ClockCallback, 0);
    if (!o.gif.empty()) {
        ToolRun.framesWanted = o.seconds * o.fps;
        if (!ToolGifOpen(o.gif, o.width, o.height, ToolRun.framesWanted, o.fps)) {
            ToolGifAbandon();
            PlatformShutdown();
            return ToolRunFailed;
        }
        for (int i = 0; i < ToolRun.framesWanted; i++) {
            uint32_t at = ToolRun.start + (uint32_t)((int64_t)i * 1000 / o.fps);
            HeadlessAt(at, FrameCallback, 0);
        }
    }
    if (o.dialog) {
        uint32_t at = ToolRun.start + (o.atTimes.empty() ? 0 : o.atTimes[0]);
        HeadlessAt(at, DialogCallback, (void*)(uintptr_t)instance);
    } else if (!o.atTimes.empty() && ToolRun.snapshotsWanted > 0) {
        for (size_t i = 0; i < o.atTimes.size(); i++)
            HeadlessAt(ToolRun.start + o.atTimes[i], SnapshotCallback, (void*)(intptr_t)(i + 1));
    } else if (o.untilImage) {
        RenderImageFinishedHook = ImageFinished;
        HeadlessAt(ToolRun.start + 1000, DrawingStartedCheck, 0);
    }

    SaverMain(instance, 0, "/s", 0);

    RenderImageFinishedHook = 0;
    if (ClockCheck.shown && !ToolRun.failed && ToolRun.snapshotsTaken == ToolRun.snapshotsWanted)
        ToolProgress("clock", ClockCheck.last / 1000, ClockCheck.last / 1000, "s");
    ToolProgressBreak();
    uint32_t ended = HeadlessClock() - ToolRun.start;
    int result = ToolOk;
    if (ToolRun.failed) {
        result = ToolRunFailed;
    } else if (!ToolRun.loopRan) {
        // (Screens of at most 30x30, where the pointer at (0, 0) lies in the
        // corner the saver refuses to start in, are refused by --size.)
        ToolError("the saver did not start");
        result = ToolRunFailed;
    } else if (ToolRun.snapshotsTaken < ToolRun.snapshotsWanted || ToolRun.framesTaken < ToolRun.framesWanted) {
        ToolError("the saver ended after %u ms, before %s", ended,
                  ToolRun.framesTaken < ToolRun.framesWanted ? "the GIF's last frame"
                  : o.untilImage                             ? "the image asked for was finished"
                                                             : "the last snapshot time");
        result = ToolRunFailed;
    }
    if (!o.gif.empty()) {
        if (result == ToolOk) {
            if (!ToolGifClose()) result = ToolRunFailed;
        } else {
            ToolGifAbandon();
        }
    }
    PlatformShutdown();
    return result;
}

// --help and --version: the text on stdout, 1 when all of it was written.
static int StdoutWritten() {
    errno = 0;
    if (fflush(stdout) == 0 && !ferror(stdout) && !ToolWriteSignal()) return 1;
    int error = errno ? errno : ToolWriteSignal() == SIGXFSZ ? EFBIG : EPIPE;
    ToolError("cannot write to standard output: %s", strerror(error));
    return 0;
}

int main(int argc, char** argv) {
    std::set_new_handler(OutOfMemory);
    ToolCatchSignals();
    int result = ToolParseOptions(argc, argv);
    if (result != ToolOk) return result;
    if (ToolOptions.endsTheRun) {
        if (ToolOptions.help)
            ToolPrintUsage();
        else
            printf("moiray-render %s\n", MOIRAY_VERSION);
        return StdoutWritten() ? ToolOk : ToolRunFailed;
    }
    result = ToolProfilePrepare();
    if (result != ToolOk) return result;
    if (!ToolStopSignal() && !ToolWriteSignal()) result = Run();
    ToolProfileRemove();
    // A failed write noted after the run's last look (the last bar's line).
    if (result == ToolOk && !ToolStopSignal() && ToolWriteSignal()) {
        SayWriteSignal();
        result = ToolRunFailed;
    }
    if (result == ToolOk && !ToolStopSignal()) {
        result = ToolOutputsCommit(); // a signal now lets the move finish
        if (result != ToolOk) ToolOutputsDiscard();
        return result;
    }
    ToolOutputsDiscard();
    if (!ToolStopSignal()) return result;
    // Stopped before the run, or after its last callback.
    if (result == ToolOk) ToolError("stopped by %s: nothing is written", ToolSignalName(ToolStopSignal()));
    return 128 + ToolStopSignal();
}
