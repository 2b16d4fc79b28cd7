// Replays the fuzz entry over the files of corpus folders, each as it is and in a
// fixed number of mutations from a fixed seed, without libFuzzer; each file is also
// loaded from its path with a need of a quarter of its size, so that a JPEG takes
// the reduced decode. The memcheck test runs it under valgrind, which sees what the
// sanitizers do not: a decision or a pixel taken from uninitialised memory.
//   rastera_replay <mutations per file> <folder>...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "fuzz_entry.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <mutations per file> <folder>...\n", argv[0]);
    return 2;
  }
  const int mutations = std::atoi(argv[1]);
  std::vector<std::filesystem::path> files;
  for (int i = 2; i < argc; ++i)
    for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
      if (entry.is_regular_file()) files.push_back(entry.path());
  // In name order, so that a run can be repeated.
  std::sort(files.begin(), files.end());
  std::mt19937 random(20261215);
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const fixtures::Bytes file{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(file.data(), file.size());
    const RaNeed quarter = [](int width, int height, int* needWidth, int* needHeight) {
      *needWidth = width / 4, *needHeight = height / 4;
    };
    RaImagePtr loaded(RA_GetFileDibFitted(path.c_str(), true, quarter, nullptr, nullptr));
    if (loaded) UseEveryPixel(loaded.get());
    for (int round = 0; round < mutations; ++round) {
      fixtures::Bytes mutated = file;
      fixtures::Mutate(mutated, random);
      LLVMFuzzerTestOneInput(mutated.data(), mutated.size());
    }
  }
  std::printf("%zu files, %d mutations each\n", files.size(), mutations);
  return files.empty() ? 1 : 0;
}
