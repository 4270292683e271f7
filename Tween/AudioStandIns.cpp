#include "Tween/AudioStandIns.h"

#include "Platform/Managed/ClassBuilder.h"

namespace Tween {

void DeclareAudioStandIns(managed::Image& image)
{
    managed::ClassBuilder<AudioSource>(image, "VelmoEngine", "AudioSource", managed::kClassAbstract)
        .Parent<VelmoEngine::Behaviour>();
    managed::ClassBuilder<AudioClip>(image, "VelmoEngine", "AudioClip", managed::kClassAbstract)
        .Parent<VelmoEngine::Object>();
}

} // namespace Tween
