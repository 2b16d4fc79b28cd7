// The sixteen probe formats: number / 4 picks the rate (8000, 11025, 22050, 44100 Hz),
// number % 4 the sample size and channels (8-bit mono, 16-bit mono, 8-bit stereo,
// 16-bit stereo).
#pragma once

#include "phonora.h"

// Fills rate, bits, channels, block alignment and bytes per second; leaves the tag and
// cbSize to the caller.
void FormatIndexToWaveFormat(int number, WAVEFORMATEX* format);
