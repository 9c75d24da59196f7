// The help engine: WinHelp shows one context of a help file as an HTML page
// in the desktop's own viewer.
//
// Help file F (a name like "control.hlp") and context N map to the page
// "STEM-N.html", STEM being F's name without its extension, lower-cased:
// "control.hlp" with context 9000 is "control-9000.html". The page is looked
// up in these folders, the first that holds it wins:
//   1. $MOIRAY_HELPDIR, when set;
//   2. help/ beside the program (the build tree: the build copies the pages
//      there, so tests and a program run from the build find them);
//   3. ../share/moiray/help/ from the program's folder (an installed program:
//      PREFIX/bin/moiray finds PREFIX/share/moiray/help).
// The back end shows the page (Backend::showHelp): the SDL back end starts
// xdg-open without a shell, the headless one records the request. Help that
// cannot be shown makes WinHelp answer FALSE (its caller shows the system's
// message) and puts one line on stderr with the cause: here a page that is
// in none of the folders or a back end without a viewer, in the back end
// a viewer that could not start.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

// The page's file name for file and context; "" when file names no page.
static std::string PageName(LPCSTR file, DWORD context) {
    if (!file || !*file) return "";
    std::string name = file;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    if (name.empty()) return "";
    for (char& c : name) {
        // a help file is a plain name: anything else names no page
        if (!isalnum((unsigned char)c) && c != '_' && c != '-') return "";
        c = (char)tolower((unsigned char)c);
    }
    char suffix[24];
    snprintf(suffix, sizeof suffix, "-%lu.html", (unsigned long)context);
    return name + suffix;
}

// The folder that holds the running program, "" when unknown.
static std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = 0;
    std::string folder = path;
    size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? "" : folder.substr(0, slash);
}

static int IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

enum : int { HelpFolderCount = 3 };

// The folders looked in, in their order; "" where there is none.
static void HelpFolders(std::string (&folders)[HelpFolderCount]) {
    const char* own = getenv("MOIRAY_HELPDIR");
    if (own && *own) folders[0] = own;
    std::string program = ProgramFolder();
    if (!program.empty()) {
        folders[1] = program + "/help";
        folders[2] = program + "/../share/moiray/help";
    }
}

std::string PlatformHelpPage(LPCSTR file, DWORD context) {
    std::string page = PageName(file, context);
    if (page.empty()) return "";
    std::string folders[HelpFolderCount];
    HelpFolders(folders);
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        std::string path = folder + "/" + page;
        if (!IsRegularFile(path)) continue;
        char* real = realpath(path.c_str(), 0);
        std::string resolved = real ? real : path;
        free(real);
        return resolved;
    }
    return "";
}

// WinHelp's line for a page it did not find: which page, and where it looked.
static void SayNoPage(LPCSTR file, DWORD context) {
    std::string page = PageName(file, context);
    if (page.empty()) {
        fprintf(stderr, "moiray: help was not shown: \"%s\" names no help file\n", file ? file : "");
        return;
    }
    std::string folders[HelpFolderCount], where;
    HelpFolders(folders);
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        where += (where.empty() ? "" : ", ") + folder;
    }
    fprintf(stderr, "moiray: help was not shown: %s is in none of %s\n", page.c_str(),
            where.empty() ? "the help folders" : where.c_str());
}

BOOL WinHelp(HWND window, LPCSTR file, UINT command, DWORD data) {
    if (command == HELP_QUIT) return TRUE;
    if (command != HELP_CONTEXT) return FALSE;
    std::string page = PlatformHelpPage(file, data);
    if (page.empty()) {
        SayNoPage(file, data);
        return FALSE;
    }
    const Backend* backend = PlatformBackend();
    if (!backend || !backend->showHelp) {
        fprintf(stderr, "moiray: help was not shown: this display has no help viewer\n");
        return FALSE;
    }
    return backend->showHelp(page.c_str()) ? TRUE : FALSE;
}
