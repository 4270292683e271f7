#pragma once
// The 27 environment presets shared by the reverb filter and the reverb
// zone, and the record a zone builds from user values. Any other preset
// number (27 and above, or below 0) means user values.
#include "Platform/SoundKit/SoundKit.h"

constexpr int kAudioReverbPresetCount = 27;
constexpr int kAudioReverbPresetUser = 27;

// True for 0..26.
inline bool IsAudioReverbPresetRow(int preset) { return preset >= 0 && preset < kAudioReverbPresetCount; }

// The row of preset; null for a user preset.
const soundkit::ReverbProperties* GetAudioReverbPreset(int preset);

// The user values a zone keeps, in the record's units.
struct AudioReverbUserValues
{
    int room;
    int roomHF;
    int roomLF;
    float decayTime;
    float decayHFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
};

// The record of user values: environment -1, the fixed modulation and
// ratios, flags 0x33f.
soundkit::ReverbProperties MakeAudioReverbUserRecord(const AudioReverbUserValues& values);
