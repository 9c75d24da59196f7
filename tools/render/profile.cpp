// The profile directory the saver reads during a run. Without --profile-dir
// the run never reads the user's own settings: it gets a fresh temporary
// directory, with a control.ini only when --set gives values, so the same
// command gives the same pictures on every machine.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "render_tool.h"

static std::string TemporaryProfile;

int ToolProfilePrepare() {
    if (!ToolOptions.profileDir.empty()) {
        if (setenv("MOIRAY_WINDIR", ToolOptions.profileDir.c_str(), 1) != 0) {
            ToolError("cannot set MOIRAY_WINDIR: %s", strerror(errno));
            return ToolRunFailed;
        }
        return ToolOk;
    }
    const char* base = getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    std::string templ = std::string(base) + "/moiray-render-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        ToolError("cannot create a temporary profile directory in %s: %s", base, strerror(errno));
        return ToolRunFailed;
    }
    TemporaryProfile = name.data();
    if (ToolOptions.anySet) {
        std::string text = "[Screen Saver.Moiray]\n";
        // In the table's order, with its spelling of the keys.
        for (int i = 0; i < SettingCount; i++) {
            if (!ToolOptions.setGiven[i]) continue;
            char line[64];
            snprintf(line, sizeof line, "%s=%u\n", SettingTable[i].key, (unsigned)ToolOptions.setValue[i]);
            text += line;
        }
        std::string path = TemporaryProfile + "/control.ini";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            ToolError("cannot create %s: %s", path.c_str(), strerror(errno));
            ToolProfileRemove();
            return ToolRunFailed;
        }
        if (!ToolWriteAll(fd, text.data(), text.size(), path)) {
            ToolProfileRemove();
            return ToolRunFailed;
        }
    }
    if (setenv("MOIRAY_WINDIR", TemporaryProfile.c_str(), 1) != 0) {
        ToolError("cannot set MOIRAY_WINDIR: %s", strerror(errno));
        ToolProfileRemove();
        return ToolRunFailed;
    }
    return ToolOk;
}

static int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

void ToolProfileRemove() {
    if (TemporaryProfile.empty()) return;
    // Only the directory this run created, entries not followed through links.
    nftw(TemporaryProfile.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
    TemporaryProfile.clear();
}
