// The capture-device table from ALSA hints, the sixteen probe formats and the probe
// against devices of the pacer plugin.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <cstring>

#include "recorder/audio_recorder.h"
#include "recorder/capture_device_table.h"
#include "recorder/probe_formats.h"
#include "support/alsa_test_env.h"

using namespace phonora;
using phonora_test::PacerDevice;

namespace {

// The names are read straight from the global table, so they reflect only the last enumeration.
std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (int i = 0; i < g_captureDeviceCount; ++i) names.push_back(g_captureDevices[i].name);
  return names;
}

// Each table slot gets a 260-byte buffer filled with '#'. A missing terminator therefore shows up
// as trailing '#' characters in the returned strings.
std::vector<std::string> Descriptions() {
  std::vector<std::vector<char>> buffers(PN_MAX_CAPTURE_DEVICES, std::vector<char>(260, '#'));
  std::vector<char*> list;
  for (auto& b : buffers) list.push_back(b.data());
  EXPECT_EQ(CopyDeviceDescriptions(list.data()), 1);
  std::vector<std::string> out;
  for (int i = 0; i < g_captureDeviceCount; ++i) out.push_back(buffers[i].data());
  return out;
}

// Each test installs its own set of devices through env_.Install before enumerating.
class CaptureDevicesTest : public ::testing::Test {
 protected:
  phonora_test::AlsaTestEnv env_;
};

TEST_F(CaptureDevicesTest, TableHoldsCaptureDevicesInOrderWithoutDefault) {
  env_.Install({
      {.name = "default", .description = "Default capture"},
      {.name = "mic", .description = "Desk microphone\nAnalog input"},
      {.name = "speakers", .description = "Speakers", .ioid = "Output"},
      {.name = "hidden", .hint = false},
      {.name = "line", .description = "Line in", .ioid = "Input"},
  });
  // The default entry, the output-only speakers and the entry installed with hint = false are all
  // left out, so 2 of the 5 remain.
  EXPECT_EQ(CAudioRecorder::EnumerateCaptureDevices(), 2);
  // The table keeps the order in which the devices were installed.
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"mic", "line"}));
  // The newline inside the mic description comes back as a blank.
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Desk microphone Analog input", "Line in"}));
  char first[260] = "";
  char* shortList[] = {first, nullptr};  // fewer buffers than devices: the copy stops
  EXPECT_EQ(CopyDeviceDescriptions(shortList), 1);
  EXPECT_STREQ(first, "Desk microphone Analog input");
  // CaptureDeviceName checks its bounds: with two devices, index 1 is the last valid one, and both
  // 2 and -1 give nullptr.
  EXPECT_STREQ(CaptureDeviceName(1), "line");
  EXPECT_EQ(CaptureDeviceName(2), nullptr);
  EXPECT_EQ(CaptureDeviceName(-1), nullptr);
}

TEST_F(CaptureDevicesTest, MoreThanTwentyDevicesAreCappedInOrder) {
  std::vector<PacerDevice> devices;
  for (int i = 0; i < 23; ++i)
    devices.push_back(
        {.name = "dev" + std::to_string(i), .description = "Device " + std::to_string(i)});
  env_.Install(devices);
  // Of the 23 installed devices, only the first 20 are kept, in order; dev20 to dev22 are dropped.
  EXPECT_EQ(CAudioRecorder::EnumerateCaptureDevices(), 20);
  auto names = ListedNames();
  ASSERT_EQ(names.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(names[i], "dev" + std::to_string(i));
}

TEST_F(CaptureDevicesTest, ShrunkDescriptionLeavesNothingOfTheLongerOne) {
  // The 260-byte field holds 259 characters plus the terminator.
  std::string longText(300, 'L');  // also longer than the field: cut to 259
  env_.Install({{.name = "mic", .description = longText}});
  ASSERT_EQ(CAudioRecorder::EnumerateCaptureDevices(), 1);
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{std::string(259, 'L')}));

  // Enumerating again with a shorter description must leave no tail of the old text in the table
  // entry or in the copy.
  env_.Install({{.name = "mic", .description = "Short"}});
  ASSERT_EQ(CAudioRecorder::EnumerateCaptureDevices(), 1);
  char buffer[260];
  std::memset(buffer, '#', sizeof buffer);
  char* list[] = {buffer};
  ASSERT_EQ(CopyDeviceDescriptions(list), 1);
  // The 6 compared bytes include the terminating zero.
  EXPECT_EQ(0, std::memcmp(buffer, "Short", 6));
  EXPECT_EQ(buffer[6], '#');  // nothing written past the terminator
  EXPECT_STREQ(g_captureDevices[0].description, "Short");
}

// Descriptions reach the host on one line: every control byte becomes a blank, UTF-8
// and the other printable bytes stay as they are.
TEST(CaptureDeviceTableTest, ControlBytesInADescriptionBecomeBlanks) {
  struct Case {
    std::string description;
    std::string stored;
  };
  // "\r\n" becomes two blanks. Bytes 0x7F and 0x1B count as control bytes. Bytes from 0x80 upward
  // are kept as they are, including the lone 0x80.
  const Case cases[] = {
      {"USB Mic\nAnalog input", "USB Mic Analog input"},
      {"USB Mic\r\nAnalog\tinput", "USB Mic  Analog input"},
      {"A\x01"
       "B\x1F"
       "C\x7F"
       "D\x1B[0m",
       "A B C D [0m"},
      {"Caf\xC3\xA9 \xE2\x82\xAC\x80~", "Caf\xC3\xA9 \xE2\x82\xAC\x80~"},
      {"\t", " "},
  };
  for (const Case& c : cases) {
    // The callback is called directly, with no ALSA enumeration. The count is reset before each
    // call, so every case lands in slot 0.
    g_captureDeviceCount = 0;
    EnumCaptureDeviceProc("mic", c.description.c_str(), nullptr);
    ASSERT_EQ(g_captureDeviceCount, 1);
    EXPECT_EQ(std::string(g_captureDevices[0].description), c.stored) << c.description;
  }
  // The table is global, so it is emptied again for the tests that follow.
  g_captureDeviceCount = 0;
}

// A description too long for its field is cut before a UTF-8 character that would not
// fit whole, so the host never receives half a character.
TEST(CaptureDeviceTableTest, LongDescriptionIsCutAtACharacterBoundary) {
  struct Case {
    std::size_t ascii;
    std::string tail;
    std::size_t keptBytes;
  };
  const std::string e2 = "\xC3\xA9", e3 = "\xE2\x82\xAC", e4 = "\xF0\x9F\x8E\xA4";
  // Example: 258 ASCII bytes plus a two-byte character make 260 bytes. That character would end
  // past byte 259, so it is dropped whole and 258 bytes stay. With 255 ASCII bytes, the four-byte
  // character ends exactly at 259 and the following two-byte one goes.
  for (const Case& c : {Case{257, e2, 259},       // ends exactly at the limit
                        Case{258, e2, 258},       // two-byte character split
                        Case{257, e3, 257},       // three-byte, one byte too many
                        Case{256, e4, 256},       // four-byte
                        Case{255, e4 + e2, 259},  // the second character is cut
                        Case{300, "", 259}}) {    // plain ASCII: 259 bytes
    g_captureDeviceCount = 0;
    std::string text = std::string(c.ascii, 'a') + c.tail;
    EnumCaptureDeviceProc("mic", text.c_str(), nullptr);
    ASSERT_EQ(g_captureDeviceCount, 1);
    EXPECT_EQ(std::string(g_captureDevices[0].description), text.substr(0, c.keptBytes))
        << c.ascii << " ASCII bytes and " << c.tail.size() << " more";
  }
  g_captureDeviceCount = 0;
}

// A set-up that fails names the step, the device and ALSA's reason.
TEST_F(CaptureDevicesTest, SetUpFailuresNameTheStepAndTheDevice) {
  // This device accepts only S16_LE at 44100 Hz.
  env_.Install({{.name = "mic", .description = "Mic", .formats = {"S16_LE"}, .rates = {44100}}});
  std::unique_ptr<CaptureDevice> device;
  std::string error;
  // An unknown name gives E_NO_DEVICE, and the error text names the step and the quoted device.
  EXPECT_EQ(CaptureDevice::Create("nothing", &device, &error), E_NO_DEVICE);
  EXPECT_NE(error.find("open for capture on \"nothing\": "), std::string::npos) << error;
  ASSERT_EQ(CaptureDevice::Create("mic", &device, &error), S_OK);
  WAVEFORMATEX f{};
  FormatIndexToWaveFormat(0, &f);  // 8000 Hz, 8-bit: neither is taken
  f.wFormatTag = WAVE_FORMAT_PCM;
  std::unique_ptr<CaptureBuffer> buffer;
  // The rejection is reported at the set-format step, and the message ends with ALSA's text for
  // EINVAL.
  EXPECT_EQ(device->CreateCaptureBuffer(f, f.nAvgBytesPerSec, &buffer, &error), E_BAD_FORMAT);
  EXPECT_EQ(error, std::string("set format on \"mic\": ") + snd_strerror(-EINVAL));
}

TEST_F(CaptureDevicesTest, NoDevicesAndBadListArguments) {
  env_.Install({{.name = "default", .description = "Default only"}});
  // The default entry is never listed, so the table is empty.
  EXPECT_EQ(CAudioRecorder::EnumerateCaptureDevices(), 0);
  char buffer[260] = "untouched";
  char* list[] = {buffer};
  // With no devices, a valid list still succeeds and its buffer is left untouched.
  EXPECT_EQ(CopyDeviceDescriptions(list), 1);
  EXPECT_STREQ(buffer, "untouched");
  // A null list, or a list whose first buffer is null, returns 0.
  EXPECT_EQ(CopyDeviceDescriptions(nullptr), 0);
  char* nullFirst[] = {nullptr};
  EXPECT_EQ(CopyDeviceDescriptions(nullFirst), 0);
}

// Bits change fastest, then channels, then rate, so n = rateIndex*4 + channelIndex*2 + bitsIndex.
// For example, 13 = 3*4 + 0 + 1, which is 44100 Hz, mono, 16-bit. nBlockAlign is bits/8 times
// channels, and nAvgBytesPerSec is rate times nBlockAlign.
TEST(ProbeFormatsTest, SixteenFormatsInRateThenSizeAndChannelOrder) {
  struct Row {
    std::uint32_t rate;
    std::uint16_t bits, channels, align;
    std::uint32_t perSecond;
  };
  const Row expected[16] = {
      {8000, 8, 1, 1, 8000},    {8000, 16, 1, 2, 16000},  {8000, 8, 2, 2, 16000},
      {8000, 16, 2, 4, 32000},  {11025, 8, 1, 1, 11025},  {11025, 16, 1, 2, 22050},
      {11025, 8, 2, 2, 22050},  {11025, 16, 2, 4, 44100}, {22050, 8, 1, 1, 22050},
      {22050, 16, 1, 2, 44100}, {22050, 8, 2, 2, 44100},  {22050, 16, 2, 4, 88200},
      {44100, 8, 1, 1, 44100},  {44100, 16, 1, 2, 88200}, {44100, 8, 2, 2, 88200},
      {44100, 16, 2, 4, 176400}};
  for (int n = 0; n < 16; ++n) {
    WAVEFORMATEX f{};
    // These sentinel values show that the function leaves wFormatTag and cbSize alone.
    f.wFormatTag = 0x7777;
    f.cbSize = 0x5555;
    FormatIndexToWaveFormat(n, &f);
    EXPECT_EQ(f.nSamplesPerSec, expected[n].rate) << n;
    EXPECT_EQ(f.wBitsPerSample, expected[n].bits) << n;
    EXPECT_EQ(f.nChannels, expected[n].channels) << n;
    EXPECT_EQ(f.nBlockAlign, expected[n].align) << n;
    EXPECT_EQ(f.nAvgBytesPerSec, expected[n].perSecond) << n;
    EXPECT_EQ(f.wFormatTag, 0x7777) << n;
    EXPECT_EQ(f.cbSize, 0x5555) << n;
  }
}

// Empty lists keep the pacer defaults. expectedNumbers lists the probe indices the device should
// accept, in probe order.
struct ProbeCase {
  const char* label;
  std::vector<std::string> formats;
  std::vector<unsigned> rates;
  std::vector<unsigned> channels;
  std::vector<int> expectedNumbers;
};

// With this, gtest prints the case label instead of the raw bytes of the struct.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.label; }

// Deriving from the fixture gives each parameter a fresh environment.
class ProbeTest : public CaptureDevicesTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, ListsExactlyTheFormatsTheDeviceTakes) {
  const ProbeCase& c = GetParam();
  env_.Install({{.name = "mic",
                 .description = "Mic",
                 .formats = c.formats,
                 .rates = c.rates,
                 .channels = c.channels}});
  CAudioRecorder recorder;
  ASSERT_EQ(recorder.OpenCaptureDevice("mic"), S_OK);
  EXPECT_EQ(recorder.ProbeCaptureFormats(), S_OK);
  ASSERT_EQ(recorder.FormatCount(), static_cast<int>(c.expectedNumbers.size()));
  // The array holds sixteen possible formats plus one spare record.
  WAVEFORMATEX got[17];  // one spare record shows where the copy ended
  std::memset(got, 0xEE, sizeof got);
  EXPECT_EQ(recorder.CopyWorkingFormats(got), 1);
  for (std::size_t i = 0; i < c.expectedNumbers.size(); ++i) {
    WAVEFORMATEX want{};
    want.wFormatTag = WAVE_FORMAT_PCM;
    FormatIndexToWaveFormat(c.expectedNumbers[i], &want);
    // The whole record is compared, so the tag, cbSize and every derived field must match what a
    // fresh PCM record gets from FormatIndexToWaveFormat.
    EXPECT_EQ(0, std::memcmp(&got[i], &want, sizeof want)) << "entry " << i;
  }
  // Exactly count records are copied.
  auto* tail = reinterpret_cast<const unsigned char*>(&got[c.expectedNumbers.size()]);
  // The first byte after the copied records must still hold the 0xEE fill.
  EXPECT_EQ(tail[0], 0xEE);
}

// In Only16BitAt44100, indices 12 and 14 are 8-bit, so only 13 (mono) and 15 (stereo) remain. In
// Everything, the pacer defaults cover all four rates, both sample sizes and both channel counts,
// so all 16 formats are accepted.
INSTANTIATE_TEST_SUITE_P(
    Devices, ProbeTest,
    ::testing::Values(
        ProbeCase{"Only16BitAt44100", {"S16_LE"}, {44100}, {1, 2}, {13, 15}},
        ProbeCase{"Everything", {}, {}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        ProbeCase{"MonoU8At8000", {"U8"}, {8000}, {1}, {0}},
        // Neither 8-bit signed nor 48000 Hz is one of the sixteen.
        ProbeCase{"NothingUsable", {"S8"}, {48000}, {2}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// No device was opened, so the probe finds nothing. The copy still returns 1 for a null
// destination because nothing needs copying.
TEST_F(CaptureDevicesTest, ProbeWithoutDeviceFindsNothing) {
  CAudioRecorder recorder;
  EXPECT_EQ(recorder.ProbeCaptureFormats(), S_OK);
  EXPECT_EQ(recorder.FormatCount(), 0);
  EXPECT_EQ(recorder.CopyWorkingFormats(nullptr), 1);
}

TEST_F(CaptureDevicesTest, UnknownDeviceFailsToOpen) {
  env_.Install({{.name = "mic", .description = "Mic"}});
  CAudioRecorder recorder;
  EXPECT_EQ(recorder.OpenCaptureDevice("nosuchdevice"), E_NO_DEVICE);
  // A null name fails in OpenCaptureDevice itself, before any device lookup.
  EXPECT_LT(recorder.OpenCaptureDevice(nullptr), 0);
}

}  // namespace
