// COM-style result codes used inside the library: 32-bit, negative on failure.
#pragma once

#include <cstdint>

#include "phonora.h"

namespace phonora {

using HRESULT = std::int32_t;

// Reinterprets the unsigned bit pattern as signed: a code with the top bit set comes out negative,
// which is exactly what Failed tests for.
constexpr HRESULT Code(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
// Positive, so Succeeded holds for it while it still differs from S_OK.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = Code(0x80004005);
inline constexpr HRESULT E_INVALIDARG = Code(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000E);
inline constexpr HRESULT CO_E_NOTINITIALIZED = Code(0x800401F0);
// Capture-layer failures, as the public header lists them.
inline constexpr HRESULT E_NO_DEVICE = PN_E_NO_DEVICE;
inline constexpr HRESULT E_DEVICE_BUSY = PN_E_DEVICE_BUSY;
inline constexpr HRESULT E_BAD_FORMAT = PN_E_BAD_FORMAT;
inline constexpr HRESULT E_INVALID_CALL = PN_E_INVALID_CALL;
inline constexpr HRESULT E_DEVICE_FAILED = PN_E_DEVICE_FAILED;
inline constexpr HRESULT E_WRITE_FAILED = PN_E_WRITE_FAILED;
inline constexpr HRESULT E_FILE_TOO_LARGE = PN_E_FILE_TOO_LARGE;
inline constexpr HRESULT E_AUDIO_DROPPED = PN_E_AUDIO_DROPPED;
inline constexpr HRESULT E_NO_OUTPUT_DEVICE = PN_E_NO_OUTPUT_DEVICE;

// Only the sign decides: every negative value is a failure, while zero and every positive value
// count as success.
constexpr bool Failed(HRESULT hr) { return hr < 0; }
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

}  // namespace phonora
