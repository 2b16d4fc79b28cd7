#include "wave/riff_wave_file.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

using namespace phonora;

namespace {

std::atomic<std::uint32_t> g_testDataLimit{0};

// Whole frames, and an even count so that the chunk never needs a pad byte: a file
// cut short by a full disk must be finishable without one more byte of space.
std::uint32_t FrameUnitOf(const WAVEFORMATEX& format) {
  std::uint32_t unit =
      format.wFormatTag == WAVE_FORMAT_PCM && format.nBlockAlign ? format.nBlockAlign : 1;
  return unit % 2 ? unit * 2 : unit;
}

// The RIFF size counts everything after its own field: the header bytes from offset 8
// up to the samples, then the samples.
std::uint32_t DataLimitFor(std::uint32_t dataOffset, std::uint32_t unit) {
  std::uint64_t room = 0xFFFFFFFFull - (dataOffset - 8u);
  return static_cast<std::uint32_t>(room - room % unit);
}

// Closes a file whose writing could not go on; the writer then holds no file.
HRESULT Abandon(RiffFile** file) {
  RiffClose(*file);
  *file = nullptr;
  return E_FAIL;
}

}  // namespace

CRiffWaveFile::~CRiffWaveFile() { Close(); }

HRESULT CRiffWaveFile::Open(const char* path, const WAVEFORMATEX* format, std::int32_t mode) {
  if (!path) return E_INVALIDARG;
  if (m_hFile) Close();
  if (mode == kModeRead) {
    m_nMode = mode;
    m_pReadFormat.reset();
    m_hFile = RiffOpen(path, RIFF_ALLOCBUF | RIFF_READ);
    if (!m_hFile) return E_FAIL;
    HRESULT hr = ReadHeader();
    if (Succeeded(hr)) hr = RewindData();
    if (Failed(hr)) {
      RiffClose(m_hFile);
      m_hFile = nullptr;
    }
    return hr;
  }
  if (mode != kModeWrite || !format) return E_INVALIDARG;
  m_nMode = mode;
  m_hFile = RiffOpen(path, RIFF_ALLOCBUF | RIFF_READWRITE | RIFF_CREATE);
  if (!m_hFile) return E_FAIL;
  if (Failed(WriteHeader(format)) || RiffGetInfo(m_hFile, &m_bufferInfo) != RIFF_OK)
    return Abandon(&m_hFile);
  m_dwFrameUnit = FrameUnitOf(*format);
  m_dwDataLimit = DataLimitFor(m_chunk.dwDataOffset, m_dwFrameUnit);
  if (std::uint32_t test = g_testDataLimit.load())
    m_dwDataLimit = std::min(m_dwDataLimit, test - test % m_dwFrameUnit);
  m_dwDataStored = 0;
  m_dwDataSize = 0;
  return S_OK;
}

void CRiffWaveFile::LimitDataForTesting(std::uint32_t bytes) { g_testDataLimit.store(bytes); }

// The whole header in one write, with the sizes of an empty recording: a process that
// dies at any moment after the open leaves a file every reader opens, never one with a
// RIFF size of 0 or a header cut short.
HRESULT CRiffWaveFile::WriteHeader(const WAVEFORMATEX* format) {
  // PCM records end before cbSize; other tags carry cbSize and their extra bytes.
  const std::uint32_t record = format->wFormatTag == WAVE_FORMAT_PCM ? 16 : 18u + format->cbSize;
  const std::uint32_t recordPadded = record + (record & 1);
  const std::uint32_t dataOffset = 12 + 8 + recordPadded + 8 + 4 + 8;
  std::vector<std::uint8_t> header(dataOffset, 0);
  std::uint8_t* at = header.data();
  auto put32 = [&at](std::uint32_t value) {
    PutLE32(at, value);
    at += 4;
  };
  put32(MakeFourCC("RIFF"));
  put32(dataOffset - 8);
  put32(MakeFourCC("WAVE"));
  put32(MakeFourCC("fmt "));
  put32(record);
  std::memcpy(at, format, record);
  at += recordPadded;
  put32(MakeFourCC("fact"));
  put32(4);
  put32(0xFFFFFFFF);  // "length unknown" while the file grows; Close makes it 0
  put32(MakeFourCC("data"));
  put32(0);
  if (RiffWrite(m_hFile, header.data(), static_cast<long>(header.size())) !=
      static_cast<long>(header.size()))
    return E_FAIL;
  m_riffChunk = {};
  m_riffChunk.ckid = MakeFourCC("RIFF");
  m_riffChunk.cksize = dataOffset - 8;
  m_riffChunk.fccType = MakeFourCC("WAVE");
  m_riffChunk.dwDataOffset = 8;
  m_riffChunk.dwFlags = RIFF_DIRTY;
  m_chunk = {};
  m_chunk.ckid = MakeFourCC("data");
  m_chunk.dwDataOffset = dataOffset;
  m_chunk.dwFlags = RIFF_DIRTY;
  return S_OK;
}

HRESULT CRiffWaveFile::Write(std::uint32_t bytes, const std::uint8_t* data,
                             std::uint32_t* written) {
  if (!m_hFile) return CO_E_NOTINITIALIZED;
  if (!data || !written) return E_INVALIDARG;
  *written = 0;
  const std::uint32_t accepted = std::min(bytes, m_dwDataLimit - m_dwDataStored);
  while (*written < accepted) {
    if (m_bufferInfo.pchNext == m_bufferInfo.pchEndWrite) {
      m_bufferInfo.dwFlags |= RIFF_DIRTY;
      if (RiffAdvance(m_hFile, &m_bufferInfo, RIFF_WRITE) != RIFF_OK) return E_WRITE_FAILED;
    }
    auto room = static_cast<std::uint32_t>(m_bufferInfo.pchEndWrite - m_bufferInfo.pchNext);
    std::uint32_t run = std::min(room, accepted - *written);
    std::memcpy(m_bufferInfo.pchNext, data + *written, run);
    m_bufferInfo.pchNext += run;
    *written += run;
    m_dwDataStored += run;
  }
  return accepted < bytes ? E_FILE_TOO_LARGE : S_OK;
}

HRESULT CRiffWaveFile::WriteParts(const std::uint8_t* const* parts, const std::uint32_t* sizes,
                                  int count, std::uint32_t* written) {
  if (!m_hFile) return CO_E_NOTINITIALIZED;
  if (!parts || !sizes || !written || count < 0) return E_INVALIDARG;
  *written = 0;
  // Bytes already in the I/O buffer go first, in order.
  m_bufferInfo.dwFlags |= RIFF_DIRTY;
  if (RiffAdvance(m_hFile, &m_bufferInfo, RIFF_WRITE) != RIFF_OK) return E_WRITE_FAILED;
  std::vector<iovec> io;
  io.reserve(static_cast<std::size_t>(count));
  std::uint32_t room = m_dwDataLimit - m_dwDataStored;
  std::uint64_t asked = 0;
  for (int i = 0; i < count; ++i) {
    asked += sizes[i];
    const std::uint32_t take = std::min(room, sizes[i]);
    if (take == 0) continue;
    io.push_back({const_cast<std::uint8_t*>(parts[i]), take});
    room -= take;
  }
  bool failed = false;
  const std::uint64_t stored =
      RiffWriteParts(m_hFile, io.data(), static_cast<int>(io.size()), &failed);
  if (failed) {
    // Only whole frames count: the next write (or Close) goes on after the last one
    // that reached the file.
    CutToWholeFrames();
    const auto reached = static_cast<std::uint32_t>(RiffTell(m_hFile) - m_chunk.dwDataOffset);
    *written = reached > m_dwDataStored ? reached - m_dwDataStored : 0;
    m_dwDataStored = reached;
    return E_WRITE_FAILED;
  }
  m_dwDataStored += static_cast<std::uint32_t>(stored);
  *written = static_cast<std::uint32_t>(stored);
  return stored < asked ? E_FILE_TOO_LARGE : S_OK;
}

HRESULT CRiffWaveFile::UpdateHeader() {
  if (!m_hFile) return CO_E_NOTINITIALIZED;
  if (m_nMode != kModeWrite) return S_OK;
  m_bufferInfo.dwFlags |= RIFF_DIRTY;
  if (RiffAdvance(m_hFile, &m_bufferInfo, RIFF_WRITE) != RIFF_OK) return E_WRITE_FAILED;
  const std::uint64_t end = RiffTell(m_hFile);
  std::uint32_t sizes[2] = {static_cast<std::uint32_t>(end - m_chunk.dwDataOffset),
                            static_cast<std::uint32_t>(end - 8)};
  const long offsets[2] = {static_cast<long>(m_chunk.dwDataOffset) - 4, 4};
  bool written = true;
  for (int i = 0; i < 2 && written; ++i)
    written = RiffSeek(m_hFile, offsets[i], SEEK_SET) >= 0 && RiffWrite(m_hFile, &sizes[i], 4) == 4;
  // Back to the end of the samples whatever happened: the next bytes go there.
  if (RiffSeek(m_hFile, static_cast<long>(end), SEEK_SET) < 0) return Abandon(&m_hFile);
  return written ? S_OK : E_WRITE_FAILED;
}

HRESULT CRiffWaveFile::ReadHeader() {
  if (RiffDescend(m_hFile, &m_riffChunk, nullptr, 0) != RIFF_OK ||
      m_riffChunk.ckid != MakeFourCC("RIFF") || m_riffChunk.fccType != MakeFourCC("WAVE"))
    return E_FAIL;
  m_chunk = {};
  m_chunk.ckid = MakeFourCC("fmt ");
  if (RiffDescend(m_hFile, &m_chunk, &m_riffChunk, RIFF_FINDCHUNK) != RIFF_OK ||
      m_chunk.cksize < 16)
    return E_FAIL;
  WAVEFORMATEX head{};
  if (RiffRead(m_hFile, &head, 16) != 16) return E_FAIL;
  std::uint16_t extra = 0;
  if (head.wFormatTag != WAVE_FORMAT_PCM && RiffRead(m_hFile, &extra, 2) != 2) return E_FAIL;
  head.cbSize = extra;
  m_pReadFormat.reset(new (std::nothrow) std::uint8_t[18u + extra]);
  if (!m_pReadFormat) return E_FAIL;
  std::memcpy(m_pReadFormat.get(), &head, 18);
  if (extra && RiffRead(m_hFile, m_pReadFormat.get() + 18, extra) != extra) {
    m_pReadFormat.reset();
    return E_FAIL;
  }
  if (RiffAscend(m_hFile, &m_chunk, 0) != RIFF_OK) {
    m_pReadFormat.reset();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CRiffWaveFile::RewindData() {
  // Just behind the form type, then on to the "data" chunk.
  if (RiffSeek(m_hFile, static_cast<long>(m_riffChunk.dwDataOffset) + 4, SEEK_SET) < 0)
    return E_FAIL;
  m_chunk = {};
  m_chunk.ckid = MakeFourCC("data");
  if (RiffDescend(m_hFile, &m_chunk, &m_riffChunk, RIFF_FINDCHUNK) != RIFF_OK) return E_FAIL;
  m_dwDataSize = m_chunk.cksize;
  return S_OK;
}

HRESULT CRiffWaveFile::Close() {
  if (!m_hFile) return CO_E_NOTINITIALIZED;
  if (m_nMode == kModeRead) {
    RiffClose(m_hFile);
    m_hFile = nullptr;
    return S_OK;
  }
  m_bufferInfo.dwFlags |= RIFF_DIRTY;
  if (RiffSetInfo(m_hFile, &m_bufferInfo) != RIFF_OK) return Abandon(&m_hFile);
  HRESULT result = S_OK;
  if (RiffAscend(m_hFile, &m_chunk, 0) != RIFF_OK) {
    // The last bytes (or the pad byte) found no room: finish with what reached the disk.
    if (Failed(KeepWhatReachedTheDisk())) return Abandon(&m_hFile);
    result = E_WRITE_FAILED;
  }
  m_dwDataSize = m_chunk.cksize;
  if (RiffAscend(m_hFile, &m_riffChunk, 0) != RIFF_OK) return Abandon(&m_hFile);

  // The "fact" value said "length unknown" while the file grew; it ends as 0.
  RiffSeek(m_hFile, 0, SEEK_SET);
  if (RiffDescend(m_hFile, &m_riffChunk, nullptr, 0) != RIFF_OK) return Abandon(&m_hFile);
  m_chunk = {};
  m_chunk.ckid = MakeFourCC("fact");
  if (RiffDescend(m_hFile, &m_chunk, &m_riffChunk, RIFF_FINDCHUNK) == RIFF_OK) {
    const std::uint32_t zero = 0;
    RiffWrite(m_hFile, &zero, 4);
    RiffAscend(m_hFile, &m_chunk, 0);
  }
  if (RiffAscend(m_hFile, &m_riffChunk, 0) != RIFF_OK) return Abandon(&m_hFile);
  RiffResult closed = RiffClose(m_hFile);
  m_hFile = nullptr;
  return closed == RIFF_OK ? result : E_FAIL;
}

// Drops the bytes still in the I/O buffer and cuts the file after the last whole frame
// that reached the disk (a write-out that failed half-way may have left a part of the
// buffer behind it), so that the "data" size written next says exactly what is there.
HRESULT CRiffWaveFile::KeepWhatReachedTheDisk() {
  if (RiffDiscardBuffer(m_hFile, &m_bufferInfo) != RIFF_OK || Failed(CutToWholeFrames()))
    return E_FAIL;
  return RiffAscend(m_hFile, &m_chunk, 0) == RIFF_OK ? S_OK : E_FAIL;
}

// Moves the position back to the end of the last whole frame before it and cuts the
// file there; the I/O buffer must be empty. E_FAIL when the file cannot be cut (the
// position has moved all the same).
HRESULT CRiffWaveFile::CutToWholeFrames() {
  const std::uint64_t start = m_chunk.dwDataOffset;
  std::uint64_t kept = RiffTell(m_hFile) - start;
  kept -= kept % m_dwFrameUnit;
  RiffSeek(m_hFile, static_cast<long>(start + kept), SEEK_SET);
  return RiffTruncate(m_hFile, start + kept) == RIFF_OK ? S_OK : E_FAIL;
}
