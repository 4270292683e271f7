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
    if (!managed::ClassOf<D>())
        managed::ClassBuilder<D>(image, kNs, name, managed::kClassSealed).template Parent<managed::MulticastDelegate>();
}
} // namespace

void DeclareAudio(managed::Image& image)
{
    using C = AudioClip;
    using String = Ref<managed::String>;
    DeclareAudioDelegate<C::PCMReaderCallback>(image, "AudioClip+PCMReaderCallback");
    DeclareAudioDelegate<C::PCMSetPositionCallback>(image, "AudioClip+PCMSetPositionCallback");
    managed::ClassBuilder<C>(image, kNs, "AudioClip", managed::kClassSealed)
        .Parent<Object>()
        .Field<&C::m_PCMReaderCallback>("m_PCMReaderCallback")
        .Field<&C::m_PCMSetPositionCallback>("m_PCMSetPositionCallback")
        .Property<&C::get_length>("length")
        .Property<&C::get_samples>("samples")
        .Property<&C::get_channels>("channels")
        .Property<&C::get_frequency>("frequency")
        .Property<&C::get_isReadyToPlay>("isReadyToPlay")
        .Method<&C::GetData>("GetData")
        .Method<&C::SetData>("SetData")
        .Method<Ref<C>(String, int32_t, int32_t, int32_t, bool, bool), &C::Create>("Create")
        .Method<Ref<C>(String, int32_t, int32_t, int32_t, bool, bool, Ref<C::PCMReaderCallback>), &C::Create>(
            "Create")
        .Method<Ref<C>(String, int32_t, int32_t, int32_t, bool, bool, Ref<C::PCMReaderCallback>,
                       Ref<C::PCMSetPositionCallback>),
                &C::Create>("Create")
        .Event<&C::add_m_PCMReaderCallback, &C::remove_m_PCMReaderCallback>("m_PCMReaderCallback")
        .Event<&C::add_m_PCMSetPositionCallback, &C::remove_m_PCMSetPositionCallback>("m_PCMSetPositionCallback")
        .Method<&C::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal")
        .Method<&C::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal")
        .Method<&C::Construct_Internal>("Construct_Internal")
        .Method<&C::Init_Internal>("Init_Internal");
    using S = AudioSource;
    managed::ClassBuilder<S>(image, kNs, "AudioSource", managed::kClassSealed)
        .Parent<Behaviour>()
        .Property<&S::get_volume, &S::set_volume>("volume")
        .Property<&S::get_pitch, &S::set_pitch>("pitch")
        .Property<&S::get_time, &S::set_time>("time")
        .Property<&S::get_clip, &S::set_clip>("clip")
        .Property<&S::get_playOnAwake, &S::set_playOnAwake>("playOnAwake")
        .Property<nullptr, &S::set_loop>("loop")
        .Property<&S::get_isPlaying>("isPlaying")
        .Method<void(), &S::Play>("Play")
        .Method<void(uint64_t), &S::Play>("Play")
        .Method<&S::PlayDelayed>("PlayDelayed")
        .Method<&S::Stop>("Stop")
        .Method<&S::Pause>("Pause")
        .Method<void(Ref<AudioClip>), &S::PlayOneShot>("PlayOneShot")
        .Method<void(Ref<AudioClip>, float), &S::PlayOneShot>("PlayOneShot");
    managed::ClassBuilder<AudioEchoFilter>(image, kNs, "AudioEchoFilter", managed::kClassSealed)
        .Parent<Behaviour>()
        .Property<nullptr, &AudioEchoFilter::set_wetMix>("wetMix");
    managed::ClassBuilder<AudioHighPassFilter>(image, kNs, "AudioHighPassFilter", managed::kClassSealed)
        .Parent<Behaviour>()
        .Property<nullptr, &AudioHighPassFilter::set_cutoffFrequency>("cutoffFrequency");
}

} // namespace VelmoEngine
