/*
 * Forwards the cutoff frequency to the engine unchecked, keeping no copy here.
 */
#include "ScriptApi/Audio/AudioHighPassFilter.h"
#include "ScriptApi/Audio/AudioCalls.h"

namespace VelmoEngine {

void AudioHighPassFilter::set_cutoffFrequency(float value)
{
    EngineCall::AudioHighPassFilter_set_cutoffFrequency(this, value);
}

} // namespace VelmoEngine
