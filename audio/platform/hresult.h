// COM-style result codes used inside the library: 32-bit, negative on failure.
#pragma once

#include <cstdint>

namespace phonora {

using HRESULT = std::int32_t;

constexpr HRESULT Code(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = Code(0x80004005);
inline constexpr HRESULT E_INVALIDARG = Code(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000E);
inline constexpr HRESULT CO_E_NOTINITIALIZED = Code(0x800401F0);
// Capture-layer failures, in the sound facility.
inline constexpr HRESULT DSERR_ALLOCATED = Code(0x8878000A);   // device busy
inline constexpr HRESULT DSERR_INVALIDCALL = Code(0x88780032); // call not valid in this state
inline constexpr HRESULT DSERR_BADFORMAT = Code(0x88780064);   // format refused by the device
inline constexpr HRESULT DSERR_NODRIVER = Code(0x88780078);    // no such device
inline constexpr HRESULT DSERR_GENERIC = E_FAIL;               // the device failed

constexpr bool Failed(HRESULT hr) { return hr < 0; }
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

}  // namespace phonora
