#pragma once
// The navigation module's script side: the engine calls of NavMeshAgent
// (ScriptApi/Navigation/NavigationCalls.h). Registration on the main thread.

// The module's start hook (the program puts it in the module table): registers
// the calls. After the scripting runtime has started; a second call changes
// nothing.
void RegisterNavigationScriptBindings();
