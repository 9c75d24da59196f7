// moiray-render: the saver, run unchanged on the headless back end, with
// what its screen shows written to files. The pieces of the tool share the
// records declared here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"

// Exit codes: 0 all files written, 1 the run failed (a write that failed,
// SIGPIPE and SIGXFSZ included; nothing left behind), 2 the command line was
// refused (nothing written); a run stopped by a signal (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, ...) ends with 128 + the signal, nothing left
// behind.
enum { ToolOk = 0, ToolRunFailed = 1, ToolUsage = 2 };

enum { ToolMaxEdge = 8192, ToolMaxFps = 50, ToolMaxSeconds = 3600 };

// Largest --at time: with the clock starting at a 16-bit seed, start + time
// stays below 2^32, so the virtual clock never wraps during a run.
constexpr uint32_t ToolMaxAtTime = 2147483647u;

struct ToolOptionsRecord {
    int width;
    int height;
    int depth;
    unsigned seed;
    int noFpu;
    // --set values by SettingIndex. --set takes the rows of SettingTable that
    // a preset line keeps (presetSlot not -1): every setting but PWProtected.
    int setGiven[SettingCount];
    int setValue[SettingCount];
    int anySet;
    std::string profileDir; // empty: a fresh temporary profile
    std::vector<uint32_t> atTimes;
    uint32_t untilImage; // 0: not asked for
    std::string png;
    std::string indices;
    std::string palette;
    std::string gif;
    int seconds; // 0: not given
    int fps;     // 0: not given
    int force;   // --force: a GIF above ToolGifLimit is written all the same
    int help;
    int version;                     // --version: print it and end
    int endsTheRun;                  // an option that ends the tool before any run (--help, --version)
    const struct ToolDialog* dialog; // --dialog: the dialog to show, 0 for none
};

extern ToolOptionsRecord ToolOptions;

// ---- --dialog NAME -------------------------------------------------------------
// One of the saver's dialogs by the name --dialog takes: its template and its
// procedure (0 while the dialog is still to be written).
struct ToolDialog {
    const char* name;
    UINT templateId;
    DLGPROC proc;
};
// The dialog called name (case ignored), 0 for none.
const ToolDialog* ToolFindDialog(const char* name);
// "setup, unlock, notice and change-password", for messages and the usage.
std::string ToolDialogNames();
// 1 when the dialog can be shown: its procedure exists and its template is
// among the saver's resources.
int ToolDialogBuilt(const ToolDialog* dialog);
// From the run, at its start or at the one --at time: open the dialog over
// the saver window, write the --png picture of the screen once it has
// painted, end it. 1 when the picture is written; 0 with a message otherwise.
int ToolDialogShot(HINSTANCE instance, const ToolDialog* dialog);

// Parse argv into ToolOptions and check everything that can be checked
// before the run: values, ranges, the profile directory, and that every
// output file can be created. On refusal a message naming the problem is on
// stderr and the result is ToolUsage; ToolOk otherwise. Nothing is written.
int ToolParseOptions(int argc, char** argv);
void ToolPrintUsage();

// How many snapshots the run takes (0 when only a GIF is asked for).
int ToolSnapshotCount();
// The name of an output for snapshot number (from 1): every "%d" replaced by
// the number.
std::string ToolSnapshotName(const std::string& pattern, int number);

// ---- signals (signals.cpp) ---------------------------------------------------
// From main, first: every signal whose default action ends the process is
// caught (stops noted, SIGPIPE and SIGXFSZ noted as failed writes, faults
// cleaned up after at once).
void ToolCatchSignals();
// The first stop signal that came (its number), 0 for none.
int ToolStopSignal();
// The first SIGPIPE or SIGXFSZ that came, 0 for none.
int ToolWriteSignal();
// "SIGTERM", "SIGRTMIN+3": the name of a signal for the messages.
const char* ToolSignalName(int number);
// Around every change of what the fault handler reads: no signal is
// delivered in between. Not nested.
void ToolHoldSignals();
void ToolReleaseSignals();

// ---- the profile directory of the run --------------------------------------
// Point MOIRAY_WINDIR at the directory the saver is to read: --profile-dir
// as given, otherwise a fresh temporary directory holding a control.ini with
// the --set values. ToolOk, or ToolRunFailed with a message.
int ToolProfilePrepare();
// Remove the temporary directory (a --profile-dir is left alone).
void ToolProfileRemove();
// The same from a signal handler: async-signal-safe calls only.
void ToolProfileRemoveNow();

// ---- output files ----------------------------------------------------------
// Outputs are written to temporary files beside their final names and moved
// into place only when the whole run has succeeded, so a failed run leaves
// neither partial files nor damaged old ones.
// The characters the temporary name adds to the final one: "." before it,
// ".part-XXXXXX" after it.
enum { ToolTemporaryExtra = 13 };
// Open a temporary file for final; the descriptor, or -1 with a message.
int ToolOutputOpen(const std::string& final, std::string* temporary);
// Give every temporary file the mode the umask asks for and move it into
// place. ToolOk or ToolRunFailed.
int ToolOutputsCommit();
// Delete every temporary file.
void ToolOutputsDiscard();
// The same from a signal handler: async-signal-safe calls only.
void ToolOutputsDiscardNow();
// Write all of data to fd and close it. 1 on success; on failure a message.
int ToolWriteAll(int fd, const void* data, size_t size, const std::string& final);

// The three snapshot files of the current screen. 1 on success.
int ToolWritePng(const std::string& final);
int ToolWriteIndices(const std::string& final);
int ToolWritePalette(const std::string& final);

// ---- the animated GIF --------------------------------------------------------
// Open the GIF for frames of width x height. 1 on success.
int ToolGifOpen(const std::string& final, int width, int height, int frames, int fps);
// Add the current screen as the next frame. 1 on success.
int ToolGifAddFrame();
// Finish the file. 1 on success.
int ToolGifClose();
// Drop a GIF that is still open (after a failure).
void ToolGifAbandon();

// Delay in hundredths of a second of frame number index (from 0) at fps
// frames per second: the frames' start times are rounded to the nearest
// hundredth, so the delays add up to the true length.
int ToolGifFrameDelay(int index, int fps);
// Colour map of a true-colour frame: indices (one per pixel) into map
// (XRGB), count entries. Exact when the frame has at most 256 colours,
// otherwise a 3-3-2 cube. Returns the entry count.
int ToolQuantise(const uint32_t* pixels, size_t count, uint8_t* indices, uint32_t* map);

// The largest GIF written without --force, in bytes: 2 GiB.
constexpr unsigned long long ToolGifLimit = 1ull << 31;
// From the options' check: the most bytes a GIF of frames frames of
// width x height can take as the writer codes it (every LZW code of 12 bits
// carrying one pixel, with its clear codes, block lengths, a 256-entry
// colour table and the frame's headers).
unsigned long long ToolGifSizeBound(int width, int height, int frames);

// Report a problem: "moiray-render: " + text, on stderr, on a line of its
// own (a progress bar on the line is ended first).
void ToolError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// From the GIF writer at each frame and the run's clock check: the bar
// "moiray-render: what [####....] 42% done/total unit" rewritten in place
// on stderr when its percentage changes, ended by a newline at the total.
void ToolProgress(const char* what, long long done, long long total, const char* unit);
// End a bar still open (a failed or interrupted run); nothing otherwise.
void ToolProgressBreak();
// 1 while a bar is on the line (read by the fault handler as well).
int ToolProgressShown();
