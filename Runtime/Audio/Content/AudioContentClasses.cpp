/*
 * Adds the audio classes to the content builder's class set, one template call for each, and keeps
 * no state of its own.
 */
#include "Runtime/Audio/Content/AudioContentClasses.h"
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterAudioContentClasses()
{
    // The template takes the class itself, so its header has to be included above. A new audio
    // class needs both that include and a line here; without the line, this function does not
    // register it.
    RegisterContentClass<AudioManager>();
    RegisterContentClass<AudioClip>();
    RegisterContentClass<AudioSource>();
    RegisterContentClass<AudioListener>();
    RegisterContentClass<AudioLowPassFilter>();
    RegisterContentClass<AudioHighPassFilter>();
    RegisterContentClass<AudioEchoFilter>();
    RegisterContentClass<AudioDistortionFilter>();
    RegisterContentClass<AudioChorusFilter>();
    RegisterContentClass<AudioReverbFilter>();
    RegisterContentClass<AudioReverbZone>();
}
