// The engine classes whose field lists the content builder runs: one line
// per class, with the header that holds its Transfer template.
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterEngineContentClasses()
{
    RegisterContentClass<GameObject>();
    RegisterContentClass<Component>();
}
