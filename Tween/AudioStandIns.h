#pragma once
// Until the engine API has audio, the kit's sound tweens and its catalogue name these stand-ins for its audio
// classes.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Image.h"

namespace Tween {

// Stand-ins, named "VelmoEngine.AudioSource" and "VelmoEngine.AudioClip" as the engine's, for the declared types of
// the sound parameters while the engine API has no audio. Abstract: never made. They go when the engine API
// declares its own.
class AudioSource : public VelmoEngine::Behaviour
{
};
class AudioClip : public VelmoEngine::Object
{
};

// Declares both in image; before the classes whose fields name them.
void DeclareAudioStandIns(managed::Image& image);

} // namespace Tween
