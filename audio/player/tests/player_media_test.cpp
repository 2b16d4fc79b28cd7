// The media layer on the committed fixtures: which reader takes a file, exact lengths,
// decoding, and the reader's answers for files that cannot be played. Nothing here plays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "fixture_path.h"
#include "platform/media_file.h"
#include "platform/media_source.h"
#include "platform/media_stream.h"
#include "player/media_stream_reader.h"
#include "tagged_audio.h"

namespace phonora {
namespace {

namespace fs = std::filesystem;
using media::MediaStream;
using media::PcmFormat;

using player_test::Fixture;

struct LengthCase {
  const char* file;
  unsigned rate;
  unsigned channels;
  int64_t frames;
  media::StreamTime duration;
};

// The encoder's info tag lets the decoder drop its padding, so the lengths are those of
// the tones the fixtures were made from.
const LengthCase kLengths[] = {
    {"tone-44k-stereo.mp3", 44100, 2, 88200, 20'000'000},
    {"tone-32k-mono.mp3", 32000, 1, 48000, 15'000'000},
    {"tone-11k-mono.wav", 11025, 1, 11025, 10'000'000},
};

TEST(MediaSource, ExactLengthAndEveryFrameDecoded) {
  for (const auto& c : kLengths) {
    SCOPED_TRACE(c.file);
    const bool mpeg = std::string(c.file).ends_with(".mp3");
    auto source =
        mpeg ? media::OpenMpegSource(Fixture(c.file)) : media::OpenPcmSource(Fixture(c.file));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Rate(), c.rate);
    EXPECT_EQ(source->Channels(), c.channels);
    EXPECT_EQ(source->Frames(), c.frames);

    std::vector<int16_t> block(1000 * c.channels);
    int64_t total = 0;
    int peak = 0;
    while (size_t got = source->Read(block.data(), 1000)) {
      total += static_cast<int64_t>(got);
      for (size_t i = 0; i < got * c.channels; ++i) peak = std::max(peak, std::abs(int{block[i]}));
    }
    EXPECT_EQ(total, c.frames);
    // The tones are at a tenth of full scale: sound, not silence and not noise.
    EXPECT_GT(peak, 2500);
    EXPECT_LT(peak, 4000);
  }
}

TEST(MediaStream, DurationOfEachFixture) {
  for (const auto& c : kLengths) {
    MediaStream stream;
    stream.AddMpegDecoder();
    ASSERT_TRUE(stream.OpenFile(Fixture(c.file), false)) << c.file;
    EXPECT_EQ(stream.GetDuration(), c.duration) << c.file;
    EXPECT_EQ(stream.GetTime(), 0) << c.file;
  }
}

TEST(MediaStream, MpegNeedsTheDecoderAndSampledFilesDoNot) {
  MediaStream withoutDecoder;
  EXPECT_FALSE(withoutDecoder.OpenFile(Fixture("tone-44k-stereo.mp3"), false));
  EXPECT_EQ(withoutDecoder.GetDuration(), 0);

  MediaStream wav;
  EXPECT_TRUE(wav.OpenFile(Fixture("tone-11k-mono.wav"), false));
}

class UnplayableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("player_media_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "empty.mp3").close();
    // Opening a FIFO without a writer blocks in open() unless the reader avoids it.
    EXPECT_EQ(mkfifo((dir_ / "pipe.mp3").c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder.wav");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(UnplayableFiles, NoReaderTakesThem) {
  const std::string files[] = {(dir_ / "missing.mp3").string(), (dir_ / "empty.mp3").string(),
                               (dir_ / "pipe.mp3").string(),    (dir_ / "folder.wav").string(),
                               Fixture("not-audio.txt"),        ""};
  for (const auto& file : files) {
    EXPECT_EQ(media::OpenMpegSource(file), nullptr) << file;
    EXPECT_EQ(media::OpenPcmSource(file), nullptr) << file;
    MediaStream stream;
    stream.AddMpegDecoder();
    EXPECT_FALSE(stream.OpenFile(file, true)) << file;
    EXPECT_EQ(stream.GetDuration(), 0) << file;
  }
}

// The MPEG length scan reads the whole file; every read looks at the stop first, so a
// stop ends the opening of a file of any size.
TEST_F(UnplayableFiles, MpegScanEndsWhenCancelled) {
  const fs::path big = dir_ / "long.mp3";
  {
    std::ofstream out(big, std::ios::binary);
    std::ifstream in(Fixture("tone-44k-stereo.mp3"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (int i = 0; i < 20; ++i) out << bytes;
  }
  const std::atomic<bool> go{false}, stop{true};
  EXPECT_NE(media::OpenMpegSource(big.string(), &go), nullptr);
  EXPECT_EQ(media::OpenMpegSource(big.string(), &stop), nullptr);
  MediaStream stream;
  stream.AddMpegDecoder();
  EXPECT_FALSE(stream.OpenFile(big.string(), false, &stop));
}

// Neither decoder library writes to the host's standard error, also for MPEG files that
// make libmpg123 warn (here: several files joined, each with its own info tag).
TEST_F(UnplayableFiles, OpeningFilesWritesNothingToStandardError) {
  const fs::path joined = dir_ / "joined.mp3";
  {
    std::ofstream out(joined, std::ios::binary);
    std::ifstream in(Fixture("tone-44k-stereo.mp3"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (int i = 0; i < 5; ++i) out << bytes;
  }
  const fs::path captured = dir_ / "stderr.txt";
  fflush(stderr);
  const int saved = dup(2);
  const int sink = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(sink, 0);
  dup2(sink, 2);
  // A tagged WAV goes to the MPEG decoder before libsndfile.
  const fs::path tagged = dir_ / "tagged.wav";
  player_test::TagCopy(Fixture("tone-11k-mono.wav"), tagged.string());
  bool opened = true;
  for (const fs::path& file : {joined, tagged}) {
    MediaStream stream;
    stream.AddMpegDecoder();
    opened = stream.OpenFile(file.string(), false) && opened;
  }
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(sink);
  EXPECT_TRUE(opened);
  EXPECT_EQ(fs::file_size(captured), 0u);
}

// WAV and FLAC files with an ID3v2 tag in front: the container's magic after the tag
// makes them libsndfile's, read from after the tag.
class TaggedFiles : public UnplayableFiles {
 protected:
  void SetUp() override {
    UnplayableFiles::SetUp();
    tone_ = player_test::ToneFrames(11025, 1, 5000);
    ASSERT_TRUE(player_test::WriteSampled(Path("plain.wav"), SF_FORMAT_WAV, 11025, 1, tone_));
    ASSERT_TRUE(player_test::WriteSampled(Path("plain.flac"), SF_FORMAT_FLAC, 11025, 1, tone_));
    player_test::TagCopy(Path("plain.wav"), Path("tagged.wav"));
    player_test::TagCopy(Path("plain.flac"), Path("tagged.flac"));
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  std::vector<int16_t> tone_;
};

TEST_F(TaggedFiles, SampledFilesBehindATagAreRead) {
  for (const char* name : {"tagged.wav", "tagged.flac"}) {
    SCOPED_TRACE(name);
    // Not on a first look: a tagged file is the MPEG decoder's first.
    EXPECT_EQ(media::OpenPcmSource(Path(name)), nullptr);
    EXPECT_EQ(media::OpenMpegSource(Path(name)), nullptr);
    auto source = media::OpenPcmSource(Path(name), media::Id3Tagged::kAccept);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Frames(), 5000);
    std::vector<int16_t> decoded(6000);
    ASSERT_EQ(source->Read(decoded.data(), 6000), 5000u);
    decoded.resize(5000);
    EXPECT_EQ(decoded, tone_);

    MediaStream stream;
    stream.AddMpegDecoder();
    ASSERT_TRUE(stream.OpenFile(Path(name), false));
    EXPECT_EQ(stream.GetDuration(), 5000 * media::kStreamTimePerSecond / 11025);
  }
}

// A tag in front of MPEG audio still goes to the MPEG decoder; a tag before anything
// else, or before a frame sync word that the decoder did not take, is nobody's.
TEST_F(TaggedFiles, WhatFollowsTheTagDecides) {
  player_test::TagCopy(Fixture("tone-44k-stereo.mp3"), Path("tagged.mp3"));
  player_test::WriteBytes(Path("tag-only.wav"), player_test::Id3Tag());
  player_test::TagCopy(Fixture("not-audio.txt"), Path("tagged-text.wav"));
  player_test::WriteBytes(Path("tagged-sync.wav"), player_test::Id3Tag() + "\xFF\xFB" +
                                                       player_test::ReadBytes(Path("plain.wav")));
  struct TagCase {
    const char* name;
    media::StreamTime duration;  // 0: not opened
  };
  const TagCase cases[] = {
      {"tagged.mp3", 20'000'000},
      {"tag-only.wav", 0},
      {"tagged-text.wav", 0},
      {"tagged-sync.wav", 0},
  };
  for (const auto& c : cases) {
    MediaStream stream;
    stream.AddMpegDecoder();
    EXPECT_EQ(stream.OpenFile(Path(c.name), false), c.duration != 0) << c.name;
    EXPECT_EQ(stream.GetDuration(), c.duration) << c.name;
  }
}

struct TagLengthCase {
  const char* header;  // 10 bytes
  uint64_t length;
};

TEST(Id3Tag, LengthFromItsHeader) {
  const TagLengthCase cases[] = {
      {"ID3\x04\x00\x00\x00\x00\x08\x00", 10 + 1024},
      {"ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10 + 0x0FFFFFFF},
      {"ID3\x04\x00\x10\x00\x00\x00\x05", 10 + 5 + 10},  // with a footer
      {"ID3\x04\x00\x00\x00\x00\x80\x00", 0},            // a size byte above 7 bits
      {"ID3\xFF\x00\x00\x00\x00\x00\x05", 0},            // no version 255
      {"ID4\x04\x00\x00\x00\x00\x00\x05", 0},
      {"RIFF\x00\x00\x00\x00WA", 0},
  };
  for (const auto& c : cases) {
    unsigned char header[10];
    std::memcpy(header, c.header, sizeof header);
    EXPECT_EQ(media::Id3TagLength(header), c.length) << c.header;
  }
}

TEST_F(UnplayableFiles, ReaderIsBuiltButHasNoDuration) {
  CMediaStreamReader reader((dir_ / "missing.mp3").string());
  EXPECT_EQ(reader.GetStreamTime(), -1);
  EXPECT_EQ(reader.OpenStream(CMediaStreamReader::kOpenRun), 1);
  EXPECT_EQ(reader.Duration(), 0);
  EXPECT_EQ(reader.GetStreamTime(), 0);
}

// Decode mode: every frame of the file in the asked format, a second per sample update,
// with the sample's times and the reader's buffer answering from the same second.
struct DecodeCase {
  const char* file;
  PcmFormat format;
  int64_t frames;  // the file's length in that format
};

WAVEFORMATEX WaveFormat(const PcmFormat& pcm) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<uint16_t>(pcm.channels);
  format.nSamplesPerSec = pcm.rate;
  format.nBlockAlign = static_cast<uint16_t>(pcm.FrameBytes());
  format.nAvgBytesPerSec = pcm.rate * format.nBlockAlign;
  format.wBitsPerSample = static_cast<uint16_t>(pcm.bits);
  return format;
}

// What the decoder gives for the file in the format, read straight from the source.
std::vector<uint8_t> SourceBytes(const std::string& file, const PcmFormat& format) {
  const media::SourceRequest request{&format, nullptr};
  auto source = std::string(file).ends_with(".mp3")
                    ? media::OpenMpegSource(file, nullptr, request)
                    : media::OpenPcmSource(file, media::Id3Tagged::kRefuse, request);
  EXPECT_NE(source, nullptr) << file;
  std::vector<uint8_t> bytes;
  if (source == nullptr) return bytes;
  std::vector<uint8_t> block(4096 * format.FrameBytes());
  while (size_t got = source->Read(block.data(), 4096))
    bytes.insert(bytes.end(), block.begin(), block.begin() + got * format.FrameBytes());
  return bytes;
}

TEST(MediaStreamReader, DecodeModeDeliversEveryFrameInTheGivenFormat) {
  const DecodeCase cases[] = {
      {"tone-11k-mono.wav", {11025, 1, 16}, 11025},
      {"tone-11k-mono.wav", {11025, 1, 8}, 11025},
      {"tone-44k-stereo.mp3", {44100, 2, 16}, 88200},
      {"tone-44k-stereo.mp3", {22050, 1, 8}, 44100},  // the decoder resamples and mixes
      {"tone-32k-mono.mp3", {32000, 2, 16}, 48000},
      {"tone-44k-stereo.mp3", {8000, 1, 16}, 16000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.format.rate << " Hz " << c.format.channels
                                    << " ch " << c.format.bits << " bit");
    const WAVEFORMATEX format = WaveFormat(c.format);
    CMediaStreamReader reader(Fixture(c.file));
    // Decode outranks run: nothing plays (there is no device in this test).
    ASSERT_EQ(
        reader.OpenStream(CMediaStreamReader::kOpenDecode | CMediaStreamReader::kOpenRun, &format),
        1);
    EXPECT_EQ(reader.Duration(), c.frames * media::kStreamTimePerSecond / c.format.rate);
    EXPECT_EQ(reader.GetStreamTime(), 0);

    uint8_t* buffer = nullptr;
    uint32_t length = 0, filled = 1;
    ASSERT_EQ(reader.GetAudioBuffer(&buffer, &length, &filled), 1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, format.nAvgBytesPerSec);  // one second
    EXPECT_EQ(filled, 0u);
    media::StreamTime start = -1, end = -1, current = -1;
    EXPECT_EQ(reader.QuerySampleTimes(&start, &end, &current), 1);
    EXPECT_EQ(std::tie(start, end, current), std::make_tuple(0, 0, 0));

    std::vector<uint8_t> decoded;
    media::StreamTime expectedStart = 0;
    while (reader.UpdateSample() == 1) {
      ASSERT_EQ(reader.GetAudioBuffer(&buffer, &length, &filled), 1);
      ASSERT_GT(filled, 0u);
      ASSERT_EQ(filled % format.nBlockAlign, 0u);
      decoded.insert(decoded.end(), buffer, buffer + filled);
      const int64_t framesSoFar = static_cast<int64_t>(decoded.size() / format.nBlockAlign);
      ASSERT_EQ(reader.QuerySampleTimes(&start, &end, &current), 1);
      EXPECT_EQ(start, expectedStart);
      EXPECT_EQ(end, framesSoFar * media::kStreamTimePerSecond / c.format.rate);
      EXPECT_EQ(current, end);
      EXPECT_EQ(reader.GetStreamTime(), end);
      expectedStart = end;
    }
    // The end: the sample holds nothing and says so.
    ASSERT_EQ(reader.GetAudioBuffer(&buffer, &length, &filled), 1);
    EXPECT_EQ(filled, 0u);
    ASSERT_EQ(reader.QuerySampleTimes(&start, &end, &current), 1);
    EXPECT_EQ(start, end);
    EXPECT_EQ(reader.GetStreamTime(), reader.Duration());

    EXPECT_EQ(static_cast<int64_t>(decoded.size()), c.frames * format.nBlockAlign);
    EXPECT_EQ(decoded, SourceBytes(Fixture(c.file), c.format));
    // A reader is opened once.
    EXPECT_EQ(reader.OpenStream(CMediaStreamReader::kOpenDecode, &format), 0);
    EXPECT_EQ(reader.GetStreamTime(), reader.Duration());
  }
}

// libsndfile's 8-bit samples are the high bytes of its 16-bit ones, offset by 128.
TEST(MediaSource, SampledEightBitIsTheHighByteOfSixteen) {
  const std::string file = Fixture("tone-11k-mono.wav");
  const auto wide = SourceBytes(file, {11025, 1, 16});
  const auto narrow = SourceBytes(file, {11025, 1, 8});
  ASSERT_EQ(wide.size(), narrow.size() * 2);
  for (size_t i = 0; i < narrow.size(); ++i) {
    int16_t sample;
    std::memcpy(&sample, &wide[i * 2], sizeof sample);
    ASSERT_EQ(narrow[i], static_cast<uint8_t>((sample >> 8) + 128)) << i;
  }
}

TEST(MediaStreamReader, DecodeModeRefusesFormatsItCannotDeliver) {
  struct RefusedCase {
    const char* file;
    WAVEFORMATEX format;
    const char* why;
  };
  auto edited = [](PcmFormat pcm, auto edit) {
    WAVEFORMATEX format = WaveFormat(pcm);
    edit(format);
    return format;
  };
  const PcmFormat wavOwn{11025, 1, 16};
  const RefusedCase cases[] = {
      {"tone-11k-mono.wav", WaveFormat({22050, 1, 16}), "libsndfile does not resample"},
      {"tone-11k-mono.wav", WaveFormat({11025, 2, 16}), "libsndfile does not mix"},
      {"tone-11k-mono.wav", edited(wavOwn, [](auto& f) { f.wFormatTag = 3; }), "not PCM"},
      {"tone-11k-mono.wav", edited(wavOwn, [](auto& f) { f.wBitsPerSample = 24; }), "24 bits"},
      {"tone-11k-mono.wav", edited(wavOwn, [](auto& f) { f.nChannels = 3; }), "3 channels"},
      {"tone-11k-mono.wav", edited(wavOwn, [](auto& f) { f.nBlockAlign = 4; }), "block align"},
      {"tone-11k-mono.wav", edited(wavOwn, [](auto& f) { f.nAvgBytesPerSec = 1; }), "byte rate"},
      {"tone-11k-mono.wav", WaveFormat({0, 1, 16}), "no rate"},
      {"tone-44k-stereo.mp3", WaveFormat({7000, 2, 16}), "a rate libmpg123 does not give"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << ": " << c.why);
    CMediaStreamReader reader(Fixture(c.file));
    EXPECT_EQ(reader.OpenStream(CMediaStreamReader::kOpenDecode, &c.format), 0);
    EXPECT_EQ(reader.GetStreamTime(), -1);
    uint8_t* buffer = nullptr;
    uint32_t length = 0, filled = 0;
    EXPECT_EQ(reader.GetAudioBuffer(&buffer, &length, &filled), 0);
    EXPECT_EQ(reader.UpdateSample(), 0);
  }
  CMediaStreamReader reader(Fixture("tone-11k-mono.wav"));
  EXPECT_EQ(reader.OpenStream(CMediaStreamReader::kOpenDecode, nullptr), 0);
}

// As in play mode, a file that no decoder reads is no failure of the stream: it has no
// audio. The buffer and the sample are there all the same.
TEST(MediaStreamReader, DecodeModeOnAFileWithoutAudio) {
  const WAVEFORMATEX format = WaveFormat({44100, 2, 16});
  // A Windows Media name never reaches the MPEG decoder, whatever the file holds.
  const fs::path wma =
      fs::temp_directory_path() / ("player_decode_" + std::to_string(::getpid()) + ".wma");
  fs::copy_file(Fixture("tone-44k-stereo.mp3"), wma, fs::copy_options::overwrite_existing);
  for (const std::string& file :
       {Fixture("not-audio.txt"), std::string("/nonexistent/x.mp3"), wma.string()}) {
    SCOPED_TRACE(file);
    CMediaStreamReader reader(file);
    ASSERT_EQ(reader.OpenStream(CMediaStreamReader::kOpenDecode, &format), 1);
    EXPECT_EQ(reader.Duration(), 0);
    uint8_t* buffer = nullptr;
    uint32_t length = 0, filled = 1;
    ASSERT_EQ(reader.GetAudioBuffer(&buffer, &length, &filled), 1);
    EXPECT_EQ(length, 176400u);
    EXPECT_EQ(filled, 0u);
    EXPECT_EQ(reader.UpdateSample(), 0);
    EXPECT_EQ(reader.GetStreamTime(), 0);
  }
  fs::remove(wma);
}

// Play mode and a reader never opened have no buffer and no sample.
TEST(MediaStreamReader, BufferAndSampleTimesOutsideDecodeMode) {
  CMediaStreamReader reader(Fixture("tone-11k-mono.wav"));
  uint8_t* buffer = nullptr;
  uint32_t length = 0, filled = 0;
  media::StreamTime start = 1, end = 1, current = 1;
  EXPECT_EQ(reader.GetAudioBuffer(&buffer, &length, &filled), 0);
  EXPECT_EQ(reader.QuerySampleTimes(&start, &end, &current), 1);
  EXPECT_EQ(std::tie(start, end, current), std::make_tuple(0, 0, 0));
  EXPECT_EQ(reader.UpdateSample(), 0);
  ASSERT_EQ(reader.OpenStream(0), 1);
  EXPECT_EQ(reader.GetAudioBuffer(&buffer, &length, &filled), 0);
  EXPECT_EQ(reader.UpdateSample(), 0);
}

TEST(MediaStreamReader, WithoutRunNoFileIsOpened) {
  CMediaStreamReader reader(Fixture("tone-11k-mono.wav"));
  EXPECT_EQ(reader.OpenStream(0), 1);
  EXPECT_EQ(reader.Duration(), 0);
  EXPECT_EQ(reader.GetStreamTime(), 0);
}

TEST(MediaStreamReader, PathLongerThan260CharactersIsOpenedWhole) {
  fs::path dir = fs::temp_directory_path() / ("player_long_" + std::to_string(::getpid()));
  const fs::path top = dir;
  for (int i = 0; i < 6; ++i) dir /= std::string(60, static_cast<char>('a' + i));
  fs::create_directories(dir);
  const fs::path file = dir / "tone.wav";
  fs::copy_file(Fixture("tone-11k-mono.wav"), file);
  ASSERT_GT(file.string().size(), 300u);

  MediaStream stream;
  EXPECT_TRUE(stream.OpenFile(file.string(), false));
  EXPECT_EQ(stream.GetDuration(), 10'000'000);
  fs::remove_all(top);
}

struct NameCase {
  const char* path;
  bool windowsMedia;
};

TEST(MediaStream, WindowsMediaNames) {
  const NameCase cases[] = {
      {"song.mp3", false},
      {"clip.wma", true},
      {"CLIP.WMA", true},
      {"movie.wmv", true},
      {"show.asf", true},
      {"show.Asf", true},
      {"/music.wma/track", false},  // the only dot lies in a folder name
      {"/music.wma/track.mp3", false},
      {"track", false},
      {"clip.wma.mp3", false},
      {"clip.wmav", false},
      {"clip.", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(media::IsWindowsMediaName(c.path), c.windowsMedia) << c.path;
}

}  // namespace
}  // namespace phonora
