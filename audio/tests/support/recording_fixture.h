// Shared pieces of the recorder tests: a recorder on a pacer device and the checks
// every finished recording must pass.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "phonora.h"
#include "support/alsa_test_env.h"
#include "support/wav_reader.h"

namespace phonora_test {

inline WAVEFORMATEX PcmFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<std::uint16_t>(bits / 8 * channels);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// Progress calls seen by the callback (a plain function: the library takes no context).
struct ProgressLog {
  std::mutex mutex;
  std::vector<std::pair<unsigned, long>> calls;
  std::atomic<int> count{0};
  std::atomic<int> sleepMs{0};         // how long each call blocks
  std::atomic<unsigned> sleepAtMs{0};  // block once when the time reaches this (0: never)
  std::atomic<int> sleepAtForMs{150};  // for this long
  // Runs inside the callback after the call was logged (a host that acts from it).
  std::atomic<void (*)(unsigned ms, long value)> hook{nullptr};

  static ProgressLog& Instance() {
    static ProgressLog log;
    return log;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
    count = 0;
    sleepMs = 0;
    sleepAtMs = 0;
    sleepAtForMs = 150;
    hook = nullptr;
  }
  static int Callback(unsigned ms, long value) {
    ProgressLog& log = Instance();
    {
      std::lock_guard<std::mutex> lock(log.mutex);
      log.calls.emplace_back(ms, value);
    }
    ++log.count;
    unsigned at = log.sleepAtMs.load();
    if (at && ms >= at && log.sleepAtMs.compare_exchange_strong(at, 0))
      std::this_thread::sleep_for(std::chrono::milliseconds(log.sleepAtForMs.load()));
    if (int pause = log.sleepMs.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    if (auto act = log.hook.load()) act(ms, value);
    return 0;
  }
  std::vector<std::pair<unsigned, long>> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

// Waits until `done()` holds (or a generous time passed); false on the time limit.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until the callback has been called `calls` times (or a generous time passed).
inline bool WaitForCalls(int calls, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return WaitUntil([calls] { return ProgressLog::Instance().count >= calls; }, limit);
}

// Waits until a call reports a failure (a negative second argument) and returns it;
// 0 when none came within the limit.
inline long WaitForFailure(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    for (auto [ms, value] : ProgressLog::Instance().Calls())
      if (value < 0) return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

// The failure came once, as the last call; every call before it reported progress.
inline void ExpectFailureReportedOnceAtTheEnd(long failure) {
  auto calls = ProgressLog::Instance().Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().second, failure);
  for (std::size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].second, 1) << i;
}

// A finished recording: well-formed, whole frames, and exactly the start of the stream
// the device captured.
inline void ExpectFinishedRecording(const AlsaTestEnv& env, const std::string& path,
                                    std::uint32_t frameBytes, std::uint32_t* dataBytes = nullptr) {
  ParsedWav wav = ParseWav(path);
  ASSERT_TRUE(wav.wellFormed) << path;
  EXPECT_EQ(wav.dataSize % frameBytes, 0u);
  for (std::size_t i = 0; i < wav.data.size(); ++i)
    ASSERT_EQ(wav.data[i], env.KnownByte(i)) << "byte " << i << " of " << wav.data.size();
  if (dataBytes) *dataBytes = wav.dataSize;
}

}  // namespace phonora_test
