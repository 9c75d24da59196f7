// Palette animation: at most once per animation interval one step renews,
// cross-fades, rotates or drifts the colour channels and uploads all 235
// entries with palette animation.
#include <cstring>

#include "palette/palette.h"
#include "platform/kernel/random.h"

// A stored time is due once the tick count is strictly past it (unsigned).
static int TickPast(uint32_t stored) { return GetTickCount() > stored; }

// Positive drift moves the colours toward entry 0, negative drift away from it. With a drift of 3,
// entries 3 to 234 land on 0 to 231, and 232 to 234 take new samples. Drift 0 changes nothing. The
// clamp keeps the memmove length from going negative.
void PaletteShiftChannel(PaletteState* state, int16_t channel) {
    BYTE* values = state->channels[channel];
    int32_t d = state->drift[channel];
    if (d > 0) {
        if (d > PaletteEntries) d = PaletteEntries;
        memmove(values, values + d, (size_t)(PaletteEntries - d));
        for (int32_t e = PaletteEntries - d; e < PaletteEntries; e++) PaletteChannelSample(state, channel, (int16_t)e);
    } else if (d < 0) {
        int32_t m = -d;
        if (m > PaletteEntries) m = PaletteEntries;
        memmove(values + m, values, (size_t)(PaletteEntries - m));
        // Filled downward so that the newest sample lands at entry 0, the edge where colours
        // enter; sampleIndex counts up in both directions.
        for (int32_t e = m - 1; e >= 0; e--) PaletteChannelSample(state, channel, (int16_t)e);
    }
}

void PaletteStep(PaletteState* state) {
    if (TickPast(state->nextRenewal)) {
        // Saved first, because PaletteGenerate overwrites the channels; the mode must also be
        // chosen before it, since it reads applyRamp, applyFade and coarseWaves.
        memcpy(state->fadeFrom, state->channels, sizeof state->channels);
        PaletteChooseMode(state, -1, state->shifted);
        PaletteGenerate(state);
        memcpy(state->fadeTo, state->channels, sizeof state->channels);
        state->crossFading = 1;
        state->fadePosition = 0;
        // 8 to 15 per step, so a fade takes 32 steps at 8 and 18 at 15.
        state->fadeStep = (uint32_t)(RandomDraw() % 8 + 8);
    }

    if (!state->canAnimate) return;
    // Re-read each time it is still 1: a display that cannot animate gets
    // this one update and upload, and none after it.
    state->canAnimate = (GetDeviceCaps(state->deviceContext, RASTERCAPS) & RC_PALETTE) ? 1 : 0;

    if (state->crossFading) {
        uint32_t position = state->fadePosition;
        // The weights add up to 255, so the sum is at most 65025 and the shift leaves at most 254,
        // which fits a byte.
        for (int c = 0; c < 3; c++)
            for (int e = 0; e < PaletteEntries; e++)
                state->channels[c][e] =
                    (BYTE)((state->fadeFrom[c][e] * (255u - position) + state->fadeTo[c][e] * position) >> 8);
        state->fadePosition = position + state->fadeStep;
        if (state->fadePosition > 255) state->crossFading = 0;
    } else if (state->rotating) {
        // A ramp wraps round instead of drifting, because PaletteChannelSample would bring in
        // entries without the ramp's decay.
        for (int c = 0; c < 3; c++) {
            BYTE* values = state->channels[c];
            BYTE first = values[0];
            memmove(values, values + 1, PaletteEntries - 1);
            values[PaletteEntries - 1] = first;
        }
    } else {
        for (int c = 0; c < 3; c++) PaletteShiftChannel(state, (int16_t)c);
    }

    PALETTEENTRY* entries = state->logPalette->palPalEntry;
    for (int e = 0; e < PaletteEntries; e++) {
        entries[e].peRed = state->channels[0][e];
        entries[e].peGreen = state->channels[1][e];
        entries[e].peBlue = state->channels[2][e];
        // AnimatePalette changes only entries flagged PC_RESERVED.
        entries[e].peFlags = PC_RESERVED;
    }
    AnimatePalette(paletteHandle, 0, PaletteEntries, entries);
}

void PaletteTick(PaletteState* state, int32_t interval) {
    if (!TickPast(state->nextStep)) return;
    PaletteStep(state);
    if (state->randomEvents) {
        int32_t event = RandomDraw() % 1000;
        if (event == 0) {
            for (int c = 0; c < 3; c++) state->drift[c] = -state->drift[c];
        } else if (event == 1) {
            // Only samples drawn later are affected; colours already in the channels stay.
            for (int c = 0; c < 3; c++) state->sampleIndex[c] = RandomDraw() % 2048;
        }
    }
    // Counted from the end of this step, so a late step is not made up for.
    state->nextStep = GetTickCount() + (uint32_t)interval;
}
