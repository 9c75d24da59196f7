// Output files: each is written to a temporary file beside its final name
// and renamed into place when the whole run has succeeded; the snapshot
// writers for the PNG, the index plane and the palette.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "palette/palette.h"
#include "platform/display.h"
#include "platform/win16.h"
#include "render_tool.h"

struct PendingOutput {
    std::string temporary;
    std::string final;
    mode_t mode; // the output's mode, given as it is moved into place
};

static std::vector<PendingOutput> Pending;

// After "." and the final name; the options check that the whole fits.
static const char PartSuffix[] = ".part-XXXXXX";
// sizeof counts the closing NUL: 1 for the leading dot + 13 - 1 = 13.
static_assert(1 + sizeof PartSuffix - 1 == ToolTemporaryExtra, "the options' count of the added characters");

int ToolOutputOpen(const std::string& final, std::string* temporary) {
    size_t slash = final.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : final.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? final : final.substr(slash + 1);
    std::string templ = dir + "." + base + PartSuffix;
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) {
        ToolError("cannot create a file beside \"%s\": %s", final.c_str(), strerror(errno));
        return -1;
    }
    // While it is written the file is its owner's to read and write,
    // whatever the umask took from mkstemp's 0600, as the PNG writer opens
    // it again by its name; it gets the usual mode only as it is moved into
    // place (under a umask of 0277 that is r--------, under 0700 ----rw-rw-).
    // (A file system without modes keeps its own, here and there.)
    fchmod(fd, 0600);
    mode_t mask = umask(0);
    umask(mask);
    *temporary = name.data();
    ToolHoldSignals();
    Pending.push_back(PendingOutput{*temporary, final, (mode_t)(0666 & ~mask)});
    ToolReleaseSignals();
    return fd;
}

// Takes over fd: it is closed on every path, so the caller must not close it again.
int ToolWriteAll(int fd, const void* data, size_t size, const std::string& final) {
    const char* p = (const char*)data;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ToolError("cannot write \"%s\": %s", final.c_str(), n < 0 ? strerror(errno) : "nothing written");
            close(fd);
            return 0;
        }
        // write may accept only part of the data; the loop goes on with the rest.
        p += n;
        size -= (size_t)n;
    }
    // Some write errors are reported only at close, so its result counts too.
    if (close(fd) != 0) {
        ToolError("cannot write \"%s\": %s", final.c_str(), strerror(errno));
        return 0;
    }
    return 1;
}

int ToolOutputsCommit() {
    int result = ToolOk;
    size_t i = 0;
    for (; i < Pending.size(); i++) {
        chmod(Pending[i].temporary.c_str(), Pending[i].mode);
        if (rename(Pending[i].temporary.c_str(), Pending[i].final.c_str()) != 0) {
            ToolError("cannot move the finished file into place as \"%s\": %s", Pending[i].final.c_str(),
                      strerror(errno));
            result = ToolRunFailed;
            break;
        }
    }
    for (; i < Pending.size(); i++) unlink(Pending[i].temporary.c_str());
    ToolHoldSignals();
    Pending.clear();
    ToolReleaseSignals();
    return result;
}

void ToolOutputsDiscard() {
    ToolHoldSignals();
    ToolOutputsDiscardNow();
    Pending.clear();
    ToolReleaseSignals();
}

// Reads the list without changing it (it is changed only while signals are
// held) and calls unlink alone.
void ToolOutputsDiscardNow() {
    for (const PendingOutput& p : Pending) unlink(p.temporary.c_str());
}

int ToolWritePng(const std::string& final) {
    std::string temporary;
    int fd = ToolOutputOpen(final, &temporary);
    if (fd < 0) return 0;
    // Only the name is needed here, since DisplayWritePng takes a path.
    close(fd);
    if (!DisplayWritePng(temporary.c_str())) {
        ToolError("cannot write the PNG \"%s\"", final.c_str());
        return 0;
    }
    return 1;
}

int ToolWriteIndices(const std::string& final) {
    const Display* display = DisplayGet();
    if (!display || !display->indices) {
        ToolError("--indices: the screen holds no palette indices");
        return 0;
    }
    // System entry -> the saver's logical entry realised there; 255 for the
    // entries the saver's palette does not occupy (the static colours, the
    // black of the clear).
    BYTE logical[256];
    memset(logical, 255, sizeof logical);
    if (paletteHandle) {
        for (UINT e = 0; e < PaletteEntries; e++) {
            int system = PaletteSystemIndex(paletteHandle, e);
            // If two entries share a system index, the later one wins.
            if (system >= 0 && system < 256) logical[system] = (BYTE)e;
        }
    }
    size_t count = (size_t)display->width * (size_t)display->height;
    // One byte per pixel, row after row without a header: 640x480 gives 307200 bytes.
    std::vector<BYTE> plane(count);
    for (size_t i = 0; i < count; i++) plane[i] = logical[display->indices[i]];
    std::string temporary;
    int fd = ToolOutputOpen(final, &temporary);
    if (fd < 0) return 0;
    return ToolWriteAll(fd, plane.data(), plane.size(), final);
}

int ToolWritePalette(const std::string& final) {
    PALETTEENTRY entries[PaletteEntries];
    memset(entries, 0, sizeof entries);
    // A short count is refused as well, so a partly filled table is never written.
    if (!paletteHandle || GetPaletteEntries(paletteHandle, 0, PaletteEntries, entries) != PaletteEntries) {
        ToolError("--palette: the saver's palette cannot be read at this time");
        return 0;
    }
    // Three bytes per entry, the flags left out: entry 2 fills bytes 6 to 8.
    BYTE rgb[PaletteEntries * 3];
    for (int i = 0; i < PaletteEntries; i++) {
        rgb[i * 3] = entries[i].peRed;
        rgb[i * 3 + 1] = entries[i].peGreen;
        rgb[i * 3 + 2] = entries[i].peBlue;
    }
    std::string temporary;
    int fd = ToolOutputOpen(final, &temporary);
    if (fd < 0) return 0;
    return ToolWriteAll(fd, rgb, sizeof rgb, final);
}
