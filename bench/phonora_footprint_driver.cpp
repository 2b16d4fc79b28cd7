// The library's side of the footprint benchmark (bench/phonora_footprint.py): plays a
// file or records for a while through the exports of libPhonora.so, as a host does, and
// prints how often the callback came.
//   phonora_footprint_driver play <file>
//   phonora_footprint_driver record <wav> <seconds>   (device 0, 44100 Hz 16-bit stereo)
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "phonora.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_ended = false;
unsigned long g_calls = 0;

// Wakes the waiting main thread only at the end, as a host's callback that updates a
// display would not wake a thread of its own either.
int OnProgress(unsigned int ms, long value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_calls;
  if ((ms == 0 && value == 100) || value < 0) {
    g_ended = true;
    g_changed.notify_all();
  }
  return 0;
}

int Play(const char* path) {
  const auto start = std::chrono::steady_clock::now();
  if (PN_PlayFile(path, OnProgress) != 1) return 1;
  {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_changed.wait(lock, [] { return g_ended; });
  }
  PN_StopPlay(nullptr);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "callbacks: %lu in %.1f s\n", g_calls, took.count());
  return 0;
}

int Record(const char* path, int seconds) {
  if (PN_Init() != 1 || PN_GetDeviceNum() < 1 || PN_SelectDevice(0) != 0) return 1;
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 44100 * 4;
  PN_SelectAudioSetting(&f);
  if (PN_Record(path, OnProgress) != 1) return 1;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  PN_StopRecord(nullptr);
  std::fprintf(stderr, "callbacks: %lu in %d s, recorded %ld ms\n", g_calls, seconds,
               PN_GetAudioTime(nullptr));
  PN_UnInit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rc = 2;
  if (argc == 3 && std::strcmp(argv[1], "play") == 0) rc = Play(argv[2]);
  else if (argc == 4 && std::strcmp(argv[1], "record") == 0)
    rc = Record(argv[2], std::atoi(argv[3]));
  else std::fprintf(stderr, "usage: %s play <file> | record <wav> <seconds>\n", argv[0]);
  PN_UnInit();
  return rc;
}
