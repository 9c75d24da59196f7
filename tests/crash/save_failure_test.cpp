// A save that fails is said, and the dialog stays: the setup dialog's OK,
// its "Save Selection" and the change-password dialog's OK, with
// control.ini on a full file
// system, in a folder that may not be written, and with the folder's lock
// held by another program for too long. The message says why; the dialog
// keeps its values; control.ini keeps every byte.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "crash/crash_fixture.h"
#include "password/password.h"
#include "settings/setup_fixture.h"

namespace {

// Each condition is made by MakeCondition inside a forked child, so the lock, the private mounts
// and the changed wait end with that process. Only the folder's mode outlives it, and the test
// puts that back after the case.
enum Condition { LockHeld, ReadOnlyFolder, FullDisk };
enum SaveKind { SetupOk, PasswordOk, PresetSave };

// What the writer process found, as its exit code.
enum { AsWanted = 0, Broken = 1, NoNamespace = 77, SetUpFailed = 78 };

// One row is one forked child: `condition` picks what MakeCondition sets up and `kind` which of
// the three Try methods runs. `reason` is looked for anywhere in the message, so it need only be a
// part of it.
struct FailureCase {
    const char* name;
    Condition condition;
    SaveKind kind;
    const char* reason; // in the message
};

const FailureCase FailureCases[] = {
    {"the settings, the lock held", LockHeld, SetupOk, "another program has kept control.ini locked for too long"},
    {"the settings, a read-only folder", ReadOnlyFolder, SetupOk, "may not be written"},
    {"the settings, a full disk", FullDisk, SetupOk, "there is no room left on the disk"},
    {"the password, the lock held", LockHeld, PasswordOk, "another program has kept control.ini locked for too long"},
    {"the password, a read-only folder", ReadOnlyFolder, PasswordOk, "may not be written"},
    {"the password, a full disk", FullDisk, PasswordOk, "there is no room left on the disk"},
    {"a preset, the lock held", LockHeld, PresetSave, "another program has kept control.ini locked for too long"},
    {"a preset, a read-only folder", ReadOnlyFolder, PresetSave, "may not be written"},
};

class SaveFailure : public SetupDialogTest {
protected:
    // A message box over `dialog`: the active window, another than it; 0 when none.
    static HWND MessageBoxOver(HWND dialog) {
        HWND active = GetActiveWindow();
        // The box is known by its controls: it has an OK button but neither the preset box nor the
        // new-password field, so neither of the two dialogs can be taken for it.
        return active && active != dialog && GetDlgItem(active, IDOK) && !GetDlgItem(active, IDC_PRESETS) &&
                       !GetDlgItem(active, IDC_NEWPASSWORD)
                   ? active
                   : 0;
    }
    static std::string TextOf(HWND window) {
        char text[1024] = {};
        GetWindowText(window, text, sizeof text);
        return text;
    }
    static std::string MessageText(HWND box) {
        // Takes the first static child with more than 20 characters, which passes over an icon or
        // a short label. The expected messages are well above that: "The password could not be
        // saved: " alone has 33.
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if ((SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) && TextOf(c).size() > 20) return TextOf(c);
        return "";
    }
    static HWND PasswordDialog() {
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (IsWindowVisible(w) && GetDlgItem(w, IDC_NEWPASSWORD)) return w;
        return 0;
    }

    // In the writer process: the condition made, then the save tried,
    // answered and cancelled. Its exit code.
    int TryToSave(const FailureCase& c, const std::string& old) {
        int status = MakeCondition(c.condition, old);
        if (status != AsWanted) return status;
        LoadSettings();
        if (c.kind == SetupOk)
            TrySetupOk(c);
        else if (c.kind == PasswordOk)
            TryPasswordOk(c);
        else
            TryPresetSave(c);
        // This must be read in the child: under FullDisk its control.ini lies on a tmpfs that only
        // its own mount namespace shows. The parent's later check reads the file underneath.
        if (ReadFile(ProfilePath()) != old) ADD_FAILURE() << "control.ini changed";
        // Failures recorded here stay in the child's memory, so the exit code is what tells the
        // parent of them.
        return ::testing::Test::HasFailure() ? Broken : AsWanted;
    }

    int MakeCondition(Condition condition, const std::string& old) {
        switch (condition) {
        case LockHeld: {
            // another program's lock on the folder, held on
            int dfd = open(profileDir.c_str(), O_RDONLY | O_DIRECTORY);
            // A flock belongs to the open file description, so a separate open of the folder is
            // refused the lock even within this same process. The descriptor stays open on
            // purpose, as closing it would release the lock before the save is tried.
            if (dfd < 0 || flock(dfd, LOCK_EX) != 0) return SetUpFailed;
            PlatformProfileLockWait = 100;
            return AsWanted;
        }
        case ReadOnlyFolder:
            // Mode 0500 still lets control.ini be read but lets no name be created or renamed in
            // the folder, which replacing the file needs.
            if (geteuid() != 0) return chmod(profileDir.c_str(), 0500) == 0 ? AsWanted : SetUpFailed;
            // a privileged writer ignores the mode: the folder mounted read-only
            if (unshare(CLONE_NEWNS) != 0) return NoNamespace;
            // Without private propagation the mounts below could spread to the parent's namespace
            // and outlast the case.
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return NoNamespace;
            // Binding the folder onto itself makes it a mount point of its own, so that the
            // remount turns this folder read-only and not the file system it lies on.
            if (mount(profileDir.c_str(), profileDir.c_str(), nullptr, MS_BIND, nullptr) != 0) return NoNamespace;
            if (mount(nullptr, profileDir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return NoNamespace;
            return AsWanted;
        case FullDisk: {
            // a small tmpfs over the folder, holding control.ini and a filler that leaves no room
            if (unshare(CLONE_NEWNS) != 0) return NoNamespace;
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return NoNamespace;
            if (mount("tmpfs", profileDir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
                return NoNamespace;
            // The empty tmpfs hides the real folder, so the file is written again, and before the
            // filler takes the remaining room.
            WriteFile(ProfilePath(), old);
            int fd = open((profileDir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            if (fd < 0) return SetUpFailed;
            static char page[4096];
            // Writes until one fails for lack of room; 256k holds at most 64 of these 4096-byte
            // pages, so the loop is short.
            while (write(fd, page, sizeof page) > 0) {
            }
            close(fd);
            return AsWanted;
        }
        }
        return SetUpFailed;
    }

    void TrySetupOk(const FailureCase& c) {
        int said = 0, stayed = 0;
        // The two callbacks nest: Command(IDOK) does not return while the message box is up, and
        // the callback at 20 runs inside the box's loop and answers it. Only then do the checks
        // after Command run.
        At(10, [&] {
            Scroll(IDC_WAVES_BAR, SB_LINEDOWN);
            Toggle(IDC_FADE);
            Command(IDOK); // the message box runs inside
            EXPECT_TRUE(IsWindowVisible(Dialog())) << "the dialog stays open";
            EXPECT_EQ(Position(IDC_WAVES_BAR), 8) << "with its values";
            EXPECT_TRUE(Checked(IDC_FADE));
            // One line down moved the bar from 7 to 8, while the setting in memory must keep the 7
            // loaded from the file.
            EXPECT_EQ(SaverSettings.Waves, 7) << "the settings as they were";
            stayed = 1;
            Command(IDCANCEL);
        });
        At(20, [&] {
            HWND box = MessageBoxOver(Dialog());
            ASSERT_NE(box, (HWND)0) << "a message says the settings were not saved";
            EXPECT_EQ(TextOf(box), "Moiray Setup");
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with these words.
            EXPECT_EQ(MessageText(box).rfind("The settings could not be saved: ", 0), 0u) << MessageText(box);
            EXPECT_NE(MessageText(box).find(c.reason), std::string::npos) << MessageText(box);
            said = 1;
            PostMessage(box, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(Run(), 0);
        // An ASSERT that fails in a callback leaves only that callback, and one that never ran
        // reports nothing; the sum is 2 only when both reached their marks.
        EXPECT_EQ(said + stayed, 2);
    }

    void TryPresetSave(const FailureCase& c) {
        int said = 0, stayed = 0;
        At(10, [&] {
            SetName("Kept");
            Command(IDC_SAVEPRESET); // the message box runs inside
            // The list must still hold just the preset from the file, while the name typed for the
            // failed save stays in the edit field.
            EXPECT_EQ(Lines(), (std::vector<std::string>{"Mine ..... [7,38,21,30,20,1,4]"}))
                << "the box shows the file as it is";
            EXPECT_EQ(Text(IDC_PRESETS), "Kept");
            stayed = 1;
            Command(IDCANCEL);
        });
        At(20, [&] {
            HWND box = MessageBoxOver(Dialog());
            ASSERT_NE(box, (HWND)0) << "a message says the preset was not saved";
            EXPECT_EQ(MessageText(box).rfind("The saved presets could not be changed: ", 0), 0u) << MessageText(box);
            EXPECT_NE(MessageText(box).find(c.reason), std::string::npos) << MessageText(box);
            said = 1;
            PostMessage(box, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(said + stayed, 2);
    }

    void TryPasswordOk(const FailureCase& c) {
        int said = 0, stayed = 0;
        At(10, [&] {
            // The dialog is run by DialogBox here and not by the fixture's Run, so its window is
            // searched for among the desktop's children.
            HWND dialog = PasswordDialog();
            ASSERT_NE(dialog, (HWND)0);
            SetDlgItemText(dialog, IDC_NEWPASSWORD, "Bravo9");
            SetDlgItemText(dialog, IDC_RETYPEPASSWORD, "Bravo9");
            SendMessage(dialog, WM_COMMAND, IDOK, MAKELPARAM(GetDlgItem(dialog, IDOK), BN_CLICKED));
            EXPECT_EQ(PasswordDialog(), dialog) << "the dialog stays open";
            // "Bravo9" has six characters; an emptied field would give 0.
            EXPECT_EQ(GetWindowTextLength(GetDlgItem(dialog, IDC_NEWPASSWORD)), 6) << "with what was typed";
            EXPECT_EQ(GetWindowTextLength(GetDlgItem(dialog, IDC_RETYPEPASSWORD)), 6);
            stayed = 1;
            SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(dialog, IDCANCEL), BN_CLICKED));
        });
        At(20, [&] {
            HWND box = MessageBoxOver(PasswordDialog());
            ASSERT_NE(box, (HWND)0) << "a message says the password was not saved";
            EXPECT_EQ(TextOf(box), "Change Password");
            EXPECT_EQ(MessageText(box).rfind("The password could not be saved: ", 0), 0u) << MessageText(box);
            EXPECT_NE(MessageText(box).find(c.reason), std::string::npos) << MessageText(box);
            said = 1;
            PostMessage(box, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(DialogBox(instance, MAKEINTRESOURCE(DLG_CHANGEPASSWORD), 0, DLGCHANGEPASSWORD), 0);
        EXPECT_EQ(said + stayed, 2);
        char stored[PasswordValueCapacity];
        ReadStoredPassword(stored, sizeof stored);
        EXPECT_STREQ(stored, "") << "no password was stored";
    }
};

TEST_F(SaveFailure, AFailedSaveIsSaidAndTheDialogKeepsItsValues) {
    // The later checks rest on these values: Waves=7 is the bar's start and SAVED_0 the only line
    // expected in the preset list.
    WriteFile(ProfilePath(), OtherSaverSection(100) + "[Screen Saver.Moiray]\r\nWaves=7\r\nSAVED_0=Mine ..... "
                                                      "[7,38,21,30,20,1,4]\r\n");
    const std::string old = ReadFile(ProfilePath());
    for (const FailureCase& c : FailureCases) {
        SCOPED_TRACE(c.name);
        // Text still buffered at the fork would be copied into the child and printed a second time
        // if the child flushes.
        fflush(stdout);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        // _exit ends the child without running the fixture's teardown or the remaining tests,
        // which belong to the parent.
        if (writer == 0) _exit(TryToSave(c, old));
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        // A signal is put above the exit codes in use: an abort, signal 6, gives 106.
        int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
        if (outcome == NoNamespace) {
            printf("no mount namespace here: \"%s\" not tried\n", c.name);
            continue;
        }
        EXPECT_EQ(outcome, AsWanted) << "1: a check failed (above), 78: set-up failed, 100+: a signal";
        EXPECT_EQ(ReadFile(ProfilePath()), old);
        // Undoes the 0500 of the read-only case, which the child set on the real folder, so that
        // the next case can write there.
        chmod(profileDir.c_str(), 0700);
    }
}

} // namespace
