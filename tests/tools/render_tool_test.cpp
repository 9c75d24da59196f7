// moiray-render run as a process: the files it writes, its refusals, and
// that it leaves the profile it reads alone.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gif_lib.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/fonts.h"
#include "tools/render/render_tool.h"

namespace {

// The tool is built beside this test program.
std::string ToolPath() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "moiray-render";
    self[n] = 0;
    std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + "moiray-render";
}

std::string Slurp(const std::string& path) { return ReadWholeFile(path); }

void Spit(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

std::set<std::string> Listing(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.insert(e->d_name);
    closedir(d);
    return names;
}

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // RGB
};

// Decode a PNG with libpng into 8-bit RGB. False when it does not decode.
bool DecodePng(const std::string& path, Rgb* out) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out->width = (int)image.width;
    out->height = (int)image.height;
    out->pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, 0, out->pixels.data(), 0, 0)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// giflib's decoder, called directly (the test program links giflib).
struct GifDecoder {
    decltype(&DGifOpenFileName) open = DGifOpenFileName;
    decltype(&DGifSlurp) slurp = DGifSlurp;
    decltype(&DGifCloseFile) close = DGifCloseFile;
    decltype(&DGifSavedExtensionToGCB) control = DGifSavedExtensionToGCB;
};

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/moiray-tool-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(templ));
        dir = templ;
        tmp = dir + "/tmp";
        out = dir + "/out";
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    }
    void TearDown() override { nftw(dir.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS); }

    // Run the tool with TMPDIR inside the test's directory; its exit code,
    // or -1 when it did not exit normally. Standard error is kept in err.
    int Run(const std::vector<std::string>& args) {
        int status = Finish(Start(args));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Run split in two: the child started (childSetup, when set, runs in it
    // before the tool is executed, childStreams after its stdout and stderr
    // are set, which it may change), and its wait status once it has ended.
    pid_t Start(const std::vector<std::string>& args) {
        std::string errPath = dir + "/stderr.txt";
        pid_t pid = fork();
        if (pid == 0) {
            // every signal at its default, as from a terminal, whatever this
            // test was started with (a background job ignores SIGINT and
            // SIGQUIT, nohup SIGHUP), and none blocked
            for (int signal = 1; signal < NSIG; signal++)
                if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, 0);
            if (childSetup) childSetup();
            int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            if (childStreams) childStreams();
            setenv("TMPDIR", tmp.c_str(), 1);
            unsetenv("MOIRAY_WINDIR");
            std::string tool = ToolPath();
            std::vector<char*> argv;
            argv.push_back((char*)tool.c_str());
            for (const std::string& a : args) argv.push_back((char*)a.c_str());
            argv.push_back(0);
            execv(tool.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }
    int Finish(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        err = Slurp(dir + "/stderr.txt");
        return status;
    }

    std::string Out(const char* name) const { return out + "/" + name; }

    std::string dir, tmp, out, err;
    std::function<void()> childSetup, childStreams;
};

// In the child, before the tool starts: fd becomes a pipe whose reader has
// gone, so that the first write to it fails.
void BrokenPipeAs(int fd) {
    int ends[2];
    if (pipe(ends) != 0) _exit(126);
    close(ends[0]);
    dup2(ends[1], fd);
    close(ends[1]);
}

TEST_F(RenderTool, WritesTheThreeSnapshotFilesAtTheirSizes) {
    Spit(Out("old.png"), "an older file of that name");
    ASSERT_EQ(Run({"--size", "64x48", "--png", Out("old.png"), "--indices", Out("a.idx"), "--palette", Out("a.pal")}),
              0)
        << err;
    EXPECT_EQ(Slurp(Out("a.idx")).size(), 64u * 48u);
    EXPECT_EQ(Slurp(Out("a.pal")).size(), 235u * 3u);
    Rgb png;
    ASSERT_TRUE(DecodePng(Out("old.png"), &png));
    EXPECT_EQ(png.width, 64);
    EXPECT_EQ(png.height, 48);
    // Exactly the outputs: no temporary files left beside them, and the
    // temporary profile is gone.
    EXPECT_EQ(Listing(out), (std::set<std::string>{"old.png", "a.idx", "a.pal"}));
    EXPECT_TRUE(Listing(tmp).empty());
}

// After the first image every pixel shows one of the saver's 235 entries,
// and the PNG, the indices and the palette describe the same screen.
TEST_F(RenderTool, FirstImageIndicesAreSaverEntriesAndAgreeWithPngAndPalette) {
    ASSERT_EQ(Run({"--size", "160x120", "--seed", "7", "--until-image", "1", "--png", Out("s.png"), "--indices",
                   Out("s.idx"), "--palette", Out("s.pal")}),
              0)
        << err;
    std::string idx = Slurp(Out("s.idx"));
    std::string pal = Slurp(Out("s.pal"));
    ASSERT_EQ(idx.size(), 160u * 120u);
    ASSERT_EQ(pal.size(), 705u);
    Rgb png;
    ASSERT_TRUE(DecodePng(Out("s.png"), &png));
    ASSERT_EQ(png.pixels.size(), 160u * 120u * 3u);
    std::set<int> seen;
    for (size_t i = 0; i < idx.size(); i++) {
        int e = (uint8_t)idx[i];
        ASSERT_LE(e, 234) << "pixel " << i;
        seen.insert(e);
        ASSERT_EQ(png.pixels[i * 3], (uint8_t)pal[e * 3]) << "red of pixel " << i;
        ASSERT_EQ(png.pixels[i * 3 + 1], (uint8_t)pal[e * 3 + 1]) << "green of pixel " << i;
        ASSERT_EQ(png.pixels[i * 3 + 2], (uint8_t)pal[e * 3 + 2]) << "blue of pixel " << i;
    }
    EXPECT_GT(seen.size(), 1u) << "a moire image of one colour";
}

// At the start the screen has only been cleared: black, no saver entry.
TEST_F(RenderTool, SnapshotAtTheStartIsTheBlackClear) {
    ASSERT_EQ(Run({"--size", "40x30", "--at", "0", "--png", Out("z.png"), "--indices", Out("z.idx")}), 0) << err;
    std::string idx = Slurp(Out("z.idx"));
    ASSERT_EQ(idx.size(), 1200u);
    for (char c : idx) ASSERT_EQ((uint8_t)c, 255);
    Rgb png;
    ASSERT_TRUE(DecodePng(Out("z.png"), &png));
    for (uint8_t v : png.pixels) ASSERT_EQ(v, 0);
}

TEST_F(RenderTool, SeveralTimesGiveNumberedSnapshots) {
    // 480 rows take about a hundred timer ticks of five rows each: at 40 ms
    // the image is partly drawn, at 400 ms it is finished.
    ASSERT_EQ(Run({"--size", "64x480", "--at", "0,40,400", "--indices", Out("t%d.idx")}), 0) << err;
    EXPECT_EQ(Listing(out), (std::set<std::string>{"t1.idx", "t2.idx", "t3.idx"}));
    std::string first = Slurp(Out("t1.idx")), second = Slurp(Out("t2.idx")), third = Slurp(Out("t3.idx"));
    EXPECT_EQ(first, std::string(64 * 480, '\xff'));
    EXPECT_NE(second, first) << "nothing drawn in the first 40 ms";
    EXPECT_NE(third, second) << "the image did not grow between 40 and 400 ms";
}

TEST_F(RenderTool, SameSeedSameFilesOtherSeedOtherFiles) {
    auto run = [&](const char* seed, const char* tag) {
        std::string t(tag);
        return Run({"--size", "96x72", "--seed", seed, "--png", Out((t + ".png").c_str()), "--indices",
                    Out((t + ".idx").c_str()), "--palette", Out((t + ".pal").c_str())});
    };
    ASSERT_EQ(run("1234", "a"), 0) << err;
    ASSERT_EQ(run("1234", "b"), 0) << err;
    ASSERT_EQ(run("1235", "c"), 0) << err;
    for (const char* ext : {".png", ".idx", ".pal"}) {
        std::string a = Slurp(Out((std::string("a") + ext).c_str()));
        std::string b = Slurp(Out((std::string("b") + ext).c_str()));
        std::string c = Slurp(Out((std::string("c") + ext).c_str()));
        ASSERT_FALSE(a.empty()) << ext;
        EXPECT_EQ(a, b) << ext << " differs between two runs with the same seed";
        EXPECT_NE(a, c) << ext << " is the same for another seed";
    }
}

// The settings come from --profile-dir exactly as from --set, and the
// directory is left as it was: no file written, added or touched.
TEST_F(RenderTool, ProfileDirIsReadAndLeftUnchanged) {
    std::string profile = dir + "/profile";
    ASSERT_EQ(mkdir(profile.c_str(), 0755), 0);
    std::string ini = "; kept as it is\n[Screen Saver.Moiray]\nType=3\nWaves=4\nDelay=0\n[ScreenSaver]\n";
    Spit(profile + "/control.ini", ini);
    struct stat before, dirBefore;
    ASSERT_EQ(stat((profile + "/control.ini").c_str(), &before), 0);
    ASSERT_EQ(stat(profile.c_str(), &dirBefore), 0);
    ASSERT_EQ(Run({"--size", "80x60", "--seed", "99", "--profile-dir", profile, "--indices", Out("p.idx")}), 0) << err;
    ASSERT_EQ(Run({"--size", "80x60", "--seed", "99", "--set", "Type=3", "--set", "Waves=4", "--set", "Delay=0",
                   "--indices", Out("s.idx")}),
              0)
        << err;
    ASSERT_EQ(Run({"--size", "80x60", "--seed", "99", "--indices", Out("d.idx")}), 0) << err;
    EXPECT_EQ(Listing(profile), std::set<std::string>{"control.ini"});
    EXPECT_EQ(Slurp(profile + "/control.ini"), ini);
    struct stat after;
    ASSERT_EQ(stat((profile + "/control.ini").c_str(), &after), 0);
    // A rewrite, even an identical one, shows in the nanosecond time stamp.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Nor was a file made and removed there (a lock file, say).
    struct stat dirAfter;
    ASSERT_EQ(stat(profile.c_str(), &dirAfter), 0);
    EXPECT_EQ(dirAfter.st_mtim.tv_sec, dirBefore.st_mtim.tv_sec);
    EXPECT_EQ(dirAfter.st_mtim.tv_nsec, dirBefore.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
    std::string p = Slurp(Out("p.idx"));
    ASSERT_EQ(p.size(), 80u * 60u);
    EXPECT_EQ(p, Slurp(Out("s.idx")));
    EXPECT_NE(p, Slurp(Out("d.idx"))) << "the profile's settings were not used";
    EXPECT_TRUE(Listing(tmp).empty()) << "temporary profile left behind";
}

TEST_F(RenderTool, GifDecodesWithOneTimedFramePerCapture) {
    ASSERT_EQ(Run({"--size", "64x48", "--seed", "5", "--gif", Out("m.gif"), "--seconds", "2", "--fps", "15"}), 0)
        << err;
    EXPECT_NE(err.find("30/30"), std::string::npos) << "no progress shown: " << err;
    GifDecoder gif;
    int error = 0;
    GifFileType* file = gif.open(Out("m.gif").c_str(), &error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(gif.slurp(file), GIF_OK);
    EXPECT_EQ(file->SWidth, 64);
    EXPECT_EQ(file->SHeight, 48);
    ASSERT_EQ(file->ImageCount, 30);
    int total = 0;
    std::set<std::vector<uint8_t>> maps;
    for (int i = 0; i < file->ImageCount; i++) {
        const SavedImage& image = file->SavedImages[i];
        EXPECT_EQ(image.ImageDesc.Width, 64);
        EXPECT_EQ(image.ImageDesc.Height, 48);
        ASSERT_TRUE(image.ImageDesc.ColorMap) << "frame " << i << " has no colour table of its own";
        const ColorMapObject* map = image.ImageDesc.ColorMap;
        std::vector<uint8_t> colours;
        for (int c = 0; c < map->ColorCount; c++) {
            colours.push_back(map->Colors[c].Red);
            colours.push_back(map->Colors[c].Green);
            colours.push_back(map->Colors[c].Blue);
        }
        maps.insert(colours);
        GraphicsControlBlock control;
        ASSERT_EQ(gif.control(file, i, &control), GIF_OK) << "frame " << i;
        // 15 frames a second in hundredths: 7, 6, 7, 7, 6, 7, ...
        EXPECT_TRUE(control.DelayTime == 6 || control.DelayTime == 7) << control.DelayTime;
        total += control.DelayTime;
    }
    EXPECT_EQ(total, 200) << "the frames do not add up to two seconds";
    EXPECT_GT(maps.size(), 10u) << "the palette animation does not show";
    bool loops = false;
    const SavedImage& first = file->SavedImages[0];
    for (int e = 0; e + 1 < first.ExtensionBlockCount; e++) {
        const ExtensionBlock& b = first.ExtensionBlocks[e];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 && memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
            const ExtensionBlock& sub = first.ExtensionBlocks[e + 1];
            loops = sub.ByteCount == 3 && sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
        }
    }
    EXPECT_TRUE(loops) << "no NETSCAPE2.0 loop extension";
    gif.close(file, &error);
}

// The shortest GIFs: one frame (taken at the start, when it also ends the
// run), and two.
TEST_F(RenderTool, ShortGifsHoldOneFramePerCapture) {
    struct Case {
        const char* seconds;
        const char* fps;
        int frames;
        int delay; // of each frame, in hundredths
    } cases[] = {{"1", "1", 1, 100}, {"2", "1", 2, 100}, {"1", "2", 2, 50}};
    for (const Case& c : cases) {
        std::string path = Out((std::string("short") + c.seconds + "-" + c.fps + ".gif").c_str());
        ASSERT_EQ(Run({"--size", "40x32", "--gif", path, "--seconds", c.seconds, "--fps", c.fps}), 0)
            << c.seconds << " s at " << c.fps << " fps: " << err;
        GifDecoder gif;
        int error = 0;
        GifFileType* file = gif.open(path.c_str(), &error);
        ASSERT_TRUE(file) << path;
        ASSERT_EQ(gif.slurp(file), GIF_OK);
        EXPECT_EQ(file->ImageCount, c.frames) << path;
        for (int i = 0; i < file->ImageCount; i++) {
            GraphicsControlBlock control;
            ASSERT_EQ(gif.control(file, i, &control), GIF_OK);
            EXPECT_EQ(control.DelayTime, c.delay) << path << " frame " << i;
        }
        gif.close(file, &error);
    }
    EXPECT_TRUE(Listing(tmp).empty());
}

// The size the options' check reckons for a GIF is never below what the
// writer writes, for few colours and for many (a true-colour screen).
TEST_F(RenderTool, GifsStayWithinTheirReckonedSize) {
    struct Case {
        const char* depth;
        int width, height, frames;
    } cases[] = {{"8", 64, 48, 20}, {"24", 50, 40, 10}, {"4", 33, 31, 5}};
    for (const Case& c : cases) {
        std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        std::string path = Out((size + ".gif").c_str());
        ASSERT_EQ(Run({"--depth", c.depth, "--size", size, "--seed", "11", "--gif", path, "--seconds", "1", "--fps",
                       std::to_string(c.frames)}),
                  0)
            << err;
        size_t written = Slurp(path).size();
        ASSERT_GT(written, 0u);
        EXPECT_LE(written, ToolGifSizeBound(c.width, c.height, c.frames)) << size;
    }
}

// A wait for --at times that lasts more than two seconds of real time shows
// the virtual clock's progress on stderr, ending at 100% on a line of its
// own; a short run shows none.
TEST_F(RenderTool, LongVirtualRunsShowTheirProgress) {
    ASSERT_EQ(Run({"--size", "40x40", "--at", "1000", "--png", Out("short.png")}), 0) << err;
    EXPECT_EQ(err, "");
    // A long wait: 1,000 s of virtual time, and if that took less than two
    // seconds here (a build without sanitizers), as much as takes about
    // five.
    long long at = 1000000;
    struct timespec begun, ended;
    clock_gettime(CLOCK_MONOTONIC, &begun);
    ASSERT_EQ(Run({"--size", "40x40", "--at", std::to_string(at), "--png", Out("long.png")}), 0) << err;
    clock_gettime(CLOCK_MONOTONIC, &ended);
    long long took = (ended.tv_sec - begun.tv_sec) * 1000 + (ended.tv_nsec - begun.tv_nsec) / 1000000;
    if (err.empty()) {
        ASSERT_LT(took, 2500) << "a wait of over two seconds showed no progress";
        at = std::min(2147483647LL, at * 5000 / std::max(took, 1LL));
        ASSERT_EQ(Run({"--size", "40x40", "--at", std::to_string(at), "--png", Out("long.png")}), 0) << err;
    }
    EXPECT_NE(err.find("\rmoiray-render: clock ["), std::string::npos) << err;
    std::string end = "] 100% " + std::to_string(at / 1000) + "/" + std::to_string(at / 1000) + " s\n";
    ASSERT_GE(err.size(), end.size());
    EXPECT_EQ(err.substr(err.size() - end.size()), end);
}

// A write that fails once a progress bar is on the line starts its message
// on a new line, and the run leaves nothing behind.
TEST_F(RenderTool, AWriteErrorAfterTheProgressBarStartsOnANewLine) {
    childSetup = [] {
        signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails with EFBIG
        struct rlimit limit = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(Run({"--depth", "24", "--size", "200x150", "--gif", Out("full.gif"), "--seconds", "10", "--fps", "5"}), 1)
        << err;
    size_t bar = err.find("\rmoiray-render: GIF [");
    size_t message = err.find("moiray-render: cannot write");
    ASSERT_NE(bar, std::string::npos) << err;
    ASSERT_NE(message, std::string::npos) << err;
    EXPECT_LT(bar, message);
    EXPECT_EQ(err[message - 1], '\n') << err;
    EXPECT_EQ(err.find("frames"
                       "moiray-render"),
              std::string::npos)
        << err;
    EXPECT_TRUE(Listing(out).empty());
    EXPECT_TRUE(Listing(tmp).empty());
}

// A GIF frame shows what a snapshot at the same moment shows.
TEST_F(RenderTool, GifFrameMatchesThePngOfTheSameMoment) {
    // Frame 9 of 10 frames a second is taken 900 ms after the start.
    ASSERT_EQ(Run({"--size", "48x36", "--seed", "321", "--gif", Out("f.gif"), "--seconds", "1", "--fps", "10"}), 0)
        << err;
    ASSERT_EQ(Run({"--size", "48x36", "--seed", "321", "--at", "900", "--png", Out("f.png")}), 0) << err;
    Rgb png;
    ASSERT_TRUE(DecodePng(Out("f.png"), &png));
    GifDecoder gif;
    int error = 0;
    GifFileType* file = gif.open(Out("f.gif").c_str(), &error);
    ASSERT_TRUE(file);
    ASSERT_EQ(gif.slurp(file), GIF_OK);
    ASSERT_EQ(file->ImageCount, 10);
    const SavedImage& frame = file->SavedImages[9];
    const ColorMapObject* map = frame.ImageDesc.ColorMap;
    ASSERT_TRUE(map);
    for (int i = 0; i < 48 * 36; i++) {
        const GifColorType& c = map->Colors[frame.RasterBits[i]];
        ASSERT_EQ(c.Red, png.pixels[i * 3]) << "pixel " << i;
        ASSERT_EQ(c.Green, png.pixels[i * 3 + 1]) << "pixel " << i;
        ASSERT_EQ(c.Blue, png.pixels[i * 3 + 2]) << "pixel " << i;
    }
    gif.close(file, &error);
}

TEST_F(RenderTool, OtherDisplayModesGivePngAndGif) {
    for (const char* depth : {"4", "24"}) {
        std::string png = Out((std::string("d") + depth + ".png").c_str());
        std::string gifPath = Out((std::string("d") + depth + ".gif").c_str());
        ASSERT_EQ(Run({"--depth", depth, "--size", "50x40", "--at", "500", "--png", png}), 0) << depth << err;
        ASSERT_EQ(Run({"--depth", depth, "--size", "50x40", "--gif", gifPath, "--seconds", "1", "--fps", "2"}), 0)
            << depth << err;
        Rgb image;
        ASSERT_TRUE(DecodePng(png, &image)) << depth;
        EXPECT_EQ(image.width, 50);
        // The GIF's second frame (500 ms) shows the PNG's colours.
        GifDecoder gif;
        int error = 0;
        GifFileType* file = gif.open(gifPath.c_str(), &error);
        ASSERT_TRUE(file) << depth;
        ASSERT_EQ(gif.slurp(file), GIF_OK);
        ASSERT_EQ(file->ImageCount, 2);
        const SavedImage& frame = file->SavedImages[1];
        int exact = 0;
        for (int i = 0; i < 50 * 40; i++) {
            const GifColorType& c = frame.ImageDesc.ColorMap->Colors[frame.RasterBits[i]];
            exact +=
                c.Red == image.pixels[i * 3] && c.Green == image.pixels[i * 3 + 1] && c.Blue == image.pixels[i * 3 + 2];
        }
        EXPECT_EQ(exact, 50 * 40) << "depth " << depth;
        gif.close(file, &error);
    }
}

// On a screen of at most 30x30 the pointer at (0, 0) lies in the corner
// where the saver refuses to start: such sizes are refused before the run,
// an old file of the output's name is left alone. One pixel more in either
// direction and the pointer is out of the corner.
TEST_F(RenderTool, SizesWithThePointerInTheCornerAreRefused) {
    Spit(Out("keep.png"), "old contents");
    for (const char* size : {"1x1", "20x20", "30x30", "30x1", "1x30"}) {
        EXPECT_EQ(Run({"--size", size, "--png", Out("keep.png"), "--palette", Out("new.pal"), "--gif", Out("new.gif"),
                       "--seconds", "1", "--fps", "2"}),
                  2)
            << size << ": " << err;
        EXPECT_NE(err.find("30x30 corner"), std::string::npos) << size << ": " << err;
        EXPECT_EQ(Listing(out), std::set<std::string>{"keep.png"}) << size;
        EXPECT_EQ(Slurp(Out("keep.png")), "old contents") << size;
        EXPECT_TRUE(Listing(tmp).empty()) << size;
    }
    for (const char* size : {"31x20", "20x31", "31x1", "1x31"}) {
        EXPECT_EQ(Run({"--size", size, "--png", Out("keep.png")}), 0) << size << ": " << err;
        Rgb png;
        EXPECT_TRUE(DecodePng(Out("keep.png"), &png)) << size;
        EXPECT_EQ(std::to_string(png.width) + "x" + std::to_string(png.height), size);
    }
}

// An output name that is not a regular file or a new name is refused before
// the run, for every output, and left as it was: the finished file would be
// renamed over the name, replacing the link, the FIFO or the device.
TEST_F(RenderTool, OutputsThatAreNotRegularFilesAreRefusedAndLeftAlone) {
    std::string fifo = dir + "/fifo", target = dir + "/target", link = dir + "/link", dangling = dir + "/dangling",
                toNull = dir + "/to-null";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Spit(target, "the link's target");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink((dir + "/nowhere").c_str(), dangling.c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", toNull.c_str()), 0);
    // A character device: /dev/null, which a tool run by another user could
    // not replace in any case; run as root, one made here, so that a tool
    // that wrongly replaces it does no harm outside the test's directory.
    std::string device = "/dev/null";
    if (geteuid() == 0) {
        device = dir + "/null";
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    struct Case {
        std::string path;
        const char* kind;
        mode_t type; // what lstat must still find there
    } cases[] = {
        {fifo, "is a FIFO", S_IFIFO},
        {device, "is a character device", S_IFCHR},
        {link, "is a symbolic link", S_IFLNK},
        {dangling, "is a symbolic link", S_IFLNK},
        {toNull, "is a symbolic link", S_IFLNK},
    };
    for (const Case& c : cases)
        for (const char* option : {"--png", "--indices", "--palette", "--gif"}) {
            std::vector<std::string> args = {"--size", "40x40", option, c.path};
            if (std::string(option) == "--gif") args.insert(args.end(), {"--seconds", "1", "--fps", "1"});
            EXPECT_EQ(Run(args), 2) << option << " " << c.path << ": " << err;
            EXPECT_NE(err.find("\"" + c.path + "\" " + c.kind), std::string::npos) << option << ": " << err;
            struct stat st;
            ASSERT_EQ(lstat(c.path.c_str(), &st), 0) << c.path;
            EXPECT_EQ(st.st_mode & S_IFMT, c.type) << option << " " << c.path;
            EXPECT_TRUE(Listing(tmp).empty());
        }
    EXPECT_EQ(Slurp(target), "the link's target");
    std::set<std::string> names = {"fifo", "target", "link", "dangling", "to-null", "tmp", "out", "stderr.txt"};
    if (geteuid() == 0) names.insert("null");
    EXPECT_EQ(Listing(dir), names);
}

// The temporary file beside an output adds 13 characters to its name: a
// name that fits with them is written, a longer one (a legal name of 243 to
// 255 characters) is refused before the run.
TEST_F(RenderTool, NamesTooLongForTheTemporaryFileAreRefused) {
    long nameMax = pathconf(out.c_str(), _PC_NAME_MAX);
    ASSERT_GE(nameMax, 255);
    struct Case {
        size_t length;
        int code;
    } cases[] = {{(size_t)nameMax - 13, 0}, {(size_t)nameMax - 12, 2}, {(size_t)nameMax - 1, 2}, {(size_t)nameMax, 2}};
    for (const Case& c : cases)
        for (const char* option : {"--png", "--gif"}) {
            std::string name = std::string(c.length - 4, 'n') + ".out";
            std::vector<std::string> args = {"--size", "40x40", option, Out(name.c_str())};
            if (std::string(option) == "--gif") args.insert(args.end(), {"--seconds", "1", "--fps", "1"});
            EXPECT_EQ(Run(args), c.code) << option << " " << c.length << ": " << err;
            if (c.code == 2) {
                EXPECT_NE(err.find("too long"), std::string::npos) << err;
                EXPECT_TRUE(Listing(out).empty()) << c.length;
            } else {
                EXPECT_EQ(Listing(out), std::set<std::string>{name}) << c.length;
                unlink(Out(name.c_str()).c_str());
            }
            EXPECT_TRUE(Listing(tmp).empty());
        }
}

// SIGINT, SIGTERM or SIGHUP during a run, a GIF's or a long wait for a
// snapshot, end it with 128 + the signal after removing the temporary
// files and the temporary profile; an old file of an output's name is left
// as it was.
TEST_F(RenderTool, AStopSignalEndsTheRunAndRemovesWhatItMade) {
    Spit(Out("keep.png"), "old contents");
    struct Case {
        int signal;
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {SIGTERM, "SIGTERM", {"--size", "64x48", "--gif", Out("keep.png"), "--seconds", "3600", "--fps", "50"}},
        {SIGINT, "SIGINT", {"--size", "64x48", "--gif", Out("new.gif"), "--seconds", "3600", "--fps", "50"}},
        {SIGHUP,
         "SIGHUP",
         {"--size", "64x48", "--set", "Waves=9", "--gif", Out("new.gif"), "--seconds", "3600", "--fps", "50"}},
        {SIGTERM, "SIGTERM", {"--size", "64x48", "--at", "2000000000", "--png", Out("keep.png")}},
    };
    for (const Case& c : cases) {
        pid_t pid = Start(c.args);
        // Mid-run: once the temporary output is there (a GIF's is made at
        // the start, a snapshot's only at its time: then the temporary
        // profile), and a little later.
        bool gif = c.args[2] == "--gif" || c.args[4] == "--gif";
        for (int i = 0; i < 1000; i++) {
            bool made = gif ? Listing(out).size() > 1 : !Listing(tmp).empty();
            if (made) break;
            usleep(10000);
        }
        usleep(300000);
        ASSERT_EQ(kill(pid, c.signal), 0);
        int status = Finish(pid);
        ASSERT_TRUE(WIFEXITED(status)) << c.name << " ended the tool by the signal: " << err;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << c.name << ": " << err;
        EXPECT_NE(err.find(std::string("stopped by ") + c.name), std::string::npos) << err;
        EXPECT_EQ(Listing(out), std::set<std::string>{"keep.png"}) << c.name;
        EXPECT_EQ(Slurp(Out("keep.png")), "old contents");
        EXPECT_TRUE(Listing(tmp).empty()) << c.name;
    }
}

// Every other signal whose default action would end the tool: a stop ends
// the run as SIGTERM does (128 + the signal, one message), a fault (here
// sent, as a crash would raise it) removes the files at once and ends the
// tool by the signal. Either way nothing is left: no temporary output, no
// temporary profile (which holds the --set values), an old file untouched.
TEST_F(RenderTool, EverySignalThatWouldEndTheToolLeavesNothingBehind) {
    Spit(Out("keep.gif"), "old contents");
    struct Case {
        int signal;
        std::string name;
        bool fault;
    } cases[] = {
        {SIGQUIT, "SIGQUIT", false},
        {SIGUSR1, "SIGUSR1", false},
        {SIGUSR2, "SIGUSR2", false},
        {SIGALRM, "SIGALRM", false},
        {SIGVTALRM, "SIGVTALRM", false},
        {SIGPROF, "SIGPROF", false},
        {SIGXCPU, "SIGXCPU", false},
        {SIGIO, "SIGIO", false},
        {SIGPWR, "SIGPWR", false},
        {SIGSTKFLT, "SIGSTKFLT", false},
        {SIGRTMIN, "SIGRTMIN", false},
        {SIGRTMIN + 4, "SIGRTMIN+4", false},
        {SIGRTMAX, "SIGRTMIN+" + std::to_string(SIGRTMAX - SIGRTMIN), false},
        {SIGSEGV, "SIGSEGV", true},
        {SIGBUS, "SIGBUS", true},
        {SIGILL, "SIGILL", true},
        {SIGFPE, "SIGFPE", true},
        {SIGABRT, "SIGABRT", true},
        {SIGSYS, "SIGSYS", true},
        {SIGTRAP, "SIGTRAP", true},
    };
    std::string where = dir;
    childSetup = [where] {
        struct rlimit none = {0, 0}; // a fault's core, if any, in the test's folder
        setrlimit(RLIMIT_CORE, &none);
        if (chdir(where.c_str()) != 0) _exit(126);
    };
    for (const Case& c : cases) {
        pid_t pid = Start(
            {"--size", "64x48", "--set", "Waves=9", "--gif", Out("keep.gif"), "--seconds", "3600", "--fps", "50"});
        // mid-run: the temporary GIF and the temporary profile are there
        for (int i = 0; i < 1000 && (Listing(out).size() < 2 || Listing(tmp).empty()); i++) usleep(10000);
        ASSERT_EQ(Listing(out).size(), 2u) << c.name;
        ASSERT_EQ(Listing(tmp).size(), 1u) << c.name;
        usleep(100000);
        ASSERT_EQ(kill(pid, c.signal), 0);
        int status = Finish(pid);
        if (!c.fault) {
            ASSERT_TRUE(WIFEXITED(status)) << c.name << " ended the tool by the signal: " << err;
            EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << c.name << ": " << err;
            EXPECT_NE(err.find("stopped by " + c.name + ": nothing is written"), std::string::npos) << err;
        } else {
#if defined(__SANITIZE_ADDRESS__)
            // a sanitizer's own handler may report the fault and exit
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
#else
            ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ": " << err;
            EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
#endif
            EXPECT_NE(err.find("ended by " + c.name + ": the temporary files"), std::string::npos) << err;
        }
        EXPECT_EQ(Listing(out), std::set<std::string>{"keep.gif"}) << c.name;
        EXPECT_EQ(Slurp(Out("keep.gif")), "old contents") << c.name;
        EXPECT_TRUE(Listing(tmp).empty()) << c.name;
        unlink((dir + "/core").c_str());
    }
}

// A signal the tool was started with ignored stays ignored (nohup's SIGHUP):
// the run goes on, and the SIGTERM after it is the one that stops it.
TEST_F(RenderTool, AnIgnoredStopSignalStaysIgnored) {
    childSetup = [] { signal(SIGHUP, SIG_IGN); };
    pid_t pid = Start({"--size", "64x48", "--gif", Out("a.gif"), "--seconds", "3600", "--fps", "50"});
    for (int i = 0; i < 1000 && Listing(out).empty(); i++) usleep(10000);
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    usleep(300000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the tool ended on an ignored SIGHUP";
    kill(pid, SIGTERM);
    status = Finish(pid);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << err;
    EXPECT_NE(err.find("stopped by SIGTERM"), std::string::npos) << err;
    EXPECT_TRUE(Listing(out).empty());
}

// A file-size limit (ulimit -f) is a write error: a message naming the file,
// exit 1 and nothing left, for each kind of output; SIGXFSZ does not end the
// tool.
TEST_F(RenderTool, AFileSizeLimitIsAWriteErrorWithNothingLeft) {
    childSetup = [] {
        struct rlimit limit = {16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    Spit(Out("keep.out"), "old contents");
    const std::vector<std::string> runs[] = {
        {"--depth", "24", "--size", "200x150", "--gif", Out("keep.out"), "--seconds", "10", "--fps", "5"},
        {"--depth", "24", "--size", "400x300", "--png", Out("keep.out")},
        {"--size", "400x300", "--indices", Out("keep.out")},
        {"--size", "400x300", "--png", Out("small%d.png"), "--indices", Out("keep.out"), "--at", "0"},
    };
    for (const auto& args : runs) {
        int status = Finish(Start(args));
        ASSERT_TRUE(WIFEXITED(status)) << args[4] << " ended the tool by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 1) << args[4] << ": " << err;
        EXPECT_NE(err.find("moiray-render: cannot write"), std::string::npos) << err;
        EXPECT_NE(err.find("keep.out"), std::string::npos) << err;
        EXPECT_EQ(Listing(out), std::set<std::string>{"keep.out"}) << args[4];
        EXPECT_EQ(Slurp(Out("keep.out")), "old contents");
        EXPECT_TRUE(Listing(tmp).empty());
    }
}

// Under every umask, those that take the owner's own rights (0277, 0700)
// included, the run makes its temporary profile with the --set values, reads
// them, writes every kind of output and removes the profile; each output
// gets the mode the umask asks for (0666 less it), as a file the shell made.
// Run by root, the tool runs as nobody, whose rights the modes do bind.
TEST_F(RenderTool, EveryUmaskGivesTheOutputsInItsModeAndRemovesTheProfile) {
    const uid_t nobody = 65534;
    if (geteuid() == 0) {
        for (const std::string& d : {dir, tmp, out}) ASSERT_EQ(chown(d.c_str(), nobody, nobody), 0) << d;
    }
    const mode_t umasks[] = {022, 077, 0277, 0700, 0777};
    std::string firstIndices;
    std::set<std::string> names;
    for (mode_t mask : umasks) {
        char tag[16];
        snprintf(tag, sizeof tag, "m%04o", (unsigned)mask);
        const std::string t = tag;
        childStreams = [mask] {
            if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(126);
            umask(mask);
        };
        ASSERT_EQ(Run({"--size", "64x48", "--seed", "3", "--set", "Waves=3", "--set", "Type=5", "--png",
                       Out((t + ".png").c_str()), "--indices", Out((t + ".idx").c_str()), "--palette",
                       Out((t + ".pal").c_str())}),
                  0)
            << tag << ": " << err;
        ASSERT_EQ(Run({"--size", "64x48", "--seed", "3", "--set", "Waves=3", "--gif", Out((t + ".gif").c_str()),
                       "--seconds", "1", "--fps", "2"}),
                  0)
            << tag << ": " << err;
        EXPECT_TRUE(Listing(tmp).empty()) << tag << ": the temporary profile was left behind";
        for (const char* ext : {".png", ".idx", ".pal", ".gif"}) {
            std::string path = Out((t + ext).c_str());
            names.insert(t + ext);
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << path;
            // (the test's own user may have no right to read it either)
            ASSERT_EQ(chmod(path.c_str(), 0600), 0) << path;
        }
        Rgb png;
        EXPECT_TRUE(DecodePng(Out((t + ".png").c_str()), &png)) << tag;
        EXPECT_EQ(Slurp(Out((t + ".pal").c_str())).size(), 705u) << tag;
        GifDecoder gif;
        int error = 0;
        GifFileType* file = gif.open(Out((t + ".gif").c_str()).c_str(), &error);
        ASSERT_TRUE(file) << tag << ": " << error;
        EXPECT_EQ(gif.slurp(file), GIF_OK) << tag;
        EXPECT_EQ(file->ImageCount, 2) << tag;
        gif.close(file, &error);
        // The same picture under every umask: the --set values were read.
        std::string indices = Slurp(Out((t + ".idx").c_str()));
        ASSERT_EQ(indices.size(), 64u * 48u) << tag;
        if (firstIndices.empty()) firstIndices = indices;
        EXPECT_EQ(indices, firstIndices) << tag << ": another picture than under the first umask";
    }
    // Nothing else beside the outputs (no temporary file left).
    EXPECT_EQ(Listing(out), names);
    childStreams = nullptr;
    ASSERT_EQ(Run({"--size", "64x48", "--seed", "3", "--indices", Out("defaults.idx")}), 0) << err;
    EXPECT_NE(Slurp(Out("defaults.idx")), firstIndices) << "the --set values make no difference";
}

// A pipe whose reader has gone (the tool's stderr into `head`) is a write
// error: exit 1 and nothing left, where SIGPIPE would have ended the tool
// with its temporary GIF in place; --help into such a pipe says so on stderr
// and ends with 1.
TEST_F(RenderTool, ABrokenPipeIsAWriteErrorWithNothingLeft) {
    childStreams = [] { BrokenPipeAs(2); };
    int status = Finish(Start({"--size", "64x48", "--gif", Out("a.gif"), "--seconds", "4", "--fps", "10"}));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(Listing(out).empty());
    EXPECT_TRUE(Listing(tmp).empty());
    childStreams = [] { BrokenPipeAs(1); };
    for (const char* option : {"--help", "--version"}) {
        status = Finish(Start({option}));
        ASSERT_TRUE(WIFEXITED(status)) << option << " ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << option;
        EXPECT_NE(err.find("moiray-render: cannot write to standard output: Broken pipe"), std::string::npos)
            << option << ": " << err;
    }
}

// An output that is the profile --profile-dir reads is refused before the
// run (the profile is read and left unchanged): by its own name, another
// spelling of it, a name for the same file, and the file a link there leads
// to; a control.ini still to come is the profile too.
TEST_F(RenderTool, AnOutputThatIsTheProfileReadIsRefused) {
    std::string profile = dir + "/profile", other = dir + "/other", linked = dir + "/linked";
    ASSERT_EQ(mkdir(profile.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(linked.c_str(), 0700), 0);
    const std::string text = "[Screen Saver.Moiray]\nWaves=9\n";
    Spit(profile + "/control.ini", text);
    ASSERT_EQ(link((profile + "/control.ini").c_str(), (other + "/same.ini").c_str()), 0);
    Spit(other + "/real.ini", text);
    ASSERT_EQ(symlink((other + "/real.ini").c_str(), (linked + "/control.ini").c_str()), 0);
    std::string empty = dir + "/empty";
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    struct Case {
        std::string profileDir;
        std::vector<std::string> outputs;
    } cases[] = {
        {profile, {"--png", profile + "/control.ini"}},
        {profile, {"--indices", profile + "/../profile/./control.ini"}},
        {profile, {"--palette", other + "/same.ini"}},
        {profile, {"--gif", profile + "/control.ini", "--seconds", "1", "--fps", "1"}},
        {profile, {"--png", Out("a.png"), "--palette", profile + "/control.ini"}},
        {linked, {"--png", other + "/real.ini"}},
        {empty, {"--png", empty + "/control.ini"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--size", "40x40", "--profile-dir", c.profileDir};
        args.insert(args.end(), c.outputs.begin(), c.outputs.end());
        EXPECT_EQ(Run(args), 2) << c.outputs[1] << ": " << err;
        EXPECT_NE(err.find("is the profile the run reads"), std::string::npos) << err;
        EXPECT_EQ(Slurp(profile + "/control.ini"), text);
        EXPECT_EQ(Slurp(other + "/real.ini"), text);
        EXPECT_EQ(Listing(profile), std::set<std::string>{"control.ini"});
        EXPECT_TRUE(Listing(empty).empty());
        EXPECT_TRUE(Listing(out).empty());
    }
    // other outputs in the profile's folder are written
    ASSERT_EQ(Run({"--size", "40x40", "--profile-dir", profile, "--png", profile + "/shot.png"}), 0) << err;
    EXPECT_EQ(Listing(profile), (std::set<std::string>{"control.ini", "shot.png"}));
    EXPECT_EQ(Slurp(profile + "/control.ini"), text);
}

// Memory that cannot be had (an address space of 100 MB for an 8192x8192
// screen) ends the run with exit 1 and a message, after removing the
// temporary files and the temporary profile.
TEST_F(RenderTool, RunningOutOfMemoryIsExitOneWithNothingLeft) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#else
    childSetup = [] {
        struct rlimit limit = {100u << 20, 100u << 20};
        setrlimit(RLIMIT_AS, &limit);
    };
    Spit(Out("keep.png"), "old contents");
    EXPECT_EQ(Run({"--size", "8192x8192", "--set", "Waves=3", "--png", Out("keep.png"), "--indices", Out("big.idx")}),
              1)
        << err;
    EXPECT_NE(err.find("moiray-render: out of memory"), std::string::npos) << err;
    EXPECT_EQ(Listing(out), std::set<std::string>{"keep.png"});
    EXPECT_EQ(Slurp(Out("keep.png")), "old contents");
    EXPECT_TRUE(Listing(tmp).empty());
#endif
}

struct Refusal {
    std::vector<std::string> args;
    const char* mentions; // a word the message must hold
};

TEST_F(RenderTool, RefusalsExitWithTwoAndWriteNothing) {
    std::string notDir = dir + "/plain-file";
    Spit(notDir, "x");
    // profile folders whose control.ini is a FIFO (which would block a plain
    // open) and a directory
    std::string fifoDir = dir + "/fifo-profile", dirDir = dir + "/dir-profile";
    mkdir(fifoDir.c_str(), 0700);
    mkdir(dirDir.c_str(), 0700);
    ASSERT_EQ(mkfifo((fifoDir + "/control.ini").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dirDir + "/control.ini").c_str(), 0700), 0);
    std::string png = Out("r.png");
    const Refusal cases[] = {
        {{"--size", "0x10", "--png", png}, "--size"},
        {{"--size", "10x0", "--png", png}, "--size"},
        {{"--size", "8193x10", "--png", png}, "--size"},
        {{"--size", "10x8193", "--png", png}, "--size"},
        {{"--size", "640", "--png", png}, "--size"},
        {{"--size", "-5x10", "--png", png}, "--size"},
        {{"--size", "--png", png}, "--size"},
        {{"--depth", "16", "--png", png}, "--depth"},
        {{"--seed", "65536", "--png", png}, "--seed"},
        {{"--seed", "-1", "--png", png}, "--seed"},
        {{"--seed", "12a", "--png", png}, "--seed"},
        {{"--set", "Speed=3", "--png", png}, "Speed"},
        {{"--set", "PWProtected=1", "--png", png}, "PWProtected"},
        {{"--set", "Waves=31", "--png", png}, "Waves"},
        {{"--set", "Waves=1", "--png", png}, "Waves"},
        {{"--set", "Rate=0", "--png", png}, "Rate"},
        {{"--set", "Type=22", "--png", png}, "Type"},
        {{"--set", "Delay=1001", "--png", png}, "Delay"},
        {{"--set", "Tweak=0", "--png", png}, "Tweak"},
        {{"--set", "Effect=5", "--png", png}, "Effect"},
        {{"--set", "Shifted=2", "--png", png}, "Shifted"},
        {{"--set", "Waves=", "--png", png}, "Waves"},
        {{"--set", "Waves", "--png", png}, "Key=Value"},
        {{"--profile-dir", dir + "/missing", "--png", png}, "--profile-dir"},
        {{"--profile-dir", notDir, "--png", png}, "not a directory"},
        {{"--profile-dir", fifoDir, "--png", png}, "not a regular file"},
        {{"--profile-dir", dirDir, "--png", png}, "not a regular file"},
        {{"--depth", "24", "--indices", Out("r.idx")}, "--indices"},
        {{"--depth", "4", "--indices", Out("r.idx")}, "--indices"},
        {{"--png", dir + "/no/such/dir/r.png"}, "r.png"},
        {{"--png", out}, "directory"},
        {{"--at", "10,20", "--png", png}, "%d"},
        {{"--at", "10,x", "--png", png}, "--at"},
        {{"--at", "10", "--until-image", "2", "--png", png}, "--until-image"},
        {{"--until-image", "0", "--png", png}, "--until-image"},
        {{"--gif", Out("r.gif")}, "--seconds"},
        {{"--gif", Out("r.gif"), "--seconds", "1", "--fps", "0"}, "--fps"},
        {{"--gif", Out("r.gif"), "--seconds", "0", "--fps", "10"}, "--seconds"},
        {{"--gif", Out("r.gif"), "--seconds", "3600", "--fps", "50"}, "give --force"},
        {{"--seconds", "1", "--fps", "10", "--png", png}, "--gif"},
        {{"--png", png, "--indices", png}, "two outputs"},
        {{"--frobnicate", "--png", png}, "--frobnicate"},
        {{"stray", "--png", png}, "stray"},
        {{}, "nothing to write"},
    };
    for (const Refusal& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(Run(c.args), 2) << line;
        EXPECT_EQ(err.rfind("moiray-render: ", 0), 0u) << line << "-> " << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << line << "-> " << err;
        EXPECT_TRUE(Listing(out).empty()) << line;
        EXPECT_TRUE(Listing(tmp).empty()) << line;
    }
}

// Every dialog --dialog names is either shown, over the black first frame of
// the saver, or refused with exit 2 until it is built; other names and
// other outputs are refused.
TEST_F(RenderTool, DialogsAreShownOverTheBlackFrameOrRefusedUntilBuilt) {
    for (const char* name : {"setup", "unlock", "notice", "change-password"}) {
        std::string png = Out((std::string(name) + ".png").c_str());
        int code = Run({"--size", "640x480", "--dialog", name, "--png", png});
        if (code == 2) {
            EXPECT_NE(err.find(std::string("the ") + name + " dialog is not built yet"), std::string::npos) << err;
            EXPECT_TRUE(Listing(out).empty()) << name;
            continue;
        }
        ASSERT_EQ(code, 0) << name << ": " << err;
        Rgb picture;
        ASSERT_TRUE(DecodePng(png, &picture)) << name;
        EXPECT_EQ(picture.width, 640);
        // black where the dialog is not (the corners), not black where it is
        size_t lit = 0;
        for (size_t i = 0; i < picture.pixels.size(); i += 3)
            lit += picture.pixels[i] | picture.pixels[i + 1] | picture.pixels[i + 2] ? 1 : 0;
        EXPECT_GT(lit, 1000u) << name;
        EXPECT_EQ(picture.pixels[0] | picture.pixels[1] | picture.pixels[2], 0) << name;
        unlink(png.c_str());
    }
    std::string png = Out("d.png");
    const std::vector<std::string> refused[] = {
        {"--dialog", "frobnicate", "--png", png},
        {"--dialog", "setup"},
        {"--dialog", "setup", "--png", png, "--at", "10,20"},
        {"--dialog", "setup", "--png", png, "--until-image", "1"},
        {"--dialog", "setup", "--png", png, "--gif", Out("d.gif"), "--seconds", "1", "--fps", "1"},
    };
    for (const auto& args : refused) {
        EXPECT_EQ(Run(args), 2) << args[1];
        EXPECT_EQ(err.rfind("moiray-render: ", 0), 0u) << err;
        EXPECT_TRUE(Listing(out).empty());
    }
}

// The dialog's picture is the run's one snapshot: a "%d" in its name is 1,
// as in every other name of a single snapshot.
TEST_F(RenderTool, ADialogPictureNumbersItsNameAsASnapshotDoes) {
    for (const char* at : {"", "500"}) {
        std::vector<std::string> args = {"--size", "160x120", "--dialog", "setup", "--png", Out("shot%d.png")};
        if (at[0]) args.insert(args.end(), {"--at", at});
        ASSERT_EQ(Run(args), 0) << err;
        EXPECT_EQ(Listing(out), std::set<std::string>{"shot1.png"}) << at;
        unlink(Out("shot1.png").c_str());
    }
}

// With one --at the dialog opens at that time over what the saver shows
// then: the image around it, the same image as a snapshot at that time.
TEST_F(RenderTool, ADialogWithAnAtTimeOpensOverTheRunningImage) {
    std::string png = Out("unlock.png"), plain = Out("plain.png");
    ASSERT_EQ(Run({"--size", "320x240", "--seed", "3", "--dialog", "unlock", "--at", "1500", "--png", png}), 0) << err;
    ASSERT_EQ(Run({"--size", "320x240", "--seed", "3", "--at", "1500", "--png", plain}), 0) << err;
    Rgb withDialog, without;
    ASSERT_TRUE(DecodePng(png, &withDialog));
    ASSERT_TRUE(DecodePng(plain, &without));
    ASSERT_EQ(withDialog.pixels.size(), without.pixels.size());
    // the corners show the image, as the snapshot does; the middle the prompt
    size_t corner = 0, middle = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            size_t i = ((size_t)y * 320 + (size_t)x) * 3;
            int same = withDialog.pixels[i] == without.pixels[i] && withDialog.pixels[i + 1] == without.pixels[i + 1] &&
                       withDialog.pixels[i + 2] == without.pixels[i + 2];
            if ((x < 20 || x >= 300) && (y < 20 || y >= 220)) corner += same;
            if (x >= 150 && x < 170 && y >= 110 && y < 130) middle += !same;
        }
    EXPECT_EQ(corner, 4u * 20 * 20);
    EXPECT_GT(middle, 200u);
    size_t lit = 0;
    for (size_t i = 0; i < withDialog.pixels.size(); i += 3)
        lit += withDialog.pixels[i] | withDialog.pixels[i + 1] ? 1 : 0;
    EXPECT_GT(lit, withDialog.pixels.size() / 6) << "the image is not there";
}

// The dialogs look the same whatever other fonts are installed: the setup
// dialog is the README's picture, and with URW's Nimbus Sans and a DejaVu
// copy installed beside the tests' faces, and aliases that send Helvetica,
// "MS Sans Serif" and the sans face to them, every dialog is the same
// picture, pixel for pixel.
TEST_F(RenderTool, EveryDialogIsTheSamePictureWhateverElseIsInstalled) {
    ASSERT_EQ(Run({"--size", "514x307", "--dialog", "setup", "--png", Out("setup.png")}), 0) << err;
    Rgb docs, drawn;
    ASSERT_TRUE(DecodePng(std::string(MOIRAY_SOURCE_DIR) + "/docs/setup.png", &docs));
    ASSERT_TRUE(DecodePng(Out("setup.png"), &drawn));
    EXPECT_TRUE(drawn.pixels == docs.pixels) << "the setup dialog is not docs/setup.png";

    std::string competing = dir + "/fonts";
    ASSERT_TRUE(WriteCompetingFontconfig(competing, CompetingFaces(), CompetingFontRules()))
        << "URW's faces are missing: bash scripts/deps.sh test";
    for (const char* name : {"setup", "unlock", "notice", "change-password"}) {
        std::string plain = Out((std::string(name) + ".png").c_str());
        std::string beside = Out((std::string(name) + "-urw.png").c_str());
        childSetup = nullptr;
        ASSERT_EQ(Run({"--size", "640x480", "--dialog", name, "--png", plain}), 0) << name << ": " << err;
        childSetup = [&] { setenv("FONTCONFIG_FILE", (competing + "/fonts.conf").c_str(), 1); };
        ASSERT_EQ(Run({"--size", "640x480", "--dialog", name, "--png", beside}), 0) << name << ": " << err;
        Rgb a, b;
        ASSERT_TRUE(DecodePng(plain, &a));
        ASSERT_TRUE(DecodePng(beside, &b));
        size_t differing = 0;
        for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); i++) differing += a.pixels[i] != b.pixels[i];
        EXPECT_EQ(a.pixels.size(), b.pixels.size()) << name;
        EXPECT_EQ(differing, 0u) << name;
    }
}

} // namespace
