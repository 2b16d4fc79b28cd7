// Example host for libUpload: loads the library with dlopen and sends a local file or a
// whole folder tree to a directory on an FTP server.
//
//   UPLOAD_PASSWORD=secret upload_example LOCAL_PATH URL USER REMOTE_DIR
//
// URL is "host", "host:port" or "ftp://host[:port]"; REMOTE_DIR must exist on the server
// (a folder's content goes into it, its subfolders become subdirectories). The password
// comes from the environment so that it never shows in a process listing. The example's
// window answers yes to both questions the library asks: an existing remote file is
// overwritten and an existing remote directory replaced. The library is the one built
// with this example unless UPLOAD_LIBRARY names another.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "upload.h"

namespace {

using UploadFn = decltype(&UL_UploadFiles);

// The window procedure: the library calls it synchronously on the uploading thread.
LRESULT OnMessage(HWND, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case UM_UPLOAD_CONNECTING: std::printf("connecting\n"); return 0;
    case UM_UPLOAD_CONNECTED: std::printf("connected\n"); return 0;
    case UM_UPLOAD_FILE_EXISTS:
      std::printf("%s exists on the server: overwriting it\n", reinterpret_cast<char*>(lParam));
      return 1;
    case UM_UPLOAD_DIR_EXISTS:
      std::printf("directory %s exists on the server: replacing it\n",
                  reinterpret_cast<char*>(lParam));
      return 1;
    default: return 0;
  }
}

// Called after every 1024-byte block: prints a line when a new file starts. A nonzero
// return would cancel the upload.
int OnProgress(float percent, const char* localFile) {
  static std::string current;
  if (localFile && current != localFile) {
    current = localFile;
    std::printf("%5.1f %%  sending %s\n", percent, localFile);
  } else if (!localFile && percent >= 100) {
    std::printf("100.0 %%  done\n");
  }
  return 0;
}

const char* ResultName(int result) {
  switch (result) {
    case UL_OK: return "UL_OK";
    case UL_ABORTED: return "UL_ABORTED";
    case UL_E_CONNECT: return "UL_E_CONNECT";
    case UL_E_NO_REMOTE_DIR: return "UL_E_NO_REMOTE_DIR";
    case UL_E_TRANSFER: return "UL_E_TRANSFER";
    case UL_E_OPEN_LOCAL: return "UL_E_OPEN_LOCAL";
    case UL_E_CREATE_REMOTE: return "UL_E_CREATE_REMOTE";
    case UL_E_INTERNET: return "UL_E_INTERNET";
    case UL_E_MAKE_DIR: return "UL_E_MAKE_DIR";
    case UL_E_ENTER_DIR: return "UL_E_ENTER_DIR";
    case UL_E_CANCELLED: return "UL_E_CANCELLED";
    default: return "an unknown code";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: UPLOAD_PASSWORD=... %s LOCAL_PATH URL USER REMOTE_DIR\n", argv[0]);
    return 2;
  }
  const char* path = std::getenv("UPLOAD_LIBRARY");
  void* library = dlopen(path ? path : UPLOAD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load the library: %s\n", dlerror());
    return 1;
  }
  // A C export: its symbol is the plain function name.
  auto upload = reinterpret_cast<UploadFn>(dlsym(library, "UL_UploadFiles"));
  if (!upload) {
    std::fprintf(stderr, "no UL_UploadFiles in the library\n");
    return 1;
  }
  const char* password = std::getenv("UPLOAD_PASSWORD");
  UL_HostWindow window{OnMessage, nullptr};
  char errorText[1024] = "";
  const int result = upload(argv[1], argv[2], argv[3], password ? password : "", argv[4], errorText,
                            &window, OnProgress);
  dlclose(library);
  if (result != UL_OK) {
    std::fprintf(stderr, "upload failed: %s (0x%08x)%s%s\n", ResultName(result),
                 static_cast<unsigned>(result), errorText[0] ? ": " : "", errorText);
    return 1;
  }
  std::printf("uploaded %s to %s in %s\n", argv[1], argv[2], argv[4]);
  return 0;
}
