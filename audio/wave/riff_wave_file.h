// CRiffWaveFile: writes one WAV file, a RIFF "WAVE" form with "fmt ", "fact" and
// "data" chunks; the sample bytes go straight into the RIFF file's I/O buffer.
// Destroying the writer finishes the file (chunk sizes, pad byte, "fact" value 0).
// One thread at a time; the caller keeps Write, Close and destruction apart.
#pragma once

#include <cstdint>
#include <memory>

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

  // Write mode: creates (or truncates) path and writes the header. With a non-PCM
  // tag, format must be followed in memory by its cbSize extra bytes. S_OK or E_FAIL.
  // Read mode (format ignored): opens an existing WAV file, takes its format and
  // finds its "data" chunk. S_OK, E_FAIL, or E_INVALIDARG for a null path.
  phonora::HRESULT Open(const char* path, const WAVEFORMATEX* format, std::int32_t mode);
  // Appends bytes to the "data" chunk; *written counts the bytes stored, also on failure.
  phonora::HRESULT Write(std::uint32_t bytes, const std::uint8_t* data, std::uint32_t* written);
  // Finishes and closes the file; CO_E_NOTINITIALIZED without one.
  phonora::HRESULT Close();

  // Read mode: the file's format record (18 + cbSize bytes), or null; the size of
  // its "data" chunk.
  const WAVEFORMATEX* ReadFormat() const {
    return reinterpret_cast<const WAVEFORMATEX*>(m_pReadFormat.get());
  }
  std::uint32_t DataSize() const { return m_dwDataSize; }

 private:
  phonora::HRESULT WriteHeader(const WAVEFORMATEX* format);
  phonora::HRESULT ReadHeader();
  phonora::HRESULT RewindData();

  std::unique_ptr<std::uint8_t[]> m_pReadFormat;
  phonora::RiffFile* m_hFile = nullptr;
  phonora::RiffChunk m_chunk;
  phonora::RiffChunk m_riffChunk;
  std::uint32_t m_dwDataSize = 0;
  phonora::RiffBufferInfo m_bufferInfo;
  std::int32_t m_nMode = 0;
};
