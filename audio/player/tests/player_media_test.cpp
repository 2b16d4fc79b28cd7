// The media layer on the committed fixtures: which reader takes a file, exact lengths,
// decoding, and the reader's answers for files that cannot be played. Nothing here plays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <vector>

#include "fixture_path.h"
#include "platform/media_source.h"
#include "platform/media_stream.h"
#include "player/media_stream_reader.h"

namespace phonora {
namespace {

namespace fs = std::filesystem;
using media::MediaStream;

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
  bool opened = false;
  {
    MediaStream stream;
    stream.AddMpegDecoder();
    opened = stream.OpenFile(joined.string(), false);
  }
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(sink);
  EXPECT_TRUE(opened);
  EXPECT_EQ(fs::file_size(captured), 0u);
}

TEST_F(UnplayableFiles, ReaderIsBuiltButHasNoDuration) {
  CMediaStreamReader reader((dir_ / "missing.mp3").string());
  EXPECT_EQ(reader.GetStreamTime(), -1);
  EXPECT_EQ(reader.OpenStream(CMediaStreamReader::kOpenRun), 1);
  EXPECT_EQ(reader.Duration(), 0);
  EXPECT_EQ(reader.GetStreamTime(), 0);
}

TEST(MediaStreamReader, DecodeModeIsRefused) {
  CMediaStreamReader reader(Fixture("tone-11k-mono.wav"));
  EXPECT_EQ(reader.OpenStream(CMediaStreamReader::kOpenDecode | CMediaStreamReader::kOpenRun), 0);
  EXPECT_EQ(reader.GetStreamTime(), -1);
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
