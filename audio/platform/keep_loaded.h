// Keeping the library in memory for a thread of it that outlives PN_UnInit.
#pragma once

namespace phonora {

// From now on the library is not unloaded, also when the host closes it: a thread of
// it that was left behind (a write held in the kernel) still runs its code. Once is
// enough; later calls do nothing.
void KeepLibraryLoaded();

}  // namespace phonora
