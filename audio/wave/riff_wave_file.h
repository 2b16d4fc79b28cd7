// CRiffWaveFile: writes one WAV file, a RIFF "WAVE" form with "fmt ", "fact" and
// "data" chunks; the sample bytes go straight into the RIFF file's I/O buffer.
// Destroying the writer finishes the file (chunk sizes, pad byte, "fact" value 0).
// One thread at a time; the caller keeps Write, Close and destruction apart.
#pragma once

#include <cstdint>

#include "phonora.h"
#include "platform/hresult.h"
#include "platform/riff_io.h"

class CRiffWaveFile {
 public:
  static constexpr std::int32_t kModeRead = 1;
  static constexpr std::int32_t kModeWrite = 2;

  CRiffWaveFile() = default;
  ~CRiffWaveFile();
  CRiffWaveFile(const CRiffWaveFile&) = delete;
  CRiffWaveFile& operator=(const CRiffWaveFile&) = delete;

  // Creates (or truncates) path and writes the header. With a non-PCM tag, format
  // must be followed in memory by its cbSize extra bytes. S_OK or E_FAIL; only
  // write mode is served (E_INVALIDARG otherwise).
  phonora::HRESULT Open(const char* path, const WAVEFORMATEX* format, std::int32_t mode);
  // Appends bytes to the "data" chunk; *written counts the bytes stored, also on failure.
  phonora::HRESULT Write(std::uint32_t bytes, const std::uint8_t* data, std::uint32_t* written);
  // Finishes and closes the file; CO_E_NOTINITIALIZED without one.
  phonora::HRESULT Close();

 private:
  phonora::HRESULT WriteHeader(const WAVEFORMATEX* format);

  phonora::RiffFile* m_hFile = nullptr;
  phonora::RiffChunk m_chunk;
  phonora::RiffChunk m_riffChunk;
  phonora::RiffBufferInfo m_bufferInfo;
  std::int32_t m_nMode = 0;
};
