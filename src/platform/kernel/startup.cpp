// Starting and stopping the platform: the back end, the emulated display
// and the window system; the single-copy lock.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/platform.h"
#include "platform/user/user_internal.h"

static const HINSTANCE ProgramInstance = 0x0100;
static const HINSTANCE OtherInstance = 0x0200; // stands for the copy that holds the lock

static const Backend* g_backend = nullptr;
static INT g_dpi = 96;
static int g_hosted;
static int g_hostedAsked; // PlatformSetHosted before the run
static int g_inWindow;
static int g_inWindowAsked; // PlatformSetInWindow before the run

static int PlausibleDpi(long dpi) { return dpi >= 48 && dpi <= 960; }

// MOIRAY_DPI, else the back end's answer, else 96.
static INT DpiOfScreen(const Backend* backend) {
    const char* text = getenv("MOIRAY_DPI");
    if (text) {
        long dpi = 0;
        if (PlatformWholeNumber(text, 48, 960, &dpi)) return (INT)dpi;
        fprintf(stderr, "moiray: MOIRAY_DPI=\"%s\" is not a whole number from 48 to 960; ignored\n", text);
    }
    int asked = backend->dpi ? backend->dpi() : 0;
    return PlausibleDpi(asked) ? (INT)asked : 96;
}

static int ModeFromEnvironment() {
    const char* depth = getenv("MOIRAY_DEPTH");
    if (depth) {
        if (strcmp(depth, "4") == 0) return DISPLAY_MODE_4;
        if (strcmp(depth, "24") == 0) return DISPLAY_MODE_24;
    }
    return DISPLAY_MODE_8;
}

HINSTANCE PlatformInit(const PlatformConfig* config) {
    if (g_backend) PlatformShutdown();
    const Backend* backend = config && config->backend ? config->backend : HeadlessBackend();
    INT width = config && config->screenWidth > 0 ? config->screenWidth : 640;
    INT height = config && config->screenHeight > 0 ? config->screenHeight : 480;
    int mode = config ? config->displayMode : 0;
    if (mode != DISPLAY_MODE_4 && mode != DISPLAY_MODE_8 && mode != DISPLAY_MODE_24) mode = ModeFromEnvironment();
    if (!backend || !backend->open || !backend->open(&width, &height)) return 0;
    g_dpi = DpiOfScreen(backend);
    if (width <= 0 || height <= 0 || !DisplayCreate(width, height, mode)) {
        if (backend->close) backend->close();
        g_dpi = 96;
        return 0;
    }
    g_backend = backend;
    g_hosted = g_hostedAsked;
    g_inWindow = g_inWindowAsked;
    PlatformHooksReset();
    UserStart(backend, width, height, ProgramInstance);
    return ProgramInstance;
}

void PlatformShutdown() {
    if (!g_backend) return;
    UserStop();
    DisplayDestroy();
    if (g_backend->setGrab) g_backend->setGrab(0);
    if (g_backend->close) g_backend->close();
    g_backend = nullptr;
    g_dpi = 96;
    g_hosted = g_hostedAsked = 0;
    g_inWindow = g_inWindowAsked = 0;
}

void PlatformSetHosted(int hosted) { g_hostedAsked = hosted ? 1 : 0; }
int PlatformHosted() { return g_hosted; }
void PlatformSetInWindow(int inWindow) { g_inWindowAsked = inWindow ? 1 : 0; }
int PlatformInWindow() { return g_inWindow; }

const Backend* PlatformBackend() { return g_backend; }

INT PlatformDpi() { return g_dpi; }

void PlatformLimitDpi(INT most) {
    if (g_backend && PlausibleDpi(most) && most < g_dpi) g_dpi = most;
}

int PlatformGrabInput(int on) {
    if (g_hosted || g_inWindow) return 1; // the host holds the input; a desktop window takes none
    if (g_backend && g_backend->setGrab) return g_backend->setGrab(on ? 1 : 0);
    return 1;
}

void PlatformUnlockSession() {
    if (g_backend && g_backend->unlockSession) g_backend->unlockSession();
}

// The answer is kept per profile directory: the first call for a directory
// takes its lock (or finds it taken), later calls give the same answer.
HINSTANCE PlatformPreviousInstance() {
    static std::string checkedPath;
    static HINSTANCE previous = 0;
    std::string dir = PlatformWindowsDirectory();
    if (dir.empty()) return 0;
    std::string path = dir + "/moiray.lock";
    if (path == checkedPath) return previous;
    checkedPath = path;
    previous = 0;
    // the profile directory may not exist yet: made as the profile writer
    // makes it, its owner's whatever the umask
    if (!MakeProfileDirectory(dir)) return 0; // cannot tell: behave as the only copy
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0; // cannot tell: behave as the only copy
    // its owner's to open again, whatever the umask took from 0600 (a lock
    // file that the next copy cannot open would let two savers run)
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0600) != 0600)
        fchmod(fd, (st.st_mode & 0777) | 0600);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        previous = OtherInstance;
        return previous;
    }
    // the descriptor stays open, and the lock held, until the process ends
    return 0;
}
