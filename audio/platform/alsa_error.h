// One wording for every ALSA failure of the library: the step that failed, the device
// and ALSA's own text, as in: set channels on "mic": Invalid argument.
#pragma once

#include <alsa/asoundlib.h>

#include <string>

namespace phonora {

inline std::string AlsaFailureText(const char* step, const std::string& device, int err) {
  return std::string(step) + " on \"" + device + "\": " + snd_strerror(err);
}

}  // namespace phonora
