#pragma once
// TinyThing (a test-only class ID): the tiny module's one class, with one
// field of its own, so that the content builder and the fuzz target have
// something of the module's to read and write.
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class TinyThing : public NamedObject
{
    DECLARE_OBJECT_CLASS(TinyThing, NamedObject, kTinyThingClassID)
public:
    TinyThing(MemLabelId label, int mode) : NamedObject(label, mode) {}
    ~TinyThing() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Count, "m_Count");
    }

    SInt32 m_Count = 0;
};
