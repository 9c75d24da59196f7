// What the crash tests share: a fresh platform with the saver's resources
// and texts loaded (as the setup dialog loads them), the temporary files a
// profile write leaves in the profile directory, and control.ini's text
// written by hand around the saver's own sections.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

#include "resources/resources.h"
#include "settings/settings.h"
#include "support/harness.h"

class CrashTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SaverInstance = instance;
        ResourcesInstall();
        LoadSettings();
    }

    // The names in the profile directory that begin ".control.ini.", the
    // profile writer's temporary files.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> out;
        DIR* d = opendir(profileDir.c_str());
        if (!d) return out;
        while (struct dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(".control.ini.", 0) == 0) out.push_back(e->d_name);
        closedir(d);
        return out;
    }
};

// Another saver's section of `lines` keys, as control.ini holds the settings
// of every saver of the system: it makes the file some tens of kilobytes, so
// that a write takes several system calls and a cut file shows.
inline std::string OtherSaverSection(int lines) {
    std::string text = "; written by hand\r\n[Screen Saver.Other]\r\n";
    for (int i = 0; i < lines; i++)
        text += "Key" + std::to_string(i) + "=" + std::string((size_t)(20 + i % 50), (char)('a' + i % 26)) + "\r\n";
    return text + "\r\n";
}
