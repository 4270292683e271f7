#pragma once
// The Animator's script side: the engine calls of Animator
// (ScriptApi/Animation/AnimationCalls.h). Registration on the main thread.

// The module's start hook (the program puts it in the module table): registers
// the calls. After the scripting runtime has started; a second call changes
// nothing.
void RegisterAnimatorScriptBindings();
