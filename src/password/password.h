// The password lock.
#pragma once

#include "platform/win16.h"

// 1 when the saver may close, 0 when it must stay.
INT AskPassword(HWND window);
