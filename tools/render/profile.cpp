// The profile directory the saver reads during a run. Without --profile-dir
// the run never reads the user's own settings: it gets a fresh temporary
// directory, with a control.ini only when --set gives values, so the same
// command gives the same pictures on every machine.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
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
    ToolHoldSignals();
    TemporaryProfile = name.data();
    ToolReleaseSignals();
    // The directory and its control.ini are the run's own, for the saver to
    // read and write, whatever the umask took from mkdtemp's 0700 and
    // open's 0600 (under 0277 no file could be made in the directory, under
    // 0700 it could not even be read, nor removed at the end).
    if (chmod(TemporaryProfile.c_str(), 0700) != 0) {
        ToolError("cannot give the temporary profile directory %s its owner's rights: %s", TemporaryProfile.c_str(),
                  strerror(errno));
        ToolProfileRemove();
        return ToolRunFailed;
    }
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
        if (fchmod(fd, 0600) != 0) {
            ToolError("cannot give %s its owner's rights: %s", path.c_str(), strerror(errno));
            close(fd);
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
    ToolHoldSignals();
    TemporaryProfile.clear();
    ToolReleaseSignals();
}

// The saver makes only files in the temporary directory (control.ini, the
// profile writer's lock and temporary files): each entry is unlinked, an
// empty folder removed, then the directory. The entries are read again
// until none is left, as removing them while reading may skip some.
void ToolProfileRemoveNow() {
    if (TemporaryProfile.empty()) return;
    const char* path = TemporaryProfile.c_str();
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(struct dirent64) char buffer[4096];
        for (int pass = 0, removed = 1; removed && pass < 8; pass++) {
            removed = 0;
            lseek(fd, 0, SEEK_SET);
            ssize_t n;
            while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
                for (ssize_t at = 0; at < n;) {
                    const struct dirent64* entry = (const struct dirent64*)(buffer + at);
                    at += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                    if (unlinkat(fd, name, 0) == 0 || unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = 1;
                }
            }
        }
        close(fd);
    }
    rmdir(path);
}
