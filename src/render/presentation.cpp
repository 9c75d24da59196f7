// Progressive presentation: one row per step, in passes of 16-pixel blocks,
// 8-pixel blocks and full detail; and the tear-down at the end of the run.
#include "common/records.h"
#include "palette/palette.h"
#include "render/render_internal.h"

// Advances the picture by one row per RenderStep call: ComputeRow fills rowBuffer for currentRow,
// OutputRow paints it blockSize pixels high, and the position then moves down by blockSize.
// Progress lives in RenderState, so the next call resumes there. Finishing the last pass calls
// ImageSetup, which resets the position, and RenderShutdown releases what the steps draw with.
static const BITMAPINFO* RowHeader() { return (const BITMAPINFO*)(const void*)RenderState.dibHeader; }

static void OutputRow() {
    RenderStateRecord& rs = RenderState;
    const INT row = (INT)rs.currentRow;
    const INT block = rs.blockSize;
    if (block == 1) {
        SetDIBitsToDevice(SaverDC, 0, row, (INT)(rs.maxX + 1), 1, 0, 0, 0, 1, rs.rowBuffer, RowHeader(),
                          DIB_PAL_COLORS);
        return;
    }
    if (rs.palette->noPaletteDevice) {
        // Each block takes the colour of its leftmost pixel.
        for (int32_t i = 0; i <= rs.maxX; i += block) {
            HBRUSH brush = CreateSolidBrush(PALETTEINDEX(rs.rowBuffer[i]));
            RECT rect;
            rect.left = (INT)i;
            rect.top = row;
            rect.right = (INT)(i + block);
            rect.bottom = (INT)(row + block);
            FillRect(SaverDC, &rect, brush);
            DeleteObject(brush);
        }
        return;
    }
    // Packing in place works because j * block is never below j, so no sample is overwritten
    // before it is read: with block 16, entry 1 takes entry 16 and entry 2 takes entry 32.
    for (int32_t j = 0; j * block <= rs.maxX; j++) {
        rs.rowBuffer[j] = rs.rowBuffer[j * block];
    }
    StretchDIBits(SaverDC, 0, row, rs.maxX, block, 0, 0, (INT)(rs.maxX / block), 1, rs.rowBuffer, RowHeader(),
                  DIB_PAL_COLORS, SRCCOPY);
}

INT RenderStep() {
    RenderStateRecord& rs = RenderState;
    // After a failed AllocateBuffers nothing exists to draw with.
    if (rs.started == 0 || !RenderReady()) {
        return 1;
    }
    // Runs ahead of the pause check, so the palette is still ticked between images.
    PaletteTick(rs.palette, rs.paletteInterval);
    if (GetTickCount() < rs.nextImageTime) {
        rs.palette->imageInProgress = 0;
        return 1;
    }
    rs.palette->imageInProgress = 1;
    ComputeRow();
    if (RenderRowComputedHook != 0) {
        RenderRowComputedHook();
    }
    OutputRow();
    rs.currentRow += rs.blockSize;
    if (rs.currentRow > rs.maxY) {
        if (rs.blockSize >= 3) {
            rs.currentRow = 0;
            rs.blockSize = (int16_t)(rs.blockSize / 2);
            // Halving 8 gives 4, which is replaced at once by 1 or 2; both fail the test for 3 or
            // more, so that pass ends the image.
            if (rs.blockSize == 4) {
                rs.blockSize = (int16_t)(rs.palette->noPaletteDevice ? 2 : 1);
            }
        } else {
            rs.nextImageTime = GetTickCount() + (uint32_t)rs.imageDuration;
            rs.imagesCompleted++;
            if (RenderImageFinishedHook != 0) {
                RenderImageFinishedHook();
            }
            ImageSetup();
        }
    }
    return 1;
}

INT RenderShutdown() {
    RenderStateRecord& rs = RenderState;
    FreeBuffer(&rs.columnSumsBlock, rs.columnSums);
    FreeBuffer(&rs.rowSumsBlock, rs.rowSums);
    FreeBuffer(&rs.dibHeaderBlock, rs.dibHeader);
    FreeBuffer(&rs.rowBufferBlock, rs.rowBuffer);
    FreeCaches();

    // Has to precede ReleaseDC, since ClearScreen paints through SaverDC.
    ClearScreen();
    if (rs.palette != 0) {
        PaletteDestroy(rs.palette);
        rs.palette = 0;
    }
    ReleaseDC(SaverDCWindow, SaverDC);
    rs.started = 0;
    return 1;
}
