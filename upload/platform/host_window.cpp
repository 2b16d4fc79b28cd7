/*
 * Hands window messages straight to the window's procedure and routes message boxes to the host's
 * hook, copying hook and user pointer under the mutex so that the hook itself runs unlocked.
 */
#include "host_window.h"

#include <cstdio>
#include <mutex>

namespace ul::host {

namespace {

constexpr int kButtonOk = 1;

std::mutex g_hookMutex;
UL_MessageBoxHook g_hook = nullptr;
void* g_hookUser = nullptr;

}  // namespace

LRESULT SendMessageToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr || window->procedure == nullptr) return 0;
  return window->procedure(window, message, wParam, lParam);
}

int ShowMessageBox(const char* text, const char* caption, unsigned int style) {
  UL_MessageBoxHook hook;
  void* user;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
    user = g_hookUser;
  }
  if (hook != nullptr) return hook(text, caption, style, user);
  // Without a hook the box is printed and answered as if OK was pressed.
  std::fprintf(stderr, "%s: %s\n", caption, text);
  return kButtonOk;
}

void SetMessageBoxHook(UL_MessageBoxHook hook, void* user) {
  std::lock_guard lock(g_hookMutex);
  g_hook = hook;
  g_hookUser = user;
}

}  // namespace ul::host
