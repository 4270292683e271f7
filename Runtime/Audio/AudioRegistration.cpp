/*
 * Registers the audio classes and then installs the audio interface object, behind a static flag
 * that lets the first call through and turns later ones away.
 */
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

void DeclareAudioClasses()
{
    static bool declared = false;
    if (declared)
        return;
    // Set before the work starts, so a call made from inside one of the declarations below returns
    // at once instead of declaring the classes twice.
    declared = true;
    // The module's order: manager, listener, (source), clip, the base, the filters and the zone.
    DeclareClass<AudioManager>();
    DeclareClass<AudioListener>();
    DeclareClass<AudioSource>();
    DeclareAudioClipClass();
    DeclareClass<AudioBehaviour>();
    DeclareAudioFilterClasses();
    InstallAudioModule();
}
