/*
 * Runs the class start-up as a fixed sequence: core, scene and caller classes are declared, then
 * all are registered and initialised. A static flag makes the scene declarations happen once.
 */
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

void DeclareSceneClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareClass<Transform>();
    DeclareClass<TimeManager>();
    DeclareClass<Behaviour>();
    DeclareClass<InputManager>();
    DeclareClass<DelayedCallManager>();
}

void StartEngineClasses(void (*declareMore)())
{
    DeclareAllClasses();
    DeclareSceneClasses();
    // The last chance to declare: RegisterAllClasses comes next, and classes added here pass
    // through the same phases as the engine's own.
    if (declareMore != nullptr)
        declareMore();
    RegisterAllClasses();
    // Message handlers are created before both initialise phases and finalised after them, so
    // class initialisation runs while the registry is still open.
    CreateMessageHandlers();
    InitializeAllClasses();
    PostInitializeAllClasses();
    FinalizeMessageHandlers();
    GetManagerContext().InitializeClassIDs();
}
