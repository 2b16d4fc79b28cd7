// The capture-device table: filled by each enumeration, read by the device list and
// the device selection. It belongs to no object and lives as long as the library.
// Host thread only.
#pragma once

#include "phonora.h"

// One capture device: its ALSA PCM name (which identifies it) and its description.
struct CaptureDeviceEntry {
  char name[PN_DEVICE_DESCRIPTION_SIZE];
  char description[PN_DEVICE_DESCRIPTION_SIZE];
};

extern CaptureDeviceEntry g_captureDevices[PN_MAX_CAPTURE_DEVICES];
extern int g_captureDeviceCount;

// Enumeration callback: stores a device unless it is the default one (null name), the
// table is full, or its name does not fit, with every control byte of its description
// turned into a blank. Always goes on with the enumeration.
bool EnumCaptureDeviceProc(const char* name, const char* description, void* context);

// Description i to deviceList[i], terminated. 0 when deviceList or its first element
// is null, else 1 (also for an empty table).
int CopyDeviceDescriptions(char** deviceList);

// The name stored under `number`, or null when the last enumeration filled no such entry.
const char* CaptureDeviceName(int number);
