#pragma once
// The scene runtime's answers to Core's SceneHooks, one object with two
// parts: the transform hierarchy, on while the Transform class is
// initialised, and the component rules (conflicts, adding), on while the
// rules run. The scripts' execution order is the scripting bridge's
// (ScriptingBridgeHooks). The object is installed while either part is on;
// uninstalling a part turns only that part off. Main thread, at start-up
// and shutdown; installing again is harmless.
void InstallTransformHierarchyHooks();
void UninstallTransformHierarchyHooks();
void InstallComponentRuleHooks();
void UninstallComponentRuleHooks();
