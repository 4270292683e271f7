/*
 * Runs the whole registration in one fixed sequence: the object hooks go in first, then one call
 * follows per binding family. A new family needs its call in this list as well as a declaration in
 * the header.
 */
#include "Runtime/Mono/Bindings/ScriptBindings.h"

#include "Runtime/Mono/ScriptingObjects.h"

void RegisterScriptBindings()
{
    InstallScriptingObjectHooks();
    RegisterObjectBindings();
    RegisterComponentBindings();
    RegisterGameObjectBindings();
    RegisterTransformBindings();
    RegisterResourceBindings();
    RegisterBehaviourBindings();
    RegisterLogBindings();
    RegisterAnimationCurveBindings();
    RegisterGradientBindings();
    RegisterTextAssetBindings();
    RegisterRandomBindings();
    RegisterMathfBindings();
    RegisterQuaternionBindings();
    RegisterMatrix4x4Bindings();
    RegisterTimeBindings();
    RegisterInputBindings();
    RegisterPlayerPrefsBindings();
    RegisterScreenBindings();
    RegisterGizmosBindings();
}
