// Loads a library by its soname alone, as a host whose loader path holds the installed
// libraries does, and resolves the names it exports.
//
//   dlopen_check LIBDIR SONAME SYMBOL...
//
// Fails unless the library found is the one in LIBDIR and every SYMBOL resolves in it.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LIBDIR SONAME SYMBOL...\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[2], dlerror());
    return 1;
  }
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) {
    std::fprintf(stderr, "no link map for %s\n", argv[2]);
    return 1;
  }
  namespace fs = std::filesystem;
  const fs::path loaded = fs::canonical(map->l_name);
  const fs::path expected = fs::canonical(fs::path(argv[1]) / argv[2]);
  if (loaded != expected) {
    std::fprintf(stderr, "%s came from %s, not from %s\n", argv[2], loaded.c_str(),
                 expected.c_str());
    return 1;
  }
  int missing = 0;
  for (int i = 3; i < argc; ++i)
    if (!dlsym(library, argv[i])) {
      std::fprintf(stderr, "%s: no %s\n", argv[2], argv[i]);
      ++missing;
    }
  std::printf("%s (%s): %d names resolved\n", argv[2], loaded.c_str(), argc - 3 - missing);
  dlclose(library);
  return missing == 0 ? 0 : 1;
}
