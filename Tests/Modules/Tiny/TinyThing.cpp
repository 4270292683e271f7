/*
 * Expands the class macro and defines the destructor, with the transfer backends included first.
 */
#include "Tests/Modules/Tiny/TinyThing.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(TinyThing)

TinyThing::~TinyThing() {}
