// CRiffWaveFile: writes one WAV file, a RIFF "WAVE" form with "fmt ", "fact" and
// "data" chunks. WriteParts hands the sample bytes to the system in vectored writes
// without a copy; Write stores them in the RIFF file's I/O buffer.
// Destroying the writer finishes the file (chunk sizes, pad byte, "fact" value 0).
// One thread at a time; the caller keeps Write, Close and destruction apart.
//
// While the file is written, UpdateHeader brings the RIFF and "data" sizes up to date
// with the sample bytes written so far, so a file whose writer never closes it (the
// process is killed) still reads up to that point. Nothing is forced out of the
// system's cache: that would cost the disk and the processor on every update.
//
// A file that cannot grow (a full disk, a size limit) is still finished: Close keeps
// the sample bytes that reached the disk, cut to whole frames, and writes sizes that
// say exactly that; patching the header takes no new space. The "data" chunk never
// grows past what the 32-bit RIFF sizes can state.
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

  // Write mode: creates (or truncates) path and writes the whole header in one write,
  // with the valid sizes of an empty "data" chunk. With a non-PCM
  // tag, format must be followed in memory by its cbSize extra bytes. S_OK or E_FAIL.
  // Read mode (format ignored): opens an existing WAV file, takes its format and
  // finds its "data" chunk. S_OK, E_FAIL, or E_INVALIDARG for a null path.
  phonora::HRESULT Open(const char* path, const WAVEFORMATEX* format, std::int32_t mode);
  // Appends bytes to the "data" chunk; *written counts the bytes stored, also on failure.
  // E_WRITE_FAILED when the I/O buffer cannot be written out (the next Write tries
  // again); E_FILE_TOO_LARGE when the bytes would take the chunk past DataLimit(): the
  // bytes up to the limit are stored, the rest dropped.
  phonora::HRESULT Write(std::uint32_t bytes, const std::uint8_t* data, std::uint32_t* written);
  // Appends `count` parts to the "data" chunk in as few system calls as it takes (the
  // recorder's blocks go out without a copy). Results as for Write; after a failure
  // *written counts the whole frames that reached the file, and the next write goes on
  // after them.
  phonora::HRESULT WriteParts(const std::uint8_t* const* parts, const std::uint32_t* sizes,
                              int count, std::uint32_t* written);
  // Finishes and closes the file; CO_E_NOTINITIALIZED without one. E_WRITE_FAILED
  // when the last sample bytes could not reach the disk (the file is finished with
  // what did), E_FAIL when the file could not be finished.
  phonora::HRESULT Close();
  // Write mode: writes the stored sample bytes out, then the RIFF and "data" sizes
  // that count them into the header (the "fact" value stays 0xFFFFFFFF until Close). S_OK;
  // E_WRITE_FAILED when the bytes or the sizes cannot be written (as for Write, the next call tries
  // again); CO_E_NOTINITIALIZED without a file.
  phonora::HRESULT UpdateHeader();

  // Most sample bytes the open file takes: a whole number of frames, even (no pad
  // byte), with the RIFF size still below 2^32.
  std::uint32_t DataLimit() const { return m_dwDataLimit; }
  // Tests: lowers the limit of files opened from now on (0: back to the format's own).
  static void LimitDataForTesting(std::uint32_t bytes);

  // Read mode: the file's format record (18 + cbSize bytes), or null. The size of its
  // "data" chunk: in read mode as found, in write mode as Close finished it (0 before).
  const WAVEFORMATEX* ReadFormat() const {
    return reinterpret_cast<const WAVEFORMATEX*>(m_pReadFormat.get());
  }
  std::uint32_t DataSize() const { return m_dwDataSize; }

 private:
  phonora::HRESULT WriteHeader(const WAVEFORMATEX* format);
  phonora::HRESULT ReadHeader();
  phonora::HRESULT RewindData();
  phonora::HRESULT KeepWhatReachedTheDisk();
  phonora::HRESULT CutToWholeFrames();

  std::unique_ptr<std::uint8_t[]> m_pReadFormat;
  phonora::RiffFile* m_hFile = nullptr;
  phonora::RiffChunk m_chunk;
  phonora::RiffChunk m_riffChunk;
  std::uint32_t m_dwDataSize = 0;
  phonora::RiffBufferInfo m_bufferInfo;
  std::int32_t m_nMode = 0;
  std::uint32_t m_dwFrameUnit = 2;  // sample bytes are kept in multiples of this
  std::uint32_t m_dwDataLimit = 0;
  std::uint32_t m_dwDataStored = 0;  // sample bytes accepted by Write
};
