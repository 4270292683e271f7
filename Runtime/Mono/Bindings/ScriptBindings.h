#pragma once
// The register-all list of the script-callable engine methods of the bridge's
// own binding families (Object, Component, GameObject, Transform hierarchy, Resources,
// ScriptableObject, Coroutine, Behaviour, MonoBehaviour, Debug, VelmoLogWriter,
// UnhandledExceptionHandler). The scripting runtime start calls it once,
// right after the root domain exists and before any managed code runs; it
// also installs the twin hooks of Object (InstallScriptingObjectHooks).
// Calling it again re-registers the same functions (harmless).
void RegisterScriptBindings();

// One registration function per family, in the order RegisterScriptBindings runs them.
void RegisterObjectBindings();
void RegisterComponentBindings();
void RegisterGameObjectBindings();
void RegisterTransformBindings();
void RegisterResourceBindings();
void RegisterBehaviourBindings();
void RegisterLogBindings();
void RegisterAnimationCurveBindings();
void RegisterGradientBindings();
void RegisterTextAssetBindings();
void RegisterRandomBindings();
void RegisterMathfBindings();
void RegisterQuaternionBindings();
void RegisterMatrix4x4Bindings();
void RegisterTimeBindings();
void RegisterInputBindings();
void RegisterPlayerPrefsBindings();
void RegisterScreenBindings();
void RegisterGizmosBindings();
