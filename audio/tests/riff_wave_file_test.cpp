// The WAV writer: byte-exact files, buffer boundaries and every failure it reports.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/alsa_test_env.h"
#include "support/recording_fixture.h"
#include "support/wav_reader.h"
#include "wave/riff_wave_file.h"

using namespace phonora;
using phonora_test::PcmFormat;
using phonora_test::ReadFileBytes;

namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + seed + (i >> 8));
  return v;
}

class RiffWaveFileTest : public ::testing::Test {
 protected:
  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("phonora-wav-" + std::to_string(getpid()) + ".wav"))
                          .string();
  void TearDown() override { std::filesystem::remove(path_); }

  // The header every finished PCM file starts with.
  void ExpectPcmHeader(const std::vector<std::uint8_t>& b, const WAVEFORMATEX& f,
                       std::uint32_t dataBytes) {
    ASSERT_GE(b.size(), 56u);
    EXPECT_EQ(Tag(b, 0), "RIFF");
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(Tag(b, 8), "WAVE");
    EXPECT_EQ(Tag(b, 12), "fmt ");
    EXPECT_EQ(Le32(b, 16), 16u);
    EXPECT_EQ(0, std::memcmp(&b[20], &f, 16));
    EXPECT_EQ(Tag(b, 36), "fact");
    EXPECT_EQ(Le32(b, 40), 4u);
    EXPECT_EQ(Le32(b, 44), 0u);
    EXPECT_EQ(Tag(b, 48), "data");
    EXPECT_EQ(Le32(b, 52), dataBytes);
    EXPECT_EQ(b.size(), 56u + dataBytes + (dataBytes & 1));
  }
};

TEST_F(RiffWaveFileTest, EmptyRecordingIs56Bytes) {
  WAVEFORMATEX f = PcmFormat(44100, 16, 2);
  f.cbSize = 0x1234;  // never written for PCM
  {
    CRiffWaveFile wav;
    ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
  }
  auto bytes = ReadFileBytes(path_);
  ASSERT_EQ(bytes.size(), 56u);
  ExpectPcmHeader(bytes, f, 0);
  EXPECT_EQ(Le32(bytes, 4), 48u);
}

// Sizes around the I/O buffer: below, exactly at, across and several times over, in
// pieces that do and do not divide it, odd totals included.
struct WriteCase {
  std::size_t total;
  std::size_t piece;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.total << " in " << c.piece; }

class RiffWaveWrites : public RiffWaveFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(RiffWaveWrites, BytesArriveInOrderWithSizesAndPad) {
  const auto [total, piece] = GetParam();
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  auto data = Pattern(total, 3);
  CRiffWaveFile wav;
  ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
  for (std::size_t at = 0; at < total; at += piece) {
    auto n = static_cast<std::uint32_t>(std::min(piece, total - at));
    std::uint32_t written = 99;
    ASSERT_EQ(wav.Write(n, data.data() + at, &written), S_OK);
    ASSERT_EQ(written, n);
  }
  ASSERT_EQ(wav.Close(), S_OK);
  auto bytes = ReadFileBytes(path_);
  ExpectPcmHeader(bytes, f, static_cast<std::uint32_t>(total));
  ASSERT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 56));
  if (total & 1) {
    EXPECT_EQ(bytes.back(), 0);
  }

  auto view = phonora_test::ReadWithSndfile(path_);
  ASSERT_TRUE(view.opened);
  EXPECT_EQ(view.sampleRate, 8000);
  EXPECT_EQ(view.channels, 1);
  EXPECT_EQ(view.subformat, SF_FORMAT_PCM_U8);
  EXPECT_EQ(view.raw, data);
}

INSTANTIATE_TEST_SUITE_P(AroundTheBuffer, RiffWaveWrites,
                         ::testing::Values(WriteCase{1, 1}, WriteCase{7, 3},
                                           WriteCase{kRiffBufferSize - 1, 4096},
                                           WriteCase{kRiffBufferSize, kRiffBufferSize},
                                           WriteCase{kRiffBufferSize, 1000},
                                           WriteCase{kRiffBufferSize + 1, 8191},
                                           WriteCase{3 * kRiffBufferSize, kRiffBufferSize},
                                           WriteCase{3 * kRiffBufferSize + 5, 22048}));

// Bytes a Write left in the I/O buffer go out ahead of the parts.
TEST_F(RiffWaveFileTest, WritePartsAfterWriteKeepsBoth) {
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  auto data = Pattern(1000 + 600 + 400, 5);
  CRiffWaveFile wav;
  ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
  std::uint32_t written = 0;
  ASSERT_EQ(wav.Write(1000, data.data(), &written), S_OK);
  const std::uint8_t* parts[2] = {data.data() + 1000, data.data() + 1600};
  const std::uint32_t sizes[2] = {600, 400};
  ASSERT_EQ(wav.WriteParts(parts, sizes, 2, &written), S_OK);
  EXPECT_EQ(written, 1000u);
  ASSERT_EQ(wav.Close(), S_OK);
  auto bytes = ReadFileBytes(path_);
  ExpectPcmHeader(bytes, f, static_cast<std::uint32_t>(data.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 56));
}

TEST_F(RiffWaveFileTest, SixteenBitStereoReadsBackWithSndfile) {
  WAVEFORMATEX f = PcmFormat(44100, 16, 2);
  auto data = Pattern(22048 * 3, 11);
  {
    CRiffWaveFile wav;
    ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
    std::uint32_t written = 0;
    ASSERT_EQ(wav.Write(static_cast<std::uint32_t>(data.size()), data.data(), &written), S_OK);
  }
  auto view = phonora_test::ReadWithSndfile(path_);
  ASSERT_TRUE(view.opened);
  EXPECT_EQ(view.subformat, SF_FORMAT_PCM_16);
  EXPECT_EQ(view.channels, 2);
  EXPECT_EQ(view.sampleRate, 44100);
  EXPECT_EQ(view.frames, static_cast<std::int64_t>(data.size() / 4));
  EXPECT_EQ(view.raw, data);
}

// A record with extra bytes: the whole record and its extras form the "fmt " chunk.
TEST_F(RiffWaveFileTest, NonPcmFormatWritesRecordWithExtraBytesAndPad) {
  for (std::uint16_t extra : {0, 3}) {
    std::uint8_t record[18 + 3] = {};
    WAVEFORMATEX f = PcmFormat(8000, 8, 1);
    f.wFormatTag = 2;
    f.cbSize = extra;
    std::memcpy(record, &f, 18);
    record[18] = 0xA1, record[19] = 0xA2, record[20] = 0xA3;
    {
      CRiffWaveFile wav;
      ASSERT_EQ(wav.Open(path_.c_str(), reinterpret_cast<WAVEFORMATEX*>(record),
                         CRiffWaveFile::kModeWrite),
                S_OK);
    }
    auto b = ReadFileBytes(path_);
    std::uint32_t body = 18u + extra;
    std::size_t fact = 20 + body + (body & 1);
    ASSERT_EQ(b.size(), fact + 12 + 8);
    EXPECT_EQ(Le32(b, 16), body);
    EXPECT_EQ(0, std::memcmp(&b[20], record, body));
    if (body & 1) {
      EXPECT_EQ(b[20 + body], 0);
    }
    EXPECT_EQ(Tag(b, fact), "fact");
    EXPECT_EQ(fact, extra == 3 ? 42u : 38u);
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
  }
}

TEST_F(RiffWaveFileTest, ExistingFileIsTruncated) {
  std::ofstream(path_, std::ios::binary) << std::string(100000, 'x');
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  {
    CRiffWaveFile wav;
    ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
  }
  EXPECT_EQ(std::filesystem::file_size(path_), 56u);
}

TEST_F(RiffWaveFileTest, UnwritablePathsFailToOpen) {
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  CRiffWaveFile wav;
  EXPECT_EQ(wav.Open("/nonexistent-folder/x.wav", &f, CRiffWaveFile::kModeWrite), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder"));
  // A device that takes no byte fails at the first header.
  EXPECT_EQ(wav.Open("/dev/full", &f, CRiffWaveFile::kModeWrite), E_FAIL);
  std::uint32_t written = 5;
  std::uint8_t byte = 1;
  EXPECT_EQ(wav.Write(1, &byte, &written), CO_E_NOTINITIALIZED);
  EXPECT_EQ(wav.Close(), CO_E_NOTINITIALIZED);
}

TEST_F(RiffWaveFileTest, WriteAndCloseWithoutFileOrWithNullPointers) {
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  CRiffWaveFile wav;
  std::uint32_t written = 7;
  std::uint8_t byte = 1;
  EXPECT_EQ(wav.Write(1, &byte, &written), CO_E_NOTINITIALIZED);
  EXPECT_EQ(written, 7u);
  ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
  EXPECT_EQ(wav.Write(1, nullptr, &written), E_INVALIDARG);
  EXPECT_EQ(written, 7u);
  EXPECT_EQ(wav.Write(1, &byte, nullptr), E_INVALIDARG);
  EXPECT_EQ(wav.Write(0, &byte, &written), S_OK);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(wav.Close(), S_OK);
  EXPECT_EQ(wav.Close(), CO_E_NOTINITIALIZED);
  EXPECT_EQ(std::filesystem::file_size(path_), 56u);
}

// A file that stops growing while samples flow (a file-size limit stands in for a full
// disk): the writer counts what it stored, and its close keeps the whole frames that
// reached the disk and writes sizes that say exactly that, without one more byte.
TEST_F(RiffWaveFileTest, FileThatCannotGrowIsFinishedWithWhatReachedTheDisk) {
  struct Case {
    const char* name;
    std::uint64_t room;  // bytes the file may hold
    std::size_t bytes;   // sample bytes given to Write
    HRESULT write;
    std::uint32_t stored, kept;
  };
  const Case cases[] = {
      // The second write-out fails half-way: its part on the disk is cut away again.
      {"buffer", 56 + kRiffBufferSize + 100, 3 * kRiffBufferSize, E_WRITE_FAILED,
       2 * kRiffBufferSize, kRiffBufferSize},
      // Every sample byte fits, the pad byte of the odd count does not: one byte goes.
      {"pad", 56 + kRiffBufferSize + 1, kRiffBufferSize + 1, S_OK, kRiffBufferSize + 1,
       kRiffBufferSize},
  };
  signal(SIGXFSZ, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WAVEFORMATEX f = PcmFormat(8000, 8, 1);
    CRiffWaveFile wav;
    ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = c.room;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto data = Pattern(c.bytes, 5);
    std::uint32_t written = 0;
    HRESULT hr = wav.Write(static_cast<std::uint32_t>(data.size()), data.data(), &written);
    HRESULT closed = wav.Close();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(hr, c.write);
    EXPECT_EQ(written, c.stored);
    EXPECT_EQ(closed, E_WRITE_FAILED);
    EXPECT_EQ(wav.Close(), CO_E_NOTINITIALIZED);
    auto b = ReadFileBytes(path_);
    ExpectPcmHeader(b, f, c.kept);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + c.kept, b.begin() + 56));
  }
}

// While the buffer cannot go out, later writes fail too and store nothing more.
TEST_F(RiffWaveFileTest, WritesAfterAFailedWriteOutStoreNothing) {
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  CRiffWaveFile wav;
  ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 56 + kRiffBufferSize / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto data = Pattern(2 * kRiffBufferSize, 1);
  std::uint32_t written = 0, writtenAgain = 9;
  HRESULT hr = wav.Write(static_cast<std::uint32_t>(data.size()), data.data(), &written);
  HRESULT again = wav.Write(1, data.data(), &writtenAgain);
  HRESULT closed = wav.Close();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(hr, E_WRITE_FAILED);
  EXPECT_EQ(written, kRiffBufferSize);
  EXPECT_EQ(again, E_WRITE_FAILED);
  EXPECT_EQ(writtenAgain, 0u);
  EXPECT_EQ(closed, E_WRITE_FAILED);
  ExpectPcmHeader(ReadFileBytes(path_), f, 0);
}

// The "data" chunk stops where the 32-bit RIFF size would wrap: whole frames, even.
TEST_F(RiffWaveFileTest, DataLimitIsTheLargestSizeTheHeaderCanState) {
  struct Case {
    WAVEFORMATEX format;
    std::uint32_t limit;
  };
  WAVEFORMATEX adpcm = PcmFormat(8000, 4, 1);
  adpcm.wFormatTag = 2;
  adpcm.cbSize = 0;
  for (const Case& c : {Case{PcmFormat(44100, 16, 2), 0xFFFFFFFFu - 48 - 3},  // multiple of 4
                        Case{PcmFormat(8000, 8, 1), 0xFFFFFFFFu - 48 - 1},    // even
                        Case{PcmFormat(22050, 16, 1), 0xFFFFFFFFu - 48 - 1},
                        Case{adpcm, 0xFFFFFFFFu - 50 - 1}}) {  // 18-byte "fmt "
    CRiffWaveFile wav;
    ASSERT_EQ(wav.Open(path_.c_str(), &c.format, CRiffWaveFile::kModeWrite), S_OK);
    EXPECT_EQ(wav.DataLimit(), c.limit);
    // RIFF size = header after offset 8 + data: still a 32-bit number.
    EXPECT_EQ(wav.Close(), S_OK);
    auto b = ReadFileBytes(path_);
    EXPECT_LE(std::uint64_t{b.size()} - 8 + c.limit, 0xFFFFFFFFull);
    EXPECT_GT(std::uint64_t{b.size()} - 8 + c.limit + 4, 0xFFFFFFFFull);
  }
}

// At the limit the bytes that fit are stored, the rest refused, and the file is whole.
TEST_F(RiffWaveFileTest, WritesStopAtTheDataLimit) {
  CRiffWaveFile::LimitDataForTesting(1002);  // lowered to whole 4-byte frames: 1000
  WAVEFORMATEX f = PcmFormat(44100, 16, 2);
  CRiffWaveFile wav;
  ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
  CRiffWaveFile::LimitDataForTesting(0);
  EXPECT_EQ(wav.DataLimit(), 1000u);
  auto data = Pattern(1200, 3);
  std::uint32_t written = 0;
  EXPECT_EQ(wav.Write(600, data.data(), &written), S_OK);
  EXPECT_EQ(wav.Write(600, data.data() + 600, &written), E_FILE_TOO_LARGE);
  EXPECT_EQ(written, 400u);
  EXPECT_EQ(wav.Write(4, data.data(), &written), E_FILE_TOO_LARGE);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(wav.Close(), S_OK);
  auto b = ReadFileBytes(path_);
  ExpectPcmHeader(b, f, 1000);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 1000, b.begin() + 56));
}

// While the file is open, each header update makes it readable up to the bytes written
// so far (libsndfile reads it as a file that was never closed would be read); writing
// goes on after it, and Close finishes the file as usual.
TEST_F(RiffWaveFileTest, HeaderUpdateMakesTheOpenFileReadable) {
  WAVEFORMATEX f = PcmFormat(8000, 16, 1);
  CRiffWaveFile wav;
  EXPECT_EQ(wav.UpdateHeader(), CO_E_NOTINITIALIZED);
  ASSERT_EQ(wav.Open(path_.c_str(), &f, CRiffWaveFile::kModeWrite), S_OK);
  auto data = Pattern(30000, 5);
  std::uint32_t at = 0;
  for (std::uint32_t piece : {0u, 1000u, 8192u, 9000u, 11808u}) {  // across the I/O buffer
    std::uint32_t written = 0;
    ASSERT_EQ(wav.Write(piece, data.data() + at, &written), S_OK);
    at += piece;
    ASSERT_EQ(wav.UpdateHeader(), S_OK);
    auto b = ReadFileBytes(path_);
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(Le32(b, 52), at);
    auto view = phonora_test::ReadWithSndfile(path_);
    ASSERT_TRUE(view.opened) << at;
    EXPECT_EQ(view.frames, at / 2);
    EXPECT_TRUE(std::equal(view.raw.begin(), view.raw.end(), data.begin()));
  }
  EXPECT_EQ(wav.Close(), S_OK);
  ExpectPcmHeader(ReadFileBytes(path_), f, at);
  EXPECT_EQ(wav.DataSize(), at);
}

}  // namespace

namespace {

// Read mode finds what write mode wrote.
TEST_F(RiffWaveFileTest, ReadModeFindsFormatAndData) {
  for (std::uint16_t tag : {WAVE_FORMAT_PCM, std::uint16_t{2}}) {
    std::uint8_t record[18 + 3] = {};
    WAVEFORMATEX f = PcmFormat(22050, 16, 2);
    f.wFormatTag = tag;
    f.cbSize = tag == WAVE_FORMAT_PCM ? 0 : 3;
    std::memcpy(record, &f, 18);
    record[18] = 9, record[19] = 8, record[20] = 7;
    auto data = Pattern(1001, 1);
    {
      CRiffWaveFile wav;
      ASSERT_EQ(wav.Open(path_.c_str(), reinterpret_cast<WAVEFORMATEX*>(record),
                         CRiffWaveFile::kModeWrite),
                S_OK);
      std::uint32_t written = 0;
      ASSERT_EQ(wav.Write(1001, data.data(), &written), S_OK);
    }
    CRiffWaveFile reader;
    ASSERT_EQ(reader.Open(path_.c_str(), nullptr, CRiffWaveFile::kModeRead), S_OK);
    ASSERT_NE(reader.ReadFormat(), nullptr);
    EXPECT_EQ(0, std::memcmp(reader.ReadFormat(), record, 18u + f.cbSize));
    EXPECT_EQ(reader.DataSize(), 1001u);
    EXPECT_EQ(reader.Close(), S_OK);
  }
}

TEST_F(RiffWaveFileTest, ReadModeRefusesWhatIsNotAWaveFile) {
  CRiffWaveFile reader;
  EXPECT_EQ(reader.Open(nullptr, nullptr, CRiffWaveFile::kModeRead), E_INVALIDARG);
  EXPECT_EQ(reader.Open("/nonexistent-folder/x.wav", nullptr, CRiffWaveFile::kModeRead), E_FAIL);
  std::ofstream(path_, std::ios::binary) << "RIFF\x04\0\0\0AVI LIST";
  EXPECT_EQ(reader.Open(path_.c_str(), nullptr, CRiffWaveFile::kModeRead), E_FAIL);
  EXPECT_EQ(reader.Close(), CO_E_NOTINITIALIZED);
}

}  // namespace
