// A whole file as text, for the tests, the fuzz targets and their helpers
// (no gtest here: the fuzz targets include it too).
#pragma once

#include <cstdio>
#include <string>

// The file's bytes; an empty text when it cannot be opened.
inline std::string ReadWholeFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    fclose(f);
    return out;
}
