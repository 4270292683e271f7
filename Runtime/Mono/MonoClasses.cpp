/*
 * Puts MonoBehaviour, MonoScript and MonoManager into the class registry, with a static flag
 * making repeat calls return early.
 */
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

void DeclareMonoClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareClass<MonoBehaviour>();
    DeclareClass<MonoScript>();
    DeclareClass<MonoManager>();
}
