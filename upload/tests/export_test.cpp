// The shared library as a host loads it: only the two entry points are exported, and
// they work through dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "upload.h"

namespace {

TEST(UploadExport, OnlyTheEntryPointsAreExported) {
  const std::string command = std::string("nm -D --defined-only ") + UPLOAD_LIBRARY_PATH;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> functions;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char address[64], kind[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3 && std::string(kind) == "T")
      functions.insert(name);
  }
  pclose(pipe);
  const std::set<std::string> expected = {"UL_SetMessageBoxHook", "UL_UploadFiles"};
  EXPECT_EQ(functions, expected);
}

TEST(UploadExport, CallsThroughDlopen) {
  void* library = dlopen(UPLOAD_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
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
