/*
 * Builds the test ALSA setup. The constructor makes a private temporary folder and writes a fixed
 * pseudo-random byte file, known.bin, into it. PacerConfigText turns device descriptions into ALSA
 * configuration text whose capturing devices read that file. Install writes the text to a new file
 * and makes ALSA load it, so it needs a constructed environment. The destructor removes the folder
 * with everything in it.
 */
#include "support/alsa_test_env.h"

#include <alsa/asoundlib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace phonora_test {
namespace {

// Not a divisor of any block size, so block boundaries fall all over the data.
constexpr std::size_t kKnownDataBytes = 48271;

// Puts a backslash before each double quote and backslash, then wraps the text in quotes: a"b
// becomes "a\"b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

// Writes the items space-separated in brackets, e.g. {8000, 44100} gives "[ 8000 44100 ]"; strings
// are quoted only when quote is set, and numbers never are.
template <typename T>
std::string List(const std::vector<T>& items, bool quote) {
  std::ostringstream out;
  out << "[";
  for (const T& item : items) {
    out << " ";
    if constexpr (std::is_same_v<T, std::string>) out << (quote ? Quoted(item) : item);
    else out << item;
  }
  out << " ]";
  return out.str();
}

}  // namespace

// An option line is written only when its field differs from the default, so an empty list or a
// zero leaves the plugin's own default in force.
std::string PacerConfigText(const std::vector<PacerDevice>& devices, const std::string& source) {
  std::ostringstream conf;
  conf << "pcm_type.pacer { lib " << Quoted(PACER_PLUGIN_PATH) << " }\n";
  for (const PacerDevice& d : devices) {
    conf << "pcm." << d.name << " {\n  type pacer\n";
    if (!d.silent) conf << "  source " << Quoted(source) << "\n";
    if (!d.formats.empty()) conf << "  formats " << List(d.formats, true) << "\n";
    if (!d.rates.empty()) conf << "  rates " << List(d.rates, false) << "\n";
    if (!d.channels.empty()) conf << "  channels " << List(d.channels, false) << "\n";
    if (d.failAfterFrames) conf << "  fail_after " << d.failAfterFrames << "\n";
    if (d.speed != 1) conf << "  speed " << d.speed << "\n";
    if (d.holdAtFrames) conf << "  hold_at " << d.holdAtFrames << " hold_ms " << d.holdMs << "\n";
    if (!d.sink.empty()) conf << "  sink " << Quoted(d.sink) << "\n";
    // The lock path joins the source path and the device name, so each exclusive device gets its
    // own lock file.
    if (d.exclusive) conf << "  exclusive " << Quoted(source + "." + d.name + ".lock") << "\n";
    if (d.hint) {
      // Software PCMs carry their direction in the description, after "|IOID".
      std::string description = d.description;
      if (!d.ioid.empty()) description += "|IOID" + d.ioid;
      conf << "  hint {\n    show on\n    description " << Quoted(description) << "\n  }\n";
    }
    conf << "}\n";
  }
  return conf.str();
}

AlsaTestEnv::AlsaTestEnv() {
  std::string pattern = (std::filesystem::temp_directory_path() / "phonora-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed; nothing later
  // works without the folder, hence the throw.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  known_.resize(kKnownDataBytes);
  // A fixed seed, so the known bytes are identical in every run and every process.
  std::uint32_t state = 12345;
  for (auto& byte : known_) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  std::ofstream(Path("known.bin"), std::ios::binary)
      .write(reinterpret_cast<const char*>(known_.data()),
             static_cast<std::streamsize>(known_.size()));
}

AlsaTestEnv::~AlsaTestEnv() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void AlsaTestEnv::Install(const std::vector<PacerDevice>& devices) {
  // A new file name each time, so that ALSA sees a changed configuration.
  static int generation = 0;
  std::string path = Path("asound-" + std::to_string(++generation) + ".conf");
  std::ofstream(path) << PacerConfigText(devices, Path("known.bin"));
  // Overwrites any earlier value; freeing the global configuration next makes ALSA's next call
  // read the new file.
  setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
  snd_config_update_free_global();
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace phonora_test
