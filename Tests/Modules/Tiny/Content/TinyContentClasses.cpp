/*
 * Registers TinyThing with the content builder by type, so no class name is spelled here.
 */
#include "Tests/Modules/Tiny/Content/TinyContentClasses.h"
#include "Tests/Modules/Tiny/TinyThing.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterTinyContentClasses() { RegisterContentClass<TinyThing>(); }
