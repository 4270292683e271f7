#pragma once
// The animation module's script side: the engine calls of Animation,
// AnimationState, AnimationClip, AnimationCurve, AnimationEvent, AnimationInfo,
// Animator and GameObject.SampleAnimation (ScriptApi/Animation/*Calls.h), and
// the managed calls the module makes (AnimationScriptingHooks: event methods,
// script instance memory, state twins). Main thread.

// The module's start hook (the program puts it in the module table): registers
// the calls and installs the hooks. After the scripting runtime has started;
// a second call changes nothing.
void RegisterAnimationScriptBindings();
// Puts the default hooks back (no scripts); the calls stay registered.
void UnregisterAnimationScriptBindings();
