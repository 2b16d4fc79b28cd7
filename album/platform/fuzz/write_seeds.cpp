// Writes the fixture files of every format into a folder (made when missing), as
// the fuzzer's corpus.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  int index = 0;
  // The hostile files as well: the fuzzer's allocation limit then catches a loader
  // that lets a forged header allocate gigabytes again.
  for (const auto& seeds : {fixtures::AllSeeds(), fixtures::HostileSeeds()})
    for (const fixtures::Bytes& seed : seeds)
      if (!fixtures::WriteFile(std::string(argv[1]) + "/seed" + std::to_string(index++), seed))
        return 1;
  return 0;
}
