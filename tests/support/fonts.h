// The tests' fonts: every test runs with FONTCONFIG_FILE naming the
// configuration cmake/test_fonts.cmake made (MOIRAY_TEST_FONTS/fonts.conf).
// A test that shows what other installed faces do to a choice writes a
// configuration of its own that adds them beside the tests' faces.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"

// The tests' own configuration.
inline std::string TestFontconfig() { return std::string(MOIRAY_TEST_FONTS) + "/fonts.conf"; }

// URW's OpenType faces (fonts-urw-base35: Nimbus Sans, CFF outlines).
inline std::string UrwFace(const char* file) { return std::string(MOIRAY_TEST_URW_FONTS) + "/" + file; }

// A desktop with more fonts: copies of `faces` (path, and the name the copy
// takes) in folder/faces, a configuration at folder/fonts.conf that has the
// tests' faces (unless withTestFaces is false), those, and `rules`
// (fontconfig elements: the aliases that such fonts install). False when a
// face cannot be copied.
inline bool WriteCompetingFontconfig(const std::string& folder,
                                     const std::vector<std::pair<std::string, std::string>>& faces,
                                     const std::string& rules, bool withTestFaces = true) {
    mkdir(folder.c_str(), 0700);
    std::string dir = folder + "/faces";
    mkdir(dir.c_str(), 0700);
    for (const auto& [from, name] : faces) {
        std::string bytes = ReadWholeFile(from);
        if (bytes.empty()) return false;
        FILE* f = fopen((dir + "/" + name).c_str(), "wb");
        if (!f) return false;
        bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (fclose(f) != 0 || !written) return false;
    }
    // The rules come first, so that they stand before the tests' own aliases.
    std::string config = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                         "<fontconfig>\n  <dir>" +
                         dir + "</dir>\n  <cachedir>" + folder + "/cache</cachedir>\n" + rules +
                         (withTestFaces ? "  <include>" + TestFontconfig() + "</include>\n" : std::string()) +
                         "</fontconfig>\n";
    FILE* f = fopen((folder + "/fonts.conf").c_str(), "wb");
    if (!f) return false;
    bool written = fwrite(config.data(), 1, config.size(), f) == config.size();
    return fclose(f) == 0 && written;
}

// What URW's fonts and a desktop's own preferences bring: Nimbus Sans for
// Helvetica and the sans-serif face, and DejaVu Sans preferred even where
// Liberation Sans is asked for.
inline const char* CompetingFontRules() {
    return "  <alias binding=\"same\"><family>Helvetica</family><prefer><family>Nimbus Sans</family></prefer></alias>\n"
           "  <alias binding=\"same\"><family>MS Sans Serif</family><prefer><family>Nimbus "
           "Sans</family></prefer></alias>\n"
           "  <alias><family>sans-serif</family><prefer><family>Nimbus Sans</family></prefer></alias>\n"
           "  <alias binding=\"strong\"><family>Liberation Sans</family><prefer><family>DejaVu "
           "Sans</family></prefer></alias>\n"
           "  <alias><family>Arimo</family><prefer><family>Nimbus Sans</family></prefer></alias>\n";
}

// The competing faces: URW's Nimbus Sans under the names Debian gives it,
// and a copy of DejaVu Sans under a Helvetica-like file name.
inline std::vector<std::pair<std::string, std::string>> CompetingFaces() {
    return {{UrwFace("NimbusSans-Regular.otf"), "NimbusSans-Regular.otf"},
            {UrwFace("NimbusSans-Bold.otf"), "NimbusSans-Bold.otf"},
            {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Helvetica.ttf"},
            {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "Helvetica-Bold.ttf"}};
}
