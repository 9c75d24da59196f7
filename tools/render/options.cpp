// The command line of moiray-render: parsing, and every check that can be
// made before the saver runs, so that a refused command writes nothing.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_set>

#include "render_tool.h"

// The options, each named once: getopt_long reads the array made of this
// table (and accepts any unique beginning of a name for it), and the
// messages about whichever option is at hand (a missing value, an empty file
// name, an ambiguous beginning) take its name from here. The codes lie above
// every character, so they differ from getopt_long's own results and from
// the optopt of a short option.
enum ToolOptionCode {
    OptHelp = 256,
    OptNoFpu,
    OptSize,
    OptDepth,
    OptSeed,
    OptSet,
    OptProfileDir,
    OptAt,
    OptUntilImage,
    OptPng,
    OptIndices,
    OptPalette,
    OptGif,
    OptSeconds,
    OptFps,
    OptDialog,
    OptForce,
    OptVersion
};

// What an option is to the run: a part of it, or the end of the tool before
// anything is run or written (the option's text is printed instead).
enum OptionRole { OptionOfTheRun, OptionEndsTheRun };

struct OptionRow {
    const char* name;
    int hasArg; // getopt_long's no_argument or required_argument
    int code;
    OptionRole role;
};

static const OptionRow OptionRows[] = {
    {"help", no_argument, OptHelp, OptionEndsTheRun},
    {"no-fpu", no_argument, OptNoFpu, OptionOfTheRun},
    {"size", required_argument, OptSize, OptionOfTheRun},
    {"depth", required_argument, OptDepth, OptionOfTheRun},
    {"seed", required_argument, OptSeed, OptionOfTheRun},
    {"set", required_argument, OptSet, OptionOfTheRun},
    {"profile-dir", required_argument, OptProfileDir, OptionOfTheRun},
    {"at", required_argument, OptAt, OptionOfTheRun},
    {"until-image", required_argument, OptUntilImage, OptionOfTheRun},
    {"png", required_argument, OptPng, OptionOfTheRun},
    {"indices", required_argument, OptIndices, OptionOfTheRun},
    {"palette", required_argument, OptPalette, OptionOfTheRun},
    {"gif", required_argument, OptGif, OptionOfTheRun},
    {"seconds", required_argument, OptSeconds, OptionOfTheRun},
    {"fps", required_argument, OptFps, OptionOfTheRun},
    {"dialog", required_argument, OptDialog, OptionOfTheRun},
    {"force", no_argument, OptForce, OptionOfTheRun},
    {"version", no_argument, OptVersion, OptionEndsTheRun},
};

enum { OptionCount = sizeof OptionRows / sizeof OptionRows[0] };

// getopt_long's array of the rows, ended by a row of zeros; made at the
// first parse.
static struct option OptionTable[OptionCount + 1];

static const struct option* GetoptTable() {
    if (!OptionTable[0].name)
        for (int i = 0; i < OptionCount; i++)
            OptionTable[i] = {OptionRows[i].name, OptionRows[i].hasArg, 0, OptionRows[i].code};
    return OptionTable;
}

// The row of the option with code, 0 for none.
static const OptionRow* FindRow(int code) {
    for (const OptionRow& row : OptionRows)
        if (row.code == code) return &row;
    return 0;
}

// "--name" of the option with code, as messages show it.
static std::string OptionName(int code) {
    const OptionRow* row = FindRow(code);
    return row ? std::string("--") + row->name : "--?";
}

// The settings --set takes: those a preset line keeps, every one but
// PWProtected.
static int IsSetSetting(const SettingInfo& s) { return s.presetSlot != -1; }

// "Waves, Rate, ... and Shifted": the --set settings in the table's order.
static std::string SetSettingNames() {
    std::vector<const char*> keys;
    for (const SettingInfo& s : SettingTable)
        if (IsSetSetting(s)) keys.push_back(s.key);
    std::string out;
    for (size_t i = 0; i < keys.size(); i++) {
        if (i > 0) out += i + 1 == keys.size() ? " and " : ", ";
        out += keys[i];
    }
    return out;
}

ToolOptionsRecord ToolOptions;

// The usage text fits an 80-column terminal, and its descriptions start in
// this column.
enum { UsageWidth = 79, UsageColumn = 20 };

// "  --set Key=Value   Waves 2-30, Rate 1-100, ...": the --set settings with
// their ranges from the table, in its order, wrapped to the usage's width.
static std::string SetUsageLines() {
    std::string out = "  --set Key=Value";
    out.append(UsageColumn - out.size(), ' ');
    size_t lineStart = 0, column = UsageColumn, count = 0, total = 0;
    for (const SettingInfo& s : SettingTable) total += IsSetSetting(s);
    for (const SettingInfo& s : SettingTable) {
        if (!IsSetSetting(s)) continue;
        char item[64];
        snprintf(item, sizeof item, "%s %d-%d%s", s.key, (int)s.low, (int)s.high, ++count < total ? "," : "");
        size_t length = strlen(item);
        if (column > UsageColumn && column + 1 + length > UsageWidth) {
            out += "\n";
            lineStart = out.size();
            out.append(UsageColumn, ' ');
        } else if (column > UsageColumn) {
            out += ' ';
        }
        out += item;
        column = out.size() - lineStart;
    }
    return out + "\n";
}

void ToolPrintUsage() {
    fputs("usage: moiray-render [--size WxH] [--depth 8|4|24] [--seed N] [--no-fpu]\n"
          "                     [--set Key=Value ...] [--profile-dir DIR]\n"
          "                     [--at MS[,MS...] | --until-image K]\n"
          "                     [--png FILE] [--indices FILE] [--palette FILE]\n"
          "                     [--gif FILE --seconds S --fps F [--force]]\n"
          "                     [--dialog NAME [--at MS] --png FILE]\n"
          "\n"
          "Runs the saver on a virtual screen and writes what it shows.\n"
          "  --size WxH        screen size up to 8192x8192 (default 640x480), at least 31\n"
          "                    wide or high: the pointer at (0, 0) must lie outside the\n"
          "                    bottom-right 30x30 corner, where the saver does not start\n"
          "  --depth D         display mode: 8 (256 colours, default), 4 or 24\n"
          "  --seed N          0 to 65535: the clock starts there, and so the saver's\n"
          "                    random sequence (default 0)\n"
          "  --no-fpu          report no floating-point coprocessor (no warped images)\n"
          "  --help            this text\n"
          "  --version         the version\n",
          stdout);
    fputs(SetUsageLines().c_str(), stdout);
    fputs("  --profile-dir DIR read the settings from DIR/control.ini (left unchanged)\n"
          "  --at MS,...       snapshots MS milliseconds after the start; with several,\n"
          "                    file names hold %d for the snapshot's number (from 1,\n"
          "                    in the order the times are given)\n"
          "  --until-image K   one snapshot when the K-th image is finished (default 1)\n"
          "  --png FILE        the screen as an RGB PNG\n"
          "  --indices FILE    width x height bytes: the saver's palette index of each\n"
          "                    pixel (0-234), 255 where none shows (depth 8 only)\n"
          "  --palette FILE    the 235 colours of the saver's palette, 705 bytes RGB\n"
          "  --gif FILE        an animated GIF of S seconds at F frames per second\n"
          "                    (F at most 50; GIF times are in hundredths)\n"
          "  --force           write a GIF that could be larger than 2 GiB (refused\n"
          "                    without: its size is reckoned at 12 bits a pixel)\n",
          stdout);
    printf("  --dialog NAME     the screen with one of the saver's dialogs as it opens,\n"
           "                    as --png FILE: over the black first frame, or with one\n"
           "                    --at MS over what the saver shows MS milliseconds after\n"
           "                    the start; NAME is one of\n"
           "                    %s\n",
           ToolDialogNames().c_str());
    fputs("Exit codes: 0 done, 1 the run failed (out of memory, or a write that failed:\n"
          "SIGPIPE and SIGXFSZ too), 2 the command line was refused, 128+N stopped by\n"
          "signal N (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, ...); whatever\n"
          "the end, the temporary files and the temporary profile are removed.\n",
          stdout);
}

// A plain unsigned decimal number, no sign or blanks, at most `high`.
static int ParseNumber(const char* text, unsigned long long high, unsigned long long* value) {
    if (!*text) return 0;
    unsigned long long n = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        n = n * 10 + (unsigned)(*p - '0');
        if (n > high) return 0;
    }
    *value = n;
    return 1;
}

static int ParseSize(const char* text) {
    const char* x = strchr(text, 'x');
    if (!x) x = strchr(text, 'X');
    if (!x) {
        ToolError("--size: expected WIDTHxHEIGHT (for example 640x480), not \"%s\"", text);
        return 0;
    }
    std::string w(text, (size_t)(x - text));
    unsigned long long width = 0, height = 0;
    if (!ParseNumber(w.c_str(), 1000000, &width) || !ParseNumber(x + 1, 1000000, &height)) {
        ToolError("--size: expected WIDTHxHEIGHT (for example 640x480), not \"%s\"", text);
        return 0;
    }
    if (width < 1 || height < 1 || width > ToolMaxEdge || height > ToolMaxEdge) {
        ToolError("--size: %s is outside 1x1 to %dx%d", text, ToolMaxEdge, ToolMaxEdge);
        return 0;
    }
    // The pointer starts at (0, 0); the saver refuses to start while it lies
    // in the bottom-right 30x30 corner, which on such a screen covers it.
    if (width <= 30 && height <= 30) {
        ToolError("--size: the saver cannot start at %s: the pointer at (0, 0) lies in the bottom-right 30x30 "
                  "corner, where the saver refuses to start (give a width or a height of at least 31)",
                  text);
        return 0;
    }
    ToolOptions.width = (int)width;
    ToolOptions.height = (int)height;
    return 1;
}

static int ParseSet(const char* text) {
    const char* eq = strchr(text, '=');
    if (!eq || eq == text) {
        ToolError("--set: expected Key=Value, not \"%s\"", text);
        return 0;
    }
    std::string key(text, (size_t)(eq - text));
    const SettingInfo* s = FindSetting(key.c_str()); // ignoring case, as the profile does
    if (!s || !IsSetSetting(*s)) {
        ToolError("--set: unknown setting \"%s\" (the settings are %s)", key.c_str(), SetSettingNames().c_str());
        return 0;
    }
    unsigned long long value = 0;
    if (!ParseNumber(eq + 1, 1000000, &value) || (int)value < s->low || (int)value > s->high) {
        ToolError("--set: %s must be a whole number from %d to %d, not \"%s\"", s->key, (int)s->low, (int)s->high,
                  eq + 1);
        return 0;
    }
    size_t which = (size_t)(s - SettingTable);
    ToolOptions.setGiven[which] = 1;
    ToolOptions.setValue[which] = (int)value; // a later --set of the same key wins
    ToolOptions.anySet = 1;
    return 1;
}

static int ParseAt(const char* text) {
    const char* p = text;
    for (;;) {
        const char* comma = strchr(p, ',');
        std::string item = comma ? std::string(p, (size_t)(comma - p)) : std::string(p);
        unsigned long long ms = 0;
        if (!ParseNumber(item.c_str(), ToolMaxAtTime, &ms)) {
            ToolError("--at: expected milliseconds from 0 to %u separated by commas, not \"%s\"", ToolMaxAtTime, text);
            return 0;
        }
        ToolOptions.atTimes.push_back((uint32_t)ms);
        if (!comma) break;
        p = comma + 1;
    }
    return 1;
}

int ToolSnapshotCount() {
    if (ToolOptions.png.empty() && ToolOptions.indices.empty() && ToolOptions.palette.empty()) return 0;
    if (!ToolOptions.atTimes.empty()) return (int)ToolOptions.atTimes.size();
    return 1;
}

std::string ToolSnapshotName(const std::string& pattern, int number) {
    std::string out;
    char digits[16];
    snprintf(digits, sizeof digits, "%d", number);
    for (size_t i = 0; i < pattern.size(); i++) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            out += digits;
            i++;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The directory part of a path ("." for a bare name).
static std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A name by which two spellings of the same file compare equal.
static std::string CanonicalName(const std::string& path) {
    std::string dir = DirectoryOf(path);
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = realpath(dir.c_str(), 0);
    std::string out = real ? std::string(real) + "/" + base : path;
    free(real);
    return out;
}

// The file can be created (or replaced) without creating anything now.
static int CheckCreatable(const char* option, const std::string& path) {
    if (path.empty() || path[path.size() - 1] == '/') {
        ToolError("%s: \"%s\" is not a file name", option, path.c_str());
        return 0;
    }
    struct stat st;
    // The finished file is renamed over the name, which would replace a
    // symbolic link itself (not its target), a device or a FIFO by a
    // regular file: only a regular file or a new name is written.
    if (lstat(path.c_str(), &st) == 0) {
        const char* kind = S_ISREG(st.st_mode)    ? 0
                           : S_ISDIR(st.st_mode)  ? "a directory"
                           : S_ISLNK(st.st_mode)  ? "a symbolic link"
                           : S_ISCHR(st.st_mode)  ? "a character device"
                           : S_ISBLK(st.st_mode)  ? "a block device"
                           : S_ISFIFO(st.st_mode) ? "a FIFO"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "not a regular file";
        if (kind) {
            ToolError("%s: \"%s\" is %s; only a regular file or a new name is written", option, path.c_str(), kind);
            return 0;
        }
        if (access(path.c_str(), W_OK) != 0) {
            ToolError("%s: cannot replace \"%s\": %s", option, path.c_str(), strerror(errno));
            return 0;
        }
    }
    // The file is written beside its final name and renamed, so the
    // directory must exist and be writable even when the file exists.
    std::string dir = DirectoryOf(path);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ToolError("%s: cannot create \"%s\": no directory \"%s\"", option, path.c_str(), dir.c_str());
        return 0;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        ToolError("%s: cannot create \"%s\": %s", option, path.c_str(), strerror(errno));
        return 0;
    }
    // The temporary file beside it, "." NAME ".part-XXXXXX", must fit the
    // directory's longest name too.
    size_t slash = path.rfind('/');
    size_t length = path.size() - (slash == std::string::npos ? 0 : slash + 1);
    errno = 0;
    long nameMax = pathconf(dir.c_str(), _PC_NAME_MAX);
    if (nameMax < 0 && errno == 0) nameMax = LONG_MAX; // no limit
    if (nameMax < 0) nameMax = NAME_MAX;
    if ((long)(length + ToolTemporaryExtra) > nameMax) {
        ToolError("%s: the name of \"%s\" is too long: %zu characters, and the temporary file written beside it "
                  "adds %d, beyond the %ld of its directory",
                  option, path.c_str(), length, (int)ToolTemporaryExtra, nameMax);
        return 0;
    }
    return 1;
}

static int CheckProfileDir(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
        ToolError("--profile-dir: cannot use \"%s\": %s", dir.c_str(), strerror(errno));
        return 0;
    }
    if (!S_ISDIR(st.st_mode)) {
        ToolError("--profile-dir: \"%s\" is not a directory", dir.c_str());
        return 0;
    }
    if (access(dir.c_str(), R_OK | X_OK) != 0) {
        ToolError("--profile-dir: cannot read \"%s\": %s", dir.c_str(), strerror(errno));
        return 0;
    }
    // The saver reads only a regular file (anything else as a missing one);
    // here anything else is refused, and opened without blocking, so that a
    // FIFO cannot hold the check up.
    std::string ini = dir + "/control.ini";
    if (stat(ini.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            ToolError("--profile-dir: \"%s\" is not a regular file", ini.c_str());
            return 0;
        }
        int fd = open(ini.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            ToolError("--profile-dir: cannot read \"%s\": %s", ini.c_str(), strerror(errno));
            return 0;
        }
        close(fd);
    }
    return 1;
}

// --dialog NAME: a dialog that exists and is built.
static int ParseDialog(const char* name) {
    const ToolDialog* dialog = ToolFindDialog(name);
    if (!dialog) {
        ToolError("--dialog: no dialog \"%s\" (the dialogs are %s)", name, ToolDialogNames().c_str());
        return 0;
    }
    if (!ToolDialogBuilt(dialog)) {
        ToolError("--dialog: the %s dialog is not built yet", dialog->name);
        return 0;
    }
    ToolOptions.dialog = dialog;
    return 1;
}

// --profile-dir's control.ini is read and left unchanged: no output may be
// it, by its name, by the name a link there leads to, or as the same file
// under another name.
static int CheckNotProfile(const std::vector<std::string>& names) {
    if (ToolOptions.profileDir.empty()) return 1;
    std::string ini = ToolOptions.profileDir + "/control.ini";
    char* real = realpath(ini.c_str(), 0);
    std::string profile = real ? std::string(real) : CanonicalName(ini);
    free(real);
    struct stat profileStat;
    int exists = stat(ini.c_str(), &profileStat) == 0;
    for (const std::string& name : names) {
        struct stat st;
        int same =
            CanonicalName(name) == profile || (exists && stat(name.c_str(), &st) == 0 &&
                                               st.st_dev == profileStat.st_dev && st.st_ino == profileStat.st_ino);
        if (same && name == ini) {
            ToolError("\"%s\" is the profile the run reads, which it leaves unchanged", name.c_str());
            return 0;
        }
        if (same) {
            ToolError("\"%s\" is the profile the run reads (\"%s\"), which it leaves unchanged", name.c_str(),
                      ini.c_str());
            return 0;
        }
    }
    return 1;
}

static int CheckOutputs() {
    ToolOptionsRecord& o = ToolOptions;
    int snapshots = ToolSnapshotCount();
    if (o.dialog && (o.png.empty() || !o.indices.empty() || !o.palette.empty() || !o.gif.empty() ||
                     o.atTimes.size() > 1 || o.untilImage)) {
        ToolError("--dialog writes one picture: give --png FILE, at most one --at time, and none of "
                  "--until-image, --indices, --palette and --gif");
        return 0;
    }
    if (!o.atTimes.empty() && o.untilImage) {
        ToolError("--at and --until-image cannot both be given");
        return 0;
    }
    if (o.gif.empty() && (o.seconds || o.fps)) {
        ToolError("--seconds and --fps belong to --gif, which is not given");
        return 0;
    }
    if (!o.gif.empty() && (!o.seconds || !o.fps)) {
        ToolError("--gif needs --seconds S and --fps F");
        return 0;
    }
    if (!o.gif.empty() && !o.force) {
        int frames = o.seconds * o.fps;
        unsigned long long bound = ToolGifSizeBound(o.width, o.height, frames);
        if (bound > ToolGifLimit) {
            ToolError("--gif: %d frames of %dx%d could take up to %.1f GiB (at 12 bits a pixel), above the %.0f GiB "
                      "limit; give --force to write it all the same",
                      frames, o.width, o.height, (double)bound / (1 << 30), (double)ToolGifLimit / (1 << 30));
            return 0;
        }
    }
    if (snapshots == 0 && o.gif.empty()) {
        ToolError("nothing to write: give --png, --indices, --palette or --gif");
        return 0;
    }
    if (snapshots == 0 && (!o.atTimes.empty() || o.untilImage)) {
        ToolError("%s takes snapshots, but no --png, --indices or --palette is given",
                  o.untilImage ? "--until-image" : "--at");
        return 0;
    }
    if (!o.indices.empty() && o.depth != 8) {
        ToolError("--indices needs --depth 8: at depth %d the screen holds no palette indices", o.depth);
        return 0;
    }
    struct Output {
        const char* option;
        const std::string* pattern;
    } outputs[] = {{"--png", &o.png}, {"--indices", &o.indices}, {"--palette", &o.palette}};
    std::vector<std::string> names;
    for (const Output& out : outputs) {
        if (out.pattern->empty()) continue;
        if (snapshots > 1 && out.pattern->find("%d") == std::string::npos) {
            ToolError("%s: \"%s\" must hold %%d for the number of each of the %d snapshots", out.option,
                      out.pattern->c_str(), snapshots);
            return 0;
        }
        for (int n = 1; n <= snapshots; n++) {
            std::string name = ToolSnapshotName(*out.pattern, n);
            if (!CheckCreatable(out.option, name)) return 0;
            names.push_back(name);
        }
    }
    if (!o.gif.empty()) {
        if (!CheckCreatable("--gif", o.gif)) return 0;
        names.push_back(o.gif);
    }
    // Each name once, against all before it.
    std::unordered_set<std::string> seen;
    seen.reserve(names.size());
    for (const std::string& name : names)
        if (!seen.insert(CanonicalName(name)).second) {
            ToolError("\"%s\" is given for two outputs", name.c_str());
            return 0;
        }
    return CheckNotProfile(names);
}

// The command-line word that getopt_long refused: the unknown option's name
// ("--name" without any "=value"), or why it is ambiguous.
static void ReportUnknown(const char* word) {
    if (strncmp(word, "--", 2) != 0) { // "-x": no short options
        ToolError("unexpected argument \"%s\" (try --help)", word);
        return;
    }
    std::string name(word);
    size_t eq = name.find('=');
    if (eq != std::string::npos) name.resize(eq);
    std::vector<std::string> matches;
    if (name.size() > 2)
        for (const OptionRow& row : OptionRows)
            if (strncmp(row.name, name.c_str() + 2, name.size() - 2) == 0)
                matches.push_back(std::string("--") + row.name);
    if (matches.size() < 2) {
        ToolError("unknown option \"%s\" (try --help)", name.c_str());
        return;
    }
    std::string list;
    for (size_t i = 0; i < matches.size(); i++) {
        if (i > 0) list += i + 1 == matches.size() ? " or " : ", ";
        list += matches[i];
    }
    ToolError("ambiguous option \"%s\": it could be %s (try --help)", name.c_str(), list.c_str());
}

int ToolParseOptions(int argc, char** argv) {
    ToolOptionsRecord& o = ToolOptions;
    o = ToolOptionsRecord();
    o.width = 640;
    o.height = 480;
    o.depth = 8;
    int profileGiven = 0;
    // getopt_long keeps its place between calls; 0 starts it afresh. Its own
    // messages are off (opterr, and the ':' that also makes a missing value
    // ':' rather than '?'), so every refusal has one message, ours. The '-'
    // hands back each word that is not an option in its place (code 1)
    // instead of moving it to the end, so the words are judged in the order
    // given, and the word a call refuses is the one at optind before it
    // (which reads 1 at the first call).
    optind = 0;
    opterr = 0;
    for (;;) {
        int word = optind > 0 ? optind : 1;
        int code = getopt_long(argc, argv, "-:", GetoptTable(), 0);
        if (code == -1) break;
        if (code == 1) {
            ToolError("unexpected argument \"%s\" (try --help)", optarg);
            return ToolUsage;
        }
        if (code == ':') {
            ToolError("%s needs a value", OptionName(optopt).c_str());
            return ToolUsage;
        }
        // '?' with optopt one of ours: an option that takes no value was
        // given "=value". "--help=x" still helps, as it always has.
        if (code == '?' && optopt == OptHelp) code = OptHelp;
        if (code == '?' && FindRow(optopt) && FindRow(optopt)->hasArg == no_argument) {
            ToolError("%s takes no value", OptionName(optopt).c_str());
            return ToolUsage;
        }
        if (code == '?') { // an unknown or ambiguous name, or a short option
            ReportUnknown(argv[word]);
            return ToolUsage;
        }
        // An option that ends the run ends the parse too: what follows it
        // is not looked at.
        const OptionRow* row = FindRow(code);
        if (row && row->role == OptionEndsTheRun) o.endsTheRun = 1;
        const char* value = optarg;
        unsigned long long number = 0;
        switch (code) {
        case OptHelp: o.help = 1; return ToolOk;
        case OptVersion: o.version = 1; return ToolOk;
        case OptNoFpu: o.noFpu = 1; break;
        case OptForce: o.force = 1; break;
        case OptSize:
            if (!ParseSize(value)) return ToolUsage;
            break;
        case OptDepth:
            if (!ParseNumber(value, 100, &number) || (number != 8 && number != 4 && number != 24)) {
                ToolError("--depth: expected 8, 4 or 24, not \"%s\"", value);
                return ToolUsage;
            }
            o.depth = (int)number;
            break;
        case OptSeed:
            if (!ParseNumber(value, 65535, &number)) {
                ToolError("--seed: expected a whole number from 0 to 65535, not \"%s\"", value);
                return ToolUsage;
            }
            o.seed = (unsigned)number;
            break;
        case OptSet:
            if (!ParseSet(value)) return ToolUsage;
            break;
        case OptProfileDir:
            if (!*value) {
                ToolError("--profile-dir: empty directory name");
                return ToolUsage;
            }
            o.profileDir = value;
            profileGiven = 1;
            break;
        case OptAt:
            if (!ParseAt(value)) return ToolUsage;
            break;
        case OptUntilImage:
            if (!ParseNumber(value, 1000000, &number) || number < 1) {
                ToolError("--until-image: expected an image number from 1 to 1000000, not \"%s\"", value);
                return ToolUsage;
            }
            o.untilImage = (uint32_t)number;
            break;
        case OptSeconds:
            if (!ParseNumber(value, ToolMaxSeconds, &number) || number < 1) {
                ToolError("--seconds: expected a whole number from 1 to %d, not \"%s\"", ToolMaxSeconds, value);
                return ToolUsage;
            }
            o.seconds = (int)number;
            break;
        case OptDialog:
            if (!ParseDialog(value)) return ToolUsage;
            break;
        case OptFps:
            if (!ParseNumber(value, ToolMaxFps, &number) || number < 1) {
                ToolError("--fps: expected a whole number from 1 to %d, not \"%s\"", ToolMaxFps, value);
                return ToolUsage;
            }
            o.fps = (int)number;
            break;
        default: { // the four output files
            if (!*value) {
                ToolError("%s: empty file name", OptionName(code).c_str());
                return ToolUsage;
            }
            std::string* target = code == OptPng       ? &o.png
                                  : code == OptIndices ? &o.indices
                                  : code == OptPalette ? &o.palette
                                                       : &o.gif;
            *target = value;
            break;
        }
        }
    }
    // Words after "--" are not options, and none is wanted.
    if (optind < argc) {
        ToolError("unexpected argument \"%s\" (try --help)", argv[optind]);
        return ToolUsage;
    }
    if (profileGiven && o.anySet) {
        ToolError("--set and --profile-dir cannot both be given: --profile-dir is used as it is");
        return ToolUsage;
    }
    if (profileGiven && !CheckProfileDir(o.profileDir)) return ToolUsage;
    if (!CheckOutputs()) return ToolUsage;
    // Snapshots without a time: when the first image is finished (a dialog's
    // picture has its own moment).
    if (ToolSnapshotCount() > 0 && o.atTimes.empty() && !o.untilImage && !o.dialog) o.untilImage = 1;
    return ToolOk;
}
