// What a profile write asks of the disk, seen through the write trace: the
// temporary file is flushed before it is renamed over control.ini, the
// directory that holds the name is flushed after the rename, and a
// directory the write had to make is flushed into its parent, so that a
// power cut after the write returns loses neither the file's bytes nor its
// name.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "crash/crash_fixture.h"
#include "crash/write_trace.h"

namespace {

enum Layout { ExistingFile, NewFile, NewDirectories, LinkToAnotherDirectory };

struct DurabilityCase {
    const char* name;
    Layout layout;
};

const DurabilityCase DurabilityCases[] = {
    {"an existing file", ExistingFile},
    {"a new file", NewFile},
    {"a new file in two new directories", NewDirectories},
    {"a link to a file in another directory", LinkToAnotherDirectory},
};

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The first event from `from` on of `call` on `path` (a rename's old name);
// -1 when there is none.
int Find(const std::vector<WriteEvent>& events, size_t from, WriteCall call, const std::string& path) {
    for (size_t i = from; i < events.size(); i++)
        if (events[i].call == call && events[i].path == path) return (int)i;
    return -1;
}

class Durability : public CrashTest {};

TEST_F(Durability, TheFileIsFlushedBeforeItsRenameAndEveryDirectoryAfterItsChange) {
    for (const DurabilityCase& c : DurabilityCases) {
        SCOPED_TRACE(c.name);
        std::string windowsDir = profileDir + "/" + std::to_string(c.layout);
        std::string file = windowsDir + "/control.ini", target = file;
        ASSERT_EQ(mkdir(windowsDir.c_str(), 0700), 0);
        switch (c.layout) {
        case ExistingFile: WriteFile(file, "[Screen Saver.Moiray]\nWaves=3\n"); break;
        case NewFile: break;
        case NewDirectories:
            windowsDir += "/new/deeper";
            file = target = windowsDir + "/control.ini";
            break;
        case LinkToAnotherDirectory:
            ASSERT_EQ(mkdir((windowsDir + "/elsewhere").c_str(), 0700), 0);
            target = windowsDir + "/elsewhere/control.ini";
            WriteFile(target, "[Screen Saver.Moiray]\nWaves=3\n");
            ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
            break;
        }
        setenv("MOIRAY_WINDIR", windowsDir.c_str(), 1);
        WriteTrace.events.clear();
        WriteTrace.on = 1;
        BOOL done = WritePrivateProfileString("Screen Saver.Moiray", "Waves", "9", "control.ini");
        WriteTrace.on = 0;
        setenv("MOIRAY_WINDIR", profileDir.c_str(), 1);
        ASSERT_TRUE(done);
        EXPECT_NE(ReadFile(target).find("Waves=9"), std::string::npos);

        const std::vector<WriteEvent>& events = WriteTrace.events;
        int made = -1;
        for (size_t i = 0; i < events.size(); i++)
            if (events[i].call == CallMkstemp) made = (int)i;
        ASSERT_GE(made, 0) << "no temporary file";
        const std::string temp = events[made].path;
        EXPECT_EQ(Parent(temp), Parent(target)) << "the temporary file is beside the file it replaces";
        int flushed = Find(events, made, CallFsync, temp);
        int renamed = Find(events, made, CallRename, temp);
        ASSERT_GE(renamed, 0) << "no rename of " << temp;
        EXPECT_EQ(events[renamed].to, target);
        EXPECT_GE(flushed, 0) << "the temporary file is never flushed";
        EXPECT_LT(flushed, renamed) << "the temporary file is flushed after its rename";
        EXPECT_GE(Find(events, renamed, CallFsync, Parent(target)), 0)
            << "the directory is not flushed after the rename";
        // each directory the write made, flushed into its parent before the
        // file's rename
        int directories = 0;
        for (size_t i = 0; i < events.size(); i++) {
            if (events[i].call != CallMkdir || events[i].result != 0) continue;
            directories++;
            int parentFlushed = Find(events, i, CallFsync, Parent(events[i].path));
            EXPECT_GE(parentFlushed, 0) << events[i].path << " is made and its parent never flushed";
            EXPECT_LT(parentFlushed, renamed) << events[i].path << "'s parent is flushed after the rename";
        }
        EXPECT_EQ(directories, c.layout == NewDirectories ? 2 : 0);
    }
}

} // namespace
