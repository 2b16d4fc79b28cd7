#include "recorder/capture_device_table.h"

#include <cstring>

CaptureDeviceEntry g_captureDevices[PN_MAX_CAPTURE_DEVICES] = {};
int g_captureDeviceCount = 0;

namespace {

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Copies src into a field, cutting it to fit with its terminator. ALSA's descriptions
// are UTF-8: a cut falls before the character it would split, never inside it.
void CopyCut(char (&field)[PN_DEVICE_DESCRIPTION_SIZE], const char* src) {
  std::size_t length = strnlen(src, sizeof field - 1);
  if (src[length] != '\0')
    while (length > 0 && IsUtf8Continuation(src[length])) --length;
  std::memcpy(field, src, length);
  field[length] = '\0';
}

// Control bytes (ALSA's line break between card and device, CR, TAB, ...) become blanks:
// a host shows the description on one line. UTF-8 bytes are all above them.
void BlankControlBytes(char* text) {
  for (; *text != '\0'; ++text) {
    const auto byte = static_cast<unsigned char>(*text);
    if (byte < 0x20 || byte == 0x7F) *text = ' ';
  }
}

}  // namespace

bool EnumCaptureDeviceProc(const char* name, const char* description, void*) {
  if (!name) return true;  // the default device, reported by its own entry as well
  if (g_captureDeviceCount >= PN_MAX_CAPTURE_DEVICES) return true;
  // A cut name would open another device or none.
  if (std::strlen(name) >= sizeof g_captureDevices[0].name) return true;
  CaptureDeviceEntry& entry = g_captureDevices[g_captureDeviceCount];
  CopyCut(entry.name, name);
  CopyCut(entry.description, description ? description : "");
  BlankControlBytes(entry.description);
  ++g_captureDeviceCount;
  return true;
}

int CopyDeviceDescriptions(char** deviceList) {
  if (!deviceList || !deviceList[0]) return 0;
  for (int i = 0; i < g_captureDeviceCount; ++i) {
    if (!deviceList[i]) break;  // the host gave fewer buffers than devices
    const char* text = g_captureDevices[i].description;
    std::memcpy(deviceList[i], text, std::strlen(text) + 1);
  }
  return 1;
}

const char* CaptureDeviceName(int number) {
  if (number < 0 || number >= g_captureDeviceCount) return nullptr;
  return g_captureDevices[number].name;
}
