#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Tools/ContentBuilder/ContentClass.h"

IMPLEMENT_OBJECT_CLASS(ContentTestThing)
IMPLEMENT_OBJECT_CLASS(ContentTestBlob)

void StartContentTestEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    DeclareClass<ContentTestThing>();
    DeclareClass<ContentTestBlob>();
    StartContentBuilderEngine();
    RegisterContentClass<ContentTestThing>();
    RegisterContentClass<ContentTestBlob>();
}
