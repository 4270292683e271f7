/*
 * Holds the one settings copy, which each set call replaces whole.
 */
#include "Runtime/Audio/AudioSettings.h"

namespace
{
constinit AudioSettings s_AudioSettings;
}

void SetAudioSettings(const AudioSettings& settings) { s_AudioSettings = settings; }
const AudioSettings& GetAudioSettings() { return s_AudioSettings; }
