// The engine classes whose field lists the content builder runs: one line
// per class, with the header that holds its Transfer template (and the
// headers of the classes its references name, when that one does not include
// them: a reference's class name checks what it may name). A module registers
// its own classes through its content hook (RegisterModuleContentClasses).
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/MasterServerInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Tools/ContentBuilder/ContentClass.h"
#include "Tools/ContentBuilder/Internal/ContentMeshes.h"
#include "Tools/ContentBuilder/Internal/ContentTagManager.h"

void RegisterEngineContentClasses()
{
    RegisterContentClass<GameObject>();
    RegisterContentClass<Component>();
    RegisterContentClass<Transform>();
    RegisterContentClass<TimeManager>();
    RegisterContentClass<InputManager>();
    RegisterContentClass<DelayedCallManager>();
    RegisterContentClass<MonoManager>();
    RegisterContentClass<MonoScript>();
    RegisterContentClass<TextAsset>();
    RegisterContentClass<PlayerSettings>();
    RegisterContentClass<QualitySettings>();
    RegisterContentClass<MasterServerInterface>();
    RegisterContentClass<BuildSettings>();
    RegisterContentClass<PreloadData>();
    RegisterContentClass<ResourceManager>();
    RegisterContentClass<AssetBundle>();
    // Meshes have a text form of their own, built through their setters.
    RegisterContentMeshClass();
    RegisterContentTagManagerClass();
    RegisterModuleContentClasses();
}
