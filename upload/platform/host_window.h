// The host's window and message box as the uploader sees them: a message is a
// synchronous call of the host window's procedure; a message box goes to the hook the
// host set with UL_SetMessageBoxHook, or to standard error.
#pragma once

#include "upload.h"

namespace ul::host {

// Calls the window's procedure on this thread; 0 for a window without one.
LRESULT SendMessageToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// style 0 is an OK button without icon; returns the button (1 for OK).
int ShowMessageBox(const char* text, const char* caption, unsigned int style);

void SetMessageBoxHook(UL_MessageBoxHook hook, void* user);

}  // namespace ul::host
