#pragma once
// TinyThing (a test-only class ID): the tiny module's one class, with no
// fields of its own.
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class TinyThing : public NamedObject
{
    DECLARE_OBJECT_CLASS(TinyThing, NamedObject, kTinyThingClassID)
public:
    TinyThing(MemLabelId label, int mode) : NamedObject(label, mode) {}
    ~TinyThing() override;
};
