#pragma once
// EditorExtension (class 18): the base of NamedObject, GameObject and
// Component. It adds no state.
#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object, kEditorExtensionClassID)
public:
    EditorExtension(MemLabelId label, int mode) : Object(label, mode) {}
    ~EditorExtension() override {}
};
