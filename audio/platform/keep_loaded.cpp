#include "platform/keep_loaded.h"

#include <dlfcn.h>

#include <mutex>

namespace phonora {

void KeepLibraryLoaded() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&KeepLibraryLoaded), &self) == 0 || !self.dli_fname) return;
    // Already loaded, so nothing is loaded; the handle is never closed, and the flag
    // keeps the library mapped past the host's last dlclose.
    dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  });
}

}  // namespace phonora
