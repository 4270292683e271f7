#include "Tween/AudioStandIns.h"

#include "Platform/Managed/ClassBuilder.h"

namespace Tween {

void DeclareAudioStandIns(managed::Image& image)
{
    // AudioClip comes before AudioSource, whose clip and lastOneShot fields refer to it.
    managed::ClassBuilder<AudioClip>(image, "VelmoEngine", "AudioClip")
        .Parent<VelmoEngine::Object>()
        .Field<&AudioClip::length>("length");
    managed::ClassBuilder<AudioSource>(image, "VelmoEngine", "AudioSource")
        .Parent<VelmoEngine::Behaviour>()
        .Field<&AudioSource::clip>("clip")
        .Field<&AudioSource::lastOneShot>("lastOneShot")
        .Field<&AudioSource::volume>("volume")
        .Field<&AudioSource::pitch>("pitch")
        .Field<&AudioSource::oneShots>("oneShots");
}

} // namespace Tween
