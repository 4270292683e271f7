/*
 * Registers the three test classes and starts the content builder's engine once per process; later
 * calls return at once. The classes are declared before the start and registered as content
 * classes after it.
 */
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Tools/ContentBuilder/ContentClass.h"

IMPLEMENT_OBJECT_CLASS(ContentTestThing)
IMPLEMENT_OBJECT_CLASS(ContentTestBlob)
IMPLEMENT_OBJECT_CLASS(ContentTestComponent)

void StartContentTestEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    DeclareClass<ContentTestThing>();
    DeclareClass<ContentTestBlob>();
    DeclareClass<ContentTestComponent>();
    StartContentBuilderEngine();
    RegisterContentClass<ContentTestThing>();
    RegisterContentClass<ContentTestBlob>();
    RegisterContentClass<ContentTestComponent>();
}
