/*
 * Forwards the wet mix to the engine unchecked and keeps no copy.
 */
#include "ScriptApi/Audio/AudioEchoFilter.h"
#include "ScriptApi/Audio/AudioCalls.h"

namespace VelmoEngine {

void AudioEchoFilter::set_wetMix(float value) { EngineCall::AudioEchoFilter_set_wetMix(this, value); }

} // namespace VelmoEngine
