/*
 * Declares the audio classes in a managed image: the clip with its two callback delegates, the
 * source and two filters. The clip derives from Object, the source and filters from Behaviour, so
 * those parents need their classes first.
 */
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioEchoFilter.h"
#include "ScriptApi/Audio/AudioHighPassFilter.h"
#include "ScriptApi/Audio/AudioSource.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"

#include <cstdint>

namespace VelmoEngine {

using managed::Ref;

namespace {
// One C++ type names one managed class: a delegate type some earlier image declared keeps its class.
template <class D>
void DeclareAudioDelegate(managed::Image& image, const char* name)
{
    // Declaring only when no class exists yet keeps the earlier one in use. The template keyword
    // is required because the builder's type depends on D.
    if (!managed::ClassOf<D>())
        managed::ClassBuilder<D>(image, kNs, name, managed::kClassSealed).template Parent<managed::MulticastDelegate>();
}
} // namespace

void DeclareAudio(managed::Image& image)
{
    using C = AudioClip;
    // The delegates are nested in AudioClip, hence the plus sign, and are declared ahead of it.
    DeclareAudioDelegate<C::PCMReaderCallback>(image, "AudioClip+PCMReaderCallback");
    DeclareAudioDelegate<C::PCMSetPositionCallback>(image, "AudioClip+PCMSetPositionCallback");
    managed::ClassBuilder<C>(image, kNs, "AudioClip", managed::kClassSealed)
        .Parent<Object>().Members();
    using S = AudioSource;
    managed::ClassBuilder<S>(image, kNs, "AudioSource", managed::kClassSealed)
        .Parent<Behaviour>().Members();
    managed::ClassBuilder<AudioEchoFilter>(image, kNs, "AudioEchoFilter", managed::kClassSealed)
        .Parent<Behaviour>().Members();
    managed::ClassBuilder<AudioHighPassFilter>(image, kNs, "AudioHighPassFilter", managed::kClassSealed)
        .Parent<Behaviour>().Members();
}

} // namespace VelmoEngine
