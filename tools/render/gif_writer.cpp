// The animated GIF: one full frame per capture, each with its own colour
// table, so that the palette animation shows although the image itself is
// not redrawn. Frames are encoded as they are captured, so memory stays at
// one frame whatever the length.

#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/display.h"
#include "render_tool.h"

struct GifWriterRecord {
    GifFileType* file;
    std::string final;
    int width;
    int height;
    int frames;
    int fps;
    int written;
    int shownPercent;
    std::vector<GifPixelType> row;
    std::vector<uint8_t> quantised;
};

static GifWriterRecord GifWriter;

int ToolGifFrameDelay(int index, int fps) {
    // Start of frame i in hundredths, rounded to nearest: (200 i + fps) / (2 fps).
    long long start = (200LL * index + fps) / (2LL * fps);
    long long next = (200LL * (index + 1) + fps) / (2LL * fps);
    return (int)(next - start);
}

int ToolQuantise(const uint32_t* pixels, size_t count, uint8_t* indices, uint32_t* map) {
    // Exact colours first: an open-addressed table of at most 256 colours.
    enum { Slots = 1024 };
    uint32_t keys[Slots];
    int16_t values[Slots];
    for (int i = 0; i < Slots; i++) values[i] = -1;
    int used = 0;
    uint32_t lastColour = 0;
    int lastIndex = -1;
    size_t i = 0;
    for (; i < count; i++) {
        uint32_t c = pixels[i] & 0xFFFFFF;
        if (c == lastColour && lastIndex >= 0) {
            indices[i] = (uint8_t)lastIndex;
            continue;
        }
        uint32_t slot = (c * 2654435761u) >> 22; // top 10 bits: 0..1023
        while (values[slot] >= 0 && keys[slot] != c) slot = (slot + 1) & (Slots - 1);
        if (values[slot] < 0) {
            if (used == 256) break; // too many colours for an exact map
            keys[slot] = c;
            values[slot] = (int16_t)used;
            map[used++] = c;
        }
        lastColour = c;
        lastIndex = values[slot];
        indices[i] = (uint8_t)lastIndex;
    }
    if (i == count) return used;
    // More than 256 colours: 8 levels of red and green, 4 of blue, with
    // black and white exact.
    for (int n = 0; n < 256; n++) {
        uint32_t r = (uint32_t)((n >> 5) & 7) * 255 / 7;
        uint32_t g = (uint32_t)((n >> 2) & 7) * 255 / 7;
        uint32_t b = (uint32_t)(n & 3) * 255 / 3;
        map[n] = (r << 16) | (g << 8) | b;
    }
    for (size_t k = 0; k < count; k++) {
        uint32_t c = pixels[k];
        uint32_t r = ((c >> 16) & 0xFF) * 7 + 127;
        uint32_t g = ((c >> 8) & 0xFF) * 7 + 127;
        uint32_t b = (c & 0xFF) * 3 + 127;
        indices[k] = (uint8_t)(((r / 255) << 5) | ((g / 255) << 2) | (b / 255));
    }
    return 256;
}

static void ReportGifError(const char* what, int code) {
    ToolError("cannot write the GIF \"%s\": %s: %s", GifWriter.final.c_str(), what, GifErrorString(code));
}

int ToolGifOpen(const std::string& final, int width, int height, int frames, int fps) {
    GifWriterRecord& w = GifWriter;
    w = GifWriterRecord();
    w.final = final;
    w.width = width;
    w.height = height;
    w.frames = frames;
    w.fps = fps;
    w.shownPercent = -1;
    w.row.resize((size_t)width);
    std::string temporary;
    int fd = ToolOutputOpen(final, &temporary);
    if (fd < 0) return 0;
    int error = 0;
    w.file = EGifOpenFileHandle(fd, &error);
    if (!w.file) {
        close(fd);
        ReportGifError("open", error);
        return 0;
    }
    EGifSetGifVersion(w.file, true);
    if (EGifPutScreenDesc(w.file, width, height, 8, 0, 0) == GIF_ERROR) {
        ReportGifError("screen", w.file->Error);
        return 0;
    }
    // Loop for ever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(w.file, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(w.file, 11, netscape) == GIF_ERROR ||
        EGifPutExtensionBlock(w.file, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(w.file) == GIF_ERROR) {
        ReportGifError("loop extension", w.file->Error);
        return 0;
    }
    return 1;
}

static void ShowProgress() {
    GifWriterRecord& w = GifWriter;
    int percent = (int)(100LL * w.written / w.frames);
    if (percent == w.shownPercent) return;
    w.shownPercent = percent;
    enum { BarWidth = 40 };
    char bar[BarWidth + 1];
    int filled = percent * BarWidth / 100;
    for (int i = 0; i < BarWidth; i++) bar[i] = i < filled ? '#' : '.';
    bar[BarWidth] = 0;
    fprintf(stderr, "\rmoiray-render: GIF [%s] %3d%% %d/%d frames", bar, percent, w.written, w.frames);
    if (w.written == w.frames) fputc('\n', stderr);
    fflush(stderr);
}

int ToolGifAddFrame() {
    GifWriterRecord& w = GifWriter;
    const Display* display = DisplayGet();
    if (!w.file || !display || display->width != w.width || display->height != w.height) {
        ToolError("cannot add a frame to the GIF \"%s\": no screen of %dx%d", w.final.c_str(), w.width, w.height);
        return 0;
    }
    GifColorType colours[256];
    memset(colours, 0, sizeof colours);
    int count = 256;
    const BYTE* plane = display->indices;
    if (display->mode == 24) {
        size_t pixels = (size_t)w.width * (size_t)w.height;
        w.quantised.resize(pixels);
        uint32_t map[256];
        count = ToolQuantise(display->rgb, pixels, w.quantised.data(), map);
        for (int i = 0; i < count; i++) {
            colours[i].Red = (GifByteType)(map[i] >> 16);
            colours[i].Green = (GifByteType)(map[i] >> 8);
            colours[i].Blue = (GifByteType)map[i];
        }
        plane = w.quantised.data();
    } else {
        count = display->mode == 4 ? 16 : 256;
        for (int i = 0; i < count; i++) {
            uint32_t c = display->systemPalette[i];
            colours[i].Red = (GifByteType)(c >> 16);
            colours[i].Green = (GifByteType)(c >> 8);
            colours[i].Blue = (GifByteType)c;
        }
    }
    int mapSize = 2; // a GIF colour table holds a power of two entries
    while (mapSize < count) mapSize *= 2;
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = ToolGifFrameDelay(w.written, w.fps);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(w.file, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) {
        ReportGifError("frame timing", w.file->Error);
        return 0;
    }
    ColorMapObject* map = GifMakeMapObject(mapSize, colours);
    if (!map) {
        ToolError("cannot write the GIF \"%s\": out of memory", w.final.c_str());
        return 0;
    }
    int ok = EGifPutImageDesc(w.file, 0, 0, w.width, w.height, false, map) != GIF_ERROR;
    GifFreeMapObject(map); // the image descriptor keeps its own copy
    if (!ok) {
        ReportGifError("frame", w.file->Error);
        return 0;
    }
    for (int y = 0; y < w.height; y++) {
        // giflib masks the line in place, so it gets a copy, not the screen.
        memcpy(w.row.data(), plane + (size_t)y * (size_t)w.width, (size_t)w.width);
        if (EGifPutLine(w.file, w.row.data(), w.width) == GIF_ERROR) {
            ReportGifError("pixels", w.file->Error);
            return 0;
        }
    }
    w.written++;
    ShowProgress();
    return 1;
}

int ToolGifClose() {
    GifWriterRecord& w = GifWriter;
    if (!w.file) return 0;
    int error = 0;
    int ok = EGifCloseFile(w.file, &error) != GIF_ERROR;
    w.file = 0;
    if (!ok) {
        ReportGifError("close", error);
        return 0;
    }
    return 1;
}

void ToolGifAbandon() {
    GifWriterRecord& w = GifWriter;
    if (!w.file) return;
    if (w.shownPercent >= 0 && w.written < w.frames) fputc('\n', stderr);
    int error = 0;
    EGifCloseFile(w.file, &error);
    w.file = 0;
}
