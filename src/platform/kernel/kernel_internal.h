// What the files of the kernel share beyond platform.h: the profile
// directory's making, for the profile writer (profile.cpp) and the
// single-copy lock beside control.ini (startup.cpp).
#pragma once

#include <string>

// Make dir and the directories above it that are missing, each flushed into
// its parent and each its owner's alone (0700) whatever the umask. 1 when
// dir is a directory now (one that was there keeps its mode); 0 when it
// cannot be made, after a line on stderr when a directory made cannot be
// given its owner's bits.
int MakeProfileDirectory(const std::string& dir);
