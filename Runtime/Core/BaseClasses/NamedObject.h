#pragma once
// NamedObject (class 130, abstract): the base of every asset class that
// carries a user-visible name (meshes, textures, materials, clips, ...).
// The name is an InternedName held under the object's own memory label.
#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Utilities/InternedName.h"

class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension, kNamedObjectClassID)
public:
    NamedObject(MemLabelId label, int mode) : EditorExtension(label, mode) {}
    ~NamedObject() override {} // the name releases itself

    // The name's characters; never null.
    const char* GetName() const override;
    // Nothing when name equals the current name (byte comparison); else the
    // name is stored under the object's memory label. Null counts as "".
    void SetName(const char* name) override;

    // Object's fields, then "m_Name" ("string", field flags 1).
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    InternedName m_Name;
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapping())
        return;
    else
    {
        EngineString name;
        if constexpr (!TransferFunction::IsReading())
            name = GetName();
        transfer.Transfer(name, "m_Name", kFieldFlagHidden);
        if constexpr (TransferFunction::IsReading())
            SetName(name.c_str());
    }
}
