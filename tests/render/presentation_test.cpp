// Progressive drawing and tear-down on the headless display.
#include <cstring>
#include <vector>

#include "palette/palette.h"
#include "platform/display.h"
#include "platform/kernel/random.h"
#include "render/render.h"
#include "render_reference.h"
#include "render_run.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/harness.h"

namespace {

// Steps the renderer by hand on a headless display and checks what each pass draws, when a
// finished image gives way to the next, and what shutdown leaves behind. Start sets up the first
// image; after that the tests call RenderStep directly or through DrawImage, move time with
// HeadlessSetClock and read pixels from DisplayGet()->indices. The step that completes an image
// also sets up its successor in the shared RenderState, so whatever is wanted from the old image
// must be copied before that step.
int finishedCalls = 0;
void CountFinished() { finishedCalls++; }

class PresentationTest : public RenderRunTest {
protected:
    void Start(INT width, INT height, int mode, WORD seed) {
        StartRun(width, height, mode, seed, 4, 1000); // no palette renewal during a test
        ImageSetup();
        ASSERT_TRUE(RenderReady());
    }
    // Steps until the current image is finished; the block size of each step.
    std::vector<int> DrawImage() {
        std::vector<int> blocks;
        uint32_t done = RenderState.imagesCompleted;
        while (RenderState.imagesCompleted == done && blocks.size() < 100000) {
            // Read before the step, because the step that completes the image has already put
            // blockSize back to 16 for the next one.
            blocks.push_back(RenderState.blockSize);
            RenderStep();
        }
        return blocks;
    }
    static int Count(const std::vector<int>& blocks, int size) {
        int n = 0;
        for (int b : blocks) n += b == size;
        return n;
    }
};

TEST_F(PresentationTest, A480RowScreenTakes30And60And480Steps) {
    Start(50, 480, DISPLAY_MODE_8, 21);
    HeadlessSetClock(1000);
    RenderState.nextImageTime = 1000;
    RenderImageFinishedHook = CountFinished;
    // The first step already draws row 0 of the first pass.
    RenderStep();
    EXPECT_EQ(RenderState.palette->imageInProgress, 1);
    EXPECT_EQ(RenderState.currentRow, 16);
    std::vector<int> rowsOfPass;
    // The step above is counted here, since the loop records only the steps after it.
    std::vector<int> blocks(1, 16);
    uint32_t done = RenderState.imagesCompleted;
    uint32_t stateBefore = 0;
    while (RenderState.imagesCompleted == done && blocks.size() < 2000) {
        if (RenderState.blockSize == 8) rowsOfPass.push_back(RenderState.currentRow);
        blocks.push_back(RenderState.blockSize);
        // After the loop this holds the state from just before the last step, so the inequality at
        // the end shows that this step drew random numbers.
        stateBefore = RandomState();
        RenderStep();
    }
    EXPECT_EQ(Count(blocks, 16), 30);
    EXPECT_EQ(Count(blocks, 8), 60);
    EXPECT_EQ(Count(blocks, 1), 480);
    EXPECT_EQ((int)blocks.size(), 570);
    EXPECT_EQ(rowsOfPass.front(), 0);
    EXPECT_EQ(rowsOfPass.back(), 472);
    EXPECT_EQ(finishedCalls, 1);
    // The next image was set up in the last step.
    EXPECT_EQ(RenderState.nextImageTime, 1000u + 30000u);
    EXPECT_EQ(RenderState.currentRow, 0);
    EXPECT_EQ(RenderState.blockSize, 16);
    EXPECT_NE(RandomState(), stateBefore);
}

TEST_F(PresentationTest, TheFinishedImageIsShownForItsDuration) {
    Start(24, 20, DISPLAY_MODE_8, 3);
    SaverSettings.Delay = 2;
    // The first image was set up with a delay of 30 seconds, so its duration is changed directly;
    // Delay gives the same 2000 ms to the image set up after it.
    RenderState.imageDuration = 2000;
    HeadlessSetClock(500);
    DrawImage();
    ASSERT_EQ(RenderState.nextImageTime, 2500u);
    std::vector<BYTE> shown(DisplayGet()->indices, DisplayGet()->indices + 24 * 20);
    for (DWORD now : {500u, 1000u, 2499u}) {
        HeadlessSetClock(now);
        for (int i = 0; i < 10; i++) RenderStep();
        EXPECT_EQ(RenderState.palette->imageInProgress, 0) << now;
        EXPECT_EQ(RenderState.currentRow, 0) << now;
        EXPECT_EQ(std::vector<BYTE>(DisplayGet()->indices, DisplayGet()->indices + 24 * 20), shown) << now;
    }
    HeadlessSetClock(2500); // reached: drawing starts
    RenderStep();
    EXPECT_EQ(RenderState.palette->imageInProgress, 1);
    EXPECT_EQ(RenderState.currentRow, 16);
}

TEST_F(PresentationTest, NoDelayStartsTheNextImageAtTheNextStep) {
    Start(16, 40, DISPLAY_MODE_8, 8);
    SaverSettings.Delay = 0;
    // A zero duration makes the next image due at the very clock value at which this one finished,
    // so the clock need not move.
    RenderState.imageDuration = 0;
    DrawImage();
    RenderStep();
    EXPECT_EQ(RenderState.palette->imageInProgress, 1);
    EXPECT_EQ(RenderState.currentRow, 16);
}

TEST_F(PresentationTest, SixteenColourDisplaysDrawTwoPixelBlocksLast) {
    Start(37, 23, DISPLAY_MODE_4, 4);
    ASSERT_EQ(RenderState.palette->noPaletteDevice, 1);
    std::vector<int> blocks = DrawImage();
    // A partial block at the bottom still takes a step: 23 rows give 2 steps of 16, 3 of 8 and 12
    // of 2.
    EXPECT_EQ(Count(blocks, 16), 2);
    EXPECT_EQ(Count(blocks, 8), 3);
    EXPECT_EQ(Count(blocks, 2), 12);
    EXPECT_EQ(Count(blocks, 1), 0);
    EXPECT_EQ((int)blocks.size(), 17);
    // The final pass fills 2 x 2 blocks with one colour each.
    const Display* d = DisplayGet();
    // Clearing the low bit gives the top left pixel of the block: (5, 7) is compared with (4, 6).
    for (int y = 0; y < 23; y++)
        for (int x = 0; x < 37; x++)
            ASSERT_EQ(d->indices[y * 37 + x], d->indices[(y & ~1) * 37 + (x & ~1)]) << x << "," << y;
}

// The whole screen after an image, against the plain rules, on odd and even
// widths, through every pass (the toggling kinds carry their flag through
// the coarse passes too).
TEST_F(PresentationTest, FinishedImagesHoldTheIndicesOfTheRules) {
    // For a toggling kind, the model's 2 + 3 coarse rows come before the last pass: 5 * 37 = 185
    // pixels leave the flag inverted, while 5 * 38 = 190 leave it as it was.
    for (INT width : {37, 38}) {
        Start(width, 21, DISPLAY_MODE_8, (WORD)(width * 7));
        SaverSettings.Delay = 0;
        for (int image = 0; image < 25; image++) {
            RenderState.imageDuration = 0;
            RenderModel model = RenderModel::FromState();
            std::vector<std::vector<int>> rows(21);
            // Rows are asked for in the order the passes draw them, since the flag and the shift
            // carry over from row to row. The last pass overwrites the coarse rows, so the values
            // that stay on the screen remain.
            for (int pass : {16, 8, 1})
                for (int y = 0; y < 21; y += pass) rows[y] = model.Row(y);
            int kind = RenderState.imageKind, warped = RenderState.warpEnabled;
            DrawImage();
            const Display* d = DisplayGet();
            for (int y = 0; y < 21; y++) {
                for (int x = 0; x < width; x++) {
                    int expected = PaletteSystemIndex(paletteHandle, (UINT)rows[y][x]);
                    ASSERT_EQ(d->indices[y * width + x], expected)
                        << "width " << width << " image " << image << " kind " << kind << " warped " << warped << " at "
                        << x << "," << y;
                }
            }
            // The next set-up has already run by now, so this also requires it to leave the flag
            // alone.
            EXPECT_EQ(RenderState.alternate, model.alternate);
        }
        RenderShutdown();
    }
}

TEST_F(PresentationTest, CoarsePassesLeaveTheRightmostColumnUntilTheLast) {
    Start(40, 32, DISPLAY_MODE_8, 12);
    const Display* d = DisplayGet();
    while (RenderState.blockSize != 1) RenderStep();
    for (int y = 0; y < 32; y++) {
        EXPECT_EQ(d->indices[y * 40 + 39], 0) << y;
        // Windows keeps the first 10 system palette entries for static colours, so an index of 10
        // or more comes from the saver's own palette.
        EXPECT_GE(d->indices[y * 40 + 38], 10) << y; // a realised palette entry
    }
    DrawImage();
    for (int y = 0; y < 32; y++) EXPECT_GE(d->indices[y * 40 + 39], 10) << y;
}

TEST_F(PresentationTest, ThePaletteTicksWhileTheImageIsShown) {
    Start(16, 16, DISPLAY_MODE_8, 5);
    SaverSettings.Rate = 100;
    // Set directly because the current image is already set up; Rate 100 gives the next one the
    // same interval, 101 - 100 = 1.
    RenderState.paletteInterval = 1;
    DrawImage();
    uint32_t before = RenderState.palette->nextStep;
    HeadlessSetClock(HeadlessClock() + 50);
    RenderStep();
    EXPECT_EQ(RenderState.palette->imageInProgress, 0);
    EXPECT_EQ(RenderState.palette->nextStep, HeadlessClock() + 1);
    EXPECT_NE(RenderState.palette->nextStep, before);
}

TEST_F(PresentationTest, ShutdownClearsAndANewStartAllocatesAgain) {
    Start(30, 20, DISPLAY_MODE_8, 6);
    // 20 rows take 2 + 3 + 20 = 25 steps, so 40 steps run past the end of the first image.
    for (int i = 0; i < 40; i++) RenderStep();
    EXPECT_EQ(RenderShutdown(), 1);
    EXPECT_EQ(RenderState.started, 0);
    EXPECT_EQ(RenderState.palette, nullptr);
    EXPECT_EQ(RenderState.rowBuffer, nullptr);
    EXPECT_EQ(WaveTable, nullptr);
    const Display* d = DisplayGet();
    for (int i = 0; i < 30 * 20; i++) ASSERT_EQ(d->indices[i], 0) << i;
    SaverDC = GetDC(0);
    ImageSetup();
    ASSERT_TRUE(RenderReady());
    RenderStep();
    int drawn = 0;
    for (int i = 0; i < 30 * 16; i++) drawn += d->indices[i] != 0;
    EXPECT_GT(drawn, 0);
}

} // namespace
