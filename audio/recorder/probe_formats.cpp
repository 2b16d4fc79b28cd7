/*
 * Maps a probe number to one of sixteen PCM formats.
 */
#include "recorder/probe_formats.h"

void FormatIndexToWaveFormat(int number, WAVEFORMATEX* format) {
  static constexpr std::uint32_t kRates[] = {8000, 11025, 22050, 44100};
  static constexpr std::uint16_t kBits[] = {8, 16, 8, 16};
  static constexpr std::uint16_t kChannels[] = {1, 1, 2, 2};
  if (number < 0 || number >= PN_PROBE_FORMAT_COUNT) return;
  format->nSamplesPerSec = kRates[number / 4];
  format->wBitsPerSample = kBits[number % 4];
  format->nChannels = kChannels[number % 4];
  // Example: number 13 picks 44100 Hz and 16-bit mono, giving a block alignment of 2 and 88200
  // bytes per second.
  format->nBlockAlign = static_cast<std::uint16_t>(format->wBitsPerSample / 8 * format->nChannels);
  format->nAvgBytesPerSec = format->nSamplesPerSec * format->nBlockAlign;
}
