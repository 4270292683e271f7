// The engine classes whose field lists the content builder runs: one line
// per class, with the header that holds its Transfer template.
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Tools/ContentBuilder/ContentClass.h"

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
    RegisterContentClass<BuildSettings>();
    RegisterContentClass<PreloadData>();
}
