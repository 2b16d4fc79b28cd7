// The shared library as a host loads it: the entry points work through dlopen (that
// they are the only exports is checked against upload/exports.txt).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "upload.h"

namespace {

// The values hosts compare against: a changed number breaks every host silently.
static_assert(UL_OK == 1 && UL_ABORTED == 0);
static_assert(static_cast<unsigned>(UL_E_CONNECT) == 0x80000001U);
static_assert(static_cast<unsigned>(UL_E_NO_REMOTE_DIR) == 0x80000002U);
static_assert(static_cast<unsigned>(UL_E_TRANSFER) == 0x80000003U);
static_assert(static_cast<unsigned>(UL_E_OPEN_LOCAL) == 0x80000004U);
static_assert(static_cast<unsigned>(UL_E_CREATE_REMOTE) == 0x80000005U);
static_assert(static_cast<unsigned>(UL_E_INTERNET) == 0x80000007U);
static_assert(static_cast<unsigned>(UL_E_MAKE_DIR) == 0x80000008U);
static_assert(static_cast<unsigned>(UL_E_ENTER_DIR) == 0x80000009U);
static_assert(static_cast<unsigned>(UL_E_CANCELLED) == 0x80008001U);
constexpr unsigned kWmUser = 0x400;
static_assert(UM_UPLOAD_CONNECTING == kWmUser + 3300 && UM_UPLOAD_CONNECTED == kWmUser + 3301);
static_assert(UM_UPLOAD_FILE_EXISTS == kWmUser + 3302 && UM_UPLOAD_DIR_EXISTS == kWmUser + 3303);

TEST(UploadExport, CallsThroughDlopen) {
  void* library = dlopen(UPLOAD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto upload = reinterpret_cast<decltype(&UL_UploadFiles)>(dlsym(library, "UL_UploadFiles"));
  const auto setHook =
      reinterpret_cast<decltype(&UL_SetMessageBoxHook)>(dlsym(library, "UL_SetMessageBoxHook"));
  ASSERT_NE(upload, nullptr);
  ASSERT_NE(setHook, nullptr);
  setHook(nullptr, nullptr);
  char buffer[1024] = "unchanged";
  EXPECT_EQ(upload("/tmp", "http://127.0.0.1:1/", "u", "p", "/", buffer, nullptr, nullptr),
            UL_E_CONNECT);
  EXPECT_STREQ(buffer, "");
  dlclose(library);
}

}  // namespace
