// Sample codings of the 16-bit and float YCbCr layouts: host components to
// 16-bit video values (input side), decoded samples and 8-bit or ten-bit
// planar samples to host components (output side).
//
// The 16-bit video scale is the 8-bit video level times 256: luma 16 is
// 4096 and 235 is 60160; chroma 128 is 32768, 16 is 4096 and 240 is 61440.
//   signed 2.14:  luma 0 .. 16384 is video 16 .. 235, chroma -8192 .. 8192
//                 is video 16 .. 240 (16384 stands for 1.0);
//   10_6 words:   the word itself (ten significant high bits);
//   float:        luma 0.0 .. 1.0 is video 16 .. 235, chroma -0.5 .. 0.5
//                 is video 16 .. 240.
#pragma once

#include <xmmintrin.h>

#include "platform/types.h"

// The 2.14 encoders of the family: a 16-bit video luma or chroma value into
// a signed 2.14 component (video 4096 gives 0, 60160 gives 16384; chroma
// 32768 gives 0). Both are exact in 32-bit arithmetic for every input.
void ScaleToFixed2_14(u16 y, i16* out);
void ChromaToFixed2_14(u16 c, i16* out);

namespace yuv16 {

inline u32 ClampVideo(i32 v) { return v < 0 ? 0u : (v > 65535 ? 65535u : u32(v)); }

inline i16 Luma2_14(u32 video) {
    // (y x 1197 - 4900743) >> 12; wrapping arithmetic, low 16 bits.
    const u32 d = (video & 0xFFFFu) * 1197u - 4900743u;
    return i16(u16(d >> 12));
}

inline i16 Chroma2_14(u32 video) {
    const u32 d = (video & 0xFFFFu) * 37449u - 1227067392u;
    return i16(i32(d) >> 17);
}

// --- input side: one host component to a 16-bit video value ---------------

// 2.14 components (both twins).
inline u32 LumaFrom2_14(i16 v) { return ClampVideo((i32(v) * 219 + 262176) >> 6); }
inline u32 ChromaFrom2_14(i16 v) { return ClampVideo((i32(v) * 7 + 65537) >> 1); }

// Float components. The scalar twin truncates toward zero, the SSE2 twin
// rounds to nearest (ties to even); NaN and values beyond the 32-bit range
// give 0 in both.
inline bool InInt32Range(float v) { return v >= -2147483648.0f && v < 2147483648.0f; }

inline float FloatLumaScaled(float f) {
    const float p = f * 56064.0f;
    return p + 4096.5f;
}
inline float FloatChromaScaled(float f) {
    const float p = f * 57344.0f;
    return p + 32768.5f;
}
inline u32 FloatToVideoTruncate(float v) { return InInt32Range(v) ? ClampVideo(i32(v)) : 0u; }
inline u32 FloatToVideoNearest(float v) {
    return InInt32Range(v) ? ClampVideo(_mm_cvtss_si32(_mm_set_ss(v))) : 0u;
}

// --- float output factors ---------------------------------------------------

// The single-precision values nearest 1 / 56064 and 1 / 57344.
constexpr float kLumaFactor = 1.7836757e-5f;
constexpr float kChromaFactor = 1.7438617e-5f;

// The processor's reciprocal estimates of 56064 and 57344 (the SSE2 twins).
inline float LumaFactorEstimate() { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(56064.0f))); }
inline float ChromaFactorEstimate() { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(57344.0f))); }

}  // namespace yuv16
