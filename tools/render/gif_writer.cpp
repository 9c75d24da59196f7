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

// Streams captured screens into one looping GIF through giflib, with all state in a single static
// record, so only one GIF can be in progress. ToolGifOpen resets the record and writes the header,
// each ToolGifAddFrame appends the display's current picture, and either ToolGifClose or
// ToolGifAbandon ends the file. After a failed open or frame the handle may still be open, and the
// caller has to abandon it.
struct GifWriterRecord {
    GifFileType* file;
    // The name the user asked for, used in messages; the data itself goes to the descriptor from
    // ToolOutputOpen.
    std::string final;
    int width;
    int height;
    int frames;
    int fps;
    // Frames completed so far, which is also the index that the next frame's delay is computed
    // from.
    int written;
    std::vector<GifPixelType> row;
    std::vector<uint8_t> quantised;
};

static GifWriterRecord GifWriter;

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
    w.row.resize((size_t)width);
    std::string temporary;
    int fd = ToolOutputOpen(final, &temporary);
    if (fd < 0) return 0;
    int error = 0;
    // From here a successful open hands the descriptor to giflib, which closes it in
    // EGifCloseFile; only on failure is it closed here.
    w.file = EGifOpenFileHandle(fd, &error);
    if (!w.file) {
        close(fd);
        ReportGifError("open", error);
        return 0;
    }
    // Extension blocks need the 89a format, and the version has to be chosen before the screen
    // descriptor writes the header.
    EGifSetGifVersion(w.file, true);
    if (EGifPutScreenDesc(w.file, width, height, 8, 0, 0) == GIF_ERROR) {
        ReportGifError("screen", w.file->Error);
        return 0;
    }
    // Loop for ever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    // Sub-block number 1, then the repeat count as two bytes, low byte first; 0 means without end.
    static const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(w.file, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(w.file, 11, netscape) == GIF_ERROR ||
        EGifPutExtensionBlock(w.file, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(w.file) == GIF_ERROR) {
        ReportGifError("loop extension", w.file->Error);
        return 0;
    }
    return 1;
}

int ToolGifAddFrame() {
    GifWriterRecord& w = GifWriter;
    const Display* display = DisplayGet();
    if (!w.file || !display || display->width != w.width || display->height != w.height) {
        ToolError("cannot add a frame to the GIF \"%s\": no screen of %dx%d", w.final.c_str(), w.width, w.height);
        return 0;
    }
    GifColorType colours[256];
    // Entries beyond the colours in use stay black when the table is padded to a power of two.
    memset(colours, 0, sizeof colours);
    int count = 256;
    const BYTE* plane = display->indices;
    // A 24-bit screen has no palette to copy, so its pixels are reduced to indices; other modes
    // use the display's indices with the system palette as it stands at this frame.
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
    // For example, 5 colours give a table of 8, and 256 stay 256; GifMakeMapObject accepts only
    // powers of two.
    int mapSize = 2; // a GIF colour table holds a power of two entries
    while (mapSize < count) mapSize *= 2;
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // Delays are differences of rounded start times, so rounding does not add up: at 30 frames a
    // second they run 3, 4, 3 hundredths, 10 for three frames.
    control.DelayTime = ToolGifFrameDelay(w.written, w.fps);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // The graphics control block applies to the image that follows it, so it must be written
    // before the image descriptor.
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
    // Counted only once every row is out, so a frame that failed does not advance the delays or
    // the progress.
    w.written++;
    ToolProgress("GIF", w.written, w.frames, "frames");
    return 1;
}

int ToolGifClose() {
    GifWriterRecord& w = GifWriter;
    if (!w.file) return 0;
    int error = 0;
    int ok = EGifCloseFile(w.file, &error) != GIF_ERROR;
    // Cleared whatever the outcome, so that a later ToolGifAbandon does not close the same handle
    // again.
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
    ToolProgressBreak();
    int error = 0;
    // The result is ignored because the output is being given up.
    EGifCloseFile(w.file, &error);
    w.file = 0;
}
