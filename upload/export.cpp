// The library's exports. No exception leaves them: a failure that is not an FTP one
// (memory exhaustion) answers like a failed allocation of the uploader.
#include <new>

#include "ftp_uploader.h"
#include "host_window.h"
#include "upload.h"

namespace {

std::string TextOf(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

int UL_UploadFiles(const char* localPath, const char* url, const char* user, const char* password,
                   const char* remoteDir, char* errorText, HWND window,
                   UploadProgressProc progress) {
  try {
    auto uploader = std::make_unique<ul::CFtpUploader>();
    const int result = uploader->Upload(TextOf(localPath), TextOf(url), TextOf(user),
                                        TextOf(password), TextOf(remoteDir), window, progress);
    if (result != UL_OK) uploader->GetErrorText(errorText);
    return result;
  } catch (...) {
    return UL_ABORTED;
  }
}

void UL_SetMessageBoxHook(UL_MessageBoxHook hook, void* user) {
  ul::host::SetMessageBoxHook(hook, user);
}
