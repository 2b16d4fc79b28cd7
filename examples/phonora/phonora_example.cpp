// Example host for libPhonora: loads the library with dlopen, lists the capture devices
// and the formats of the chosen one, records a WAV file and plays it back.
//
//   phonora_example [--device TEXT] [--seconds S] OUTPUT.wav
//
// --device picks the first device whose description holds TEXT (default: the first
// device listed); --seconds is the length of the recording (default 2). The format is
// the last one the device offers in probe order: the highest rate, 16-bit stereo when
// the device takes it. Playback goes to ALSA's "default" device. On a machine without a
// sound card, run it with ALSA_CONFIG_PATH=build/examples/phonora/paced-devices.conf
// (see the README). The library is the one built with this example unless
// PHONORA_LIBRARY names another.
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "phonora.h"

namespace {

// The exports have C++ linkage: a host looks them up by their type-decorated names.
struct Exports {
  decltype(&PN_Init) init;
  decltype(&PN_UnInit) unInit;
  decltype(&PN_GetDeviceNum) getDeviceNum;
  decltype(&PN_GetDeviceList) getDeviceList;
  decltype(&PN_SelectDevice) selectDevice;
  decltype(&PN_GetAudioSettingNum) getAudioSettingNum;
  decltype(&PN_GetAudioSettingList) getAudioSettingList;
  decltype(&PN_SelectAudioSetting) selectAudioSetting;
  decltype(&PN_Record) record;
  decltype(&PN_StopRecord) stopRecord;
  decltype(&PN_GetAudioTime) getAudioTime;
  decltype(&PN_PlayFile) playFile;
  decltype(&PN_StopPlay) stopPlay;
};

template <typename Fn>
bool Resolve(void* library, const char* symbol, Fn& function) {
  function = reinterpret_cast<Fn>(dlsym(library, symbol));
  if (!function) std::fprintf(stderr, "no %s in the library\n", symbol);
  return function != nullptr;
}

bool ResolveAll(void* library, Exports& pn) {
  return Resolve(library, "_Z7PN_Initv", pn.init) && Resolve(library, "_Z9PN_UnInitv", pn.unInit) &&
         Resolve(library, "_Z15PN_GetDeviceNumv", pn.getDeviceNum) &&
         Resolve(library, "_Z16PN_GetDeviceListPPc", pn.getDeviceList) &&
         Resolve(library, "_Z15PN_SelectDevicei", pn.selectDevice) &&
         Resolve(library, "_Z21PN_GetAudioSettingNumi", pn.getAudioSettingNum) &&
         Resolve(library, "_Z22PN_GetAudioSettingListiP12WAVEFORMATEX", pn.getAudioSettingList) &&
         Resolve(library, "_Z21PN_SelectAudioSettingP12WAVEFORMATEX", pn.selectAudioSetting) &&
         Resolve(library, "_Z9PN_RecordPKcPFijlE", pn.record) &&
         Resolve(library, "_Z13PN_StopRecordPKc", pn.stopRecord) &&
         Resolve(library, "_Z15PN_GetAudioTimePKc", pn.getAudioTime) &&
         Resolve(library, "_Z11PN_PlayFilePKcPFijlE", pn.playFile) &&
         Resolve(library, "_Z11PN_StopPlayPKc", pn.stopPlay);
}

// What the callbacks report. They run on the library's threads, so the main thread
// reads this under the mutex.
struct Progress {
  std::mutex mutex;
  std::condition_variable changed;
  long recordFailure = 0;      // a recording that ended on a failure: its code
  unsigned playedMs = 0;       // the last position reported by the player
  bool playbackEnded = false;  // the player's final (0, 100) call came
} g_progress;

int OnRecordProgress(unsigned int, long value) {
  // Every call but a failing last one carries 1.
  if (value != 1) {
    std::lock_guard lock(g_progress.mutex);
    g_progress.recordFailure = value;
  }
  return 0;
}

int OnPlayProgress(unsigned int milliseconds, long percent) {
  {
    std::lock_guard lock(g_progress.mutex);
    if (milliseconds == 0 && percent == 100) g_progress.playbackEnded = true;
    else g_progress.playedMs = milliseconds;
  }
  g_progress.changed.notify_all();
  return 0;
}

void PrintFormat(int index, const WAVEFORMATEX& format) {
  std::printf("  format %2d: %5u Hz, %2u-bit, %s\n", index, format.nSamplesPerSec,
              format.wBitsPerSample, format.nChannels == 1 ? "mono" : "stereo");
}

int Run(const Exports& pn, const std::string& deviceText, double seconds,
        const std::string& output) {
  const int deviceCount = pn.getDeviceNum();
  if (deviceCount <= 0) {
    std::fprintf(stderr, "no capture device\n");
    return 1;
  }
  std::vector<std::vector<char>> buffers(deviceCount,
                                         std::vector<char>(PN_DEVICE_DESCRIPTION_SIZE));
  std::vector<char*> list;
  for (auto& buffer : buffers) list.push_back(buffer.data());
  list.push_back(nullptr);
  pn.getDeviceList(list.data());
  int chosen = -1;
  for (int i = 0; i < deviceCount; ++i) {
    std::printf("device %d: %s\n", i, list[i]);
    if (chosen < 0 && std::strstr(list[i], deviceText.c_str())) chosen = i;
  }
  if (chosen < 0) {
    std::fprintf(stderr, "no device description holds \"%s\"\n", deviceText.c_str());
    return 1;
  }

  std::printf("recording from device %d\n", chosen);
  if (const long result = pn.selectDevice(chosen); result != 0) {
    std::fprintf(stderr, "cannot open the device: 0x%08lx\n", result & 0xFFFFFFFFL);
    return 1;
  }
  const int formatCount = pn.getAudioSettingNum(0);
  if (formatCount <= 0) {
    std::fprintf(stderr, "the device takes none of the probe formats\n");
    return 1;
  }
  std::vector<WAVEFORMATEX> formats(formatCount);
  pn.getAudioSettingList(0, formats.data());
  for (int i = 0; i < formatCount; ++i) PrintFormat(i, formats[i]);
  WAVEFORMATEX format = formats.back();
  pn.selectAudioSetting(&format);
  std::printf("format %d chosen\n", formatCount - 1);

  if (const int started = pn.record(output.c_str(), OnRecordProgress); started != 1) {
    std::fprintf(stderr, "cannot start recording: 0x%08x\n", static_cast<unsigned>(started));
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  pn.stopRecord(nullptr);
  {
    std::lock_guard lock(g_progress.mutex);
    if (g_progress.recordFailure != 0) {
      std::fprintf(stderr, "the recording failed: 0x%08lx\n",
                   g_progress.recordFailure & 0xFFFFFFFFL);
      return 1;
    }
  }
  std::printf("recorded %ld ms into %s\n", pn.getAudioTime(nullptr), output.c_str());

  std::printf("playing it back on ALSA's \"default\" device\n");
  if (pn.playFile(output.c_str(), OnPlayProgress) != 1) {
    std::fprintf(stderr, "cannot start playback\n");
    return 1;
  }
  std::unique_lock lock(g_progress.mutex);
  // The player ends by itself at the end of the file; a stuck device is given up on.
  const auto patience = std::chrono::duration<double>(seconds + 10);
  const bool ended =
      g_progress.changed.wait_for(lock, patience, [] { return g_progress.playbackEnded; });
  const unsigned playedMs = g_progress.playedMs;
  lock.unlock();
  pn.stopPlay(nullptr);  // waits for the play thread; after the end it has nothing to do
  if (!ended) {
    std::fprintf(stderr, "playback did not end\n");
    return 1;
  }
  std::printf("played to %u ms\n", playedMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string deviceText;
  double seconds = 2;
  std::string output;
  bool usable = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--device" && i + 1 < argc) deviceText = argv[++i];
    else if (arg == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (output.empty() && arg.rfind("--", 0) != 0) output = arg;
    else usable = false;
  }
  if (!usable || output.empty() || !(seconds > 0 && seconds <= 3600)) {
    std::fprintf(stderr, "usage: %s [--device TEXT] [--seconds S] OUTPUT.wav\n", argv[0]);
    return 2;
  }

  const char* path = std::getenv("PHONORA_LIBRARY");
  void* library = dlopen(path ? path : PHONORA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load the library: %s\n", dlerror());
    return 1;
  }
  Exports pn{};
  if (!ResolveAll(library, pn)) return 1;
  if (pn.init() != 1) {
    std::fprintf(stderr, "PN_Init failed\n");
    return 1;
  }
  const int status = Run(pn, deviceText, seconds, output);
  // Stops whatever still runs; required before the library is unloaded.
  pn.unInit();
  dlclose(library);
  return status;
}
