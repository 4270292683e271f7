#pragma once
// The audio module's script side: the engine calls of AudioClip, AudioSource,
// AudioHighPassFilter and AudioEchoFilter (ScriptApi/Audio/AudioCalls.h), the
// managed calls the kit's threads make (AudioScriptingHooks: a script clip's
// two callbacks, OnAudioFilterRead, the pinned sample arrays) and the script
// component's audio filter hooks, which forward to the module interface.
// Registration on the main thread.
#include "Platform/Managed/Array.h"

// The module's start hook (the program puts it in the module table): registers
// the calls and installs both hook objects. After the scripting runtime has
// started; a second call changes nothing.
void RegisterAudioScriptBindings();
// Puts the defaults back in both hook slots (when ours are installed) and
// drops the sample arrays. After the audio system has closed.
void UnregisterAudioScriptBindings();

// The pool's two arrays (null until made): the reader array a script clip's
// reader fills, the filter array OnAudioFilterRead gets. Owner-sized
// System.Single arrays, each pinned by a handle while the pool lives.
managed::Array<float>* GetAudioReaderSampleArray();
managed::Array<float>* GetAudioFilterSampleArray();
