// Test ALSA environment: a private folder holding an ALSA configuration with virtual
// devices of the pacer test plugin, and the known data those devices capture in a
// loop. Install() points ALSA at the configuration (ALSA_CONFIG_PATH) and makes it
// reload; it replaces the system configuration, so only these devices exist.
//
// Each test process makes its own folder, so tests may run in parallel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phonora_test {

struct PacerDevice {
  std::string name;                   // the PCM's name
  std::string description;            // hint description (may hold line breaks)
  bool hint = true;                   // false: no hint block, not listed
  std::string ioid;                   // "" both directions, "Input" or "Output"
  std::vector<std::string> formats;   // empty: U8 and S16_LE
  std::vector<unsigned> rates;        // empty: 8000 11025 22050 44100 48000
  std::vector<unsigned> channels;     // empty: 1 and 2
  unsigned long failAfterFrames = 0;  // 0: never fails
  unsigned speed = 1;                 // clock speed-up
  std::string sink;                   // playback: file that receives what is played
  bool exclusive = false;             // one open at a time (a second open is busy)
  bool silent = false;                // capture silence instead of the known data
  unsigned long holdAtFrames = 0;     // once this many frames moved, the clock jumps on
  unsigned holdMs = 0;                // by this long, as if the reader had been held
};

class AlsaTestEnv {
 public:
  AlsaTestEnv();
  ~AlsaTestEnv();
  AlsaTestEnv(const AlsaTestEnv&) = delete;
  AlsaTestEnv& operator=(const AlsaTestEnv&) = delete;

  void Install(const std::vector<PacerDevice>& devices);
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  const std::string& Folder() const { return folder_; }
  // The bytes every capture delivers, repeating from the start of each opened stream.
  const std::vector<std::uint8_t>& KnownData() const { return known_; }
  std::uint8_t KnownByte(std::uint64_t index) const { return known_[index % known_.size()]; }

 private:
  std::string folder_;
  std::vector<std::uint8_t> known_;
};

// The ALSA configuration text for the devices (for tests that write their own file).
std::string PacerConfigText(const std::vector<PacerDevice>& devices, const std::string& source);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

}  // namespace phonora_test
