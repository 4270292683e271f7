/*
 * Keeps one unowned audio interface pointer, null until it is set.
 */
#include "Runtime/Scene/AudioInterface.h"

namespace
{
IAudio* g_Audio = nullptr;
}

IAudio* GetIAudio() { return g_Audio; }
void SetIAudio(IAudio* audio) { g_Audio = audio; }
