// The host's audio sample-rate flags with their rates. The codec handles no
// audio; the table belongs to the shared host vocabulary.
#pragma once

#include "platform/types.h"

struct AudioSampleRate_t {
    u32 flag;    // sample-rate flag bit (0: no rate)
    u32 rateHz;  // rate in hertz
};

inline constexpr u32 kAudioSampleRateCount = 10;

inline constexpr AudioSampleRate_t AudioSampleRateTable[kAudioSampleRateCount] = {
    {0, 0},        {1, 8000},     {2, 11025},    {4, 16000},    {8, 22050},
    {16, 24000},   {32, 32000},   {64, 44100},   {128, 48000},  {256, 96000},
};
