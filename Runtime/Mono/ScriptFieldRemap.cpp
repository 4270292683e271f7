// The remapper's converters of script fields. Remap lists hold only commands
// that can reach an object reference: references, GUI styles, nested classes
// and arrays of those; value kinds have no remap converter.
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Mono/ScriptFieldArrays.h"

namespace
{
// A style goes through a native copy: out of its wrapper (a null field gives
// the default style), nine references remapped, back into the wrapper (a new
// one for a null field); the field is stored with or without write-back.
void RemapGUIStyleField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    if (!ScriptNativeValue::IsAvailable(ScriptFieldKind::kGUIStyle))
        return;
    ReferenceRemapper& remapper = state.Backend<ReferenceRemapper>();
    void* slot = GetScriptFieldAddress(data, state.target);
    if (slot == nullptr)
        return;
    ScriptNativeValue style(ScriptFieldKind::kGUIStyle);
    managed::Ref<managed::Object> wrapper(LoadScriptReference(slot));
    style.CopyFromWrapper(wrapper.Get());
    {
        ScriptRemapFlagsScope flags(remapper, data.metaFlags);
        style.RemapReferences(remapper);
    }
    style.CopyToWrapper(data.valueClass, wrapper);
    StoreScriptObject(slot, wrapper.Get());
}

void RemapGUIStyleArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    if (!ScriptNativeValue::IsAvailable(ScriptFieldKind::kGUIStyle))
        return;
    ReferenceRemapper& remapper = state.Backend<ReferenceRemapper>();
    const ScriptArrayView& view = *state.arrayView;
    const int count = GetScriptReferenceSlotCount(view);
    ScriptRemapFlagsScope flags(remapper, data.metaFlags);
    for (int i = 0; i < count; ++i)
    {
        void* slot = GetScriptArraySlot(view, i);
        ScriptNativeValue style(ScriptFieldKind::kGUIStyle);
        managed::Ref<managed::Object> wrapper(LoadScriptReference(slot));
        style.CopyFromWrapper(wrapper.Get());
        style.RemapReferences(remapper);
        style.CopyToWrapper(data.valueClass, wrapper);
        StoreScriptObject(slot, wrapper.Get());
    }
}

// A missing array is walked as a new empty one, which write-back stores.
void RemapArrayField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    ScriptingArrayOrListField accessor = OpenScriptArrayField(data, state.target);
    ScriptArrayView view = GetScriptArrayView(accessor, state.target);
    if (view.count == -1)
    {
        view.array = ScriptingArrayNew(data.valueClass, 0);
        view.count = view.array.Get() != nullptr ? 0 : -1;
    }
    ScriptTransferState elementState = state;
    elementState.arrayView = &view;
    data.elementConverter(data, elementState);
    if (state.Backend<ReferenceRemapper>().IsWriteBack() && view.count != -1)
        StoreScriptArrayView(accessor, view);
}
} // namespace

template<>
void TransferScriptClassArray<ReferenceRemapper>(ReferenceRemapper& remapper, ScriptArrayView& view,
                                                 ScriptingClassPtr elementClass,
                                                 const ScriptFieldCommandCursor& children, UInt32 metaFlags)
{
    ScriptRemapFlagsScope flags(remapper, metaFlags);
    ScriptArrayElementIterator elements(view, elementClass, children);
    for (int i = 0; i < elements.GetCount(); ++i)
    {
        const ScriptTransferTarget& element = elements.SelectElement(i);
        ExecuteScriptFieldCommands<ReferenceRemapper>(elements.GetChildren(), remapper, element);
    }
}

template<>
ScriptFieldConverter ScriptFieldConverters<ReferenceRemapper>::Field(ScriptFieldKind kind)
{
    switch (kind)
    {
        case ScriptFieldKind::kReference: return &RemapScriptReferenceField;
        case ScriptFieldKind::kGUIStyle: return &RemapGUIStyleField;
        case ScriptFieldKind::kClass: return GetScriptNestedClassConverter<ReferenceRemapper>();
        default: return nullptr;
    }
}

template<>
ScriptFieldConverter ScriptFieldConverters<ReferenceRemapper>::ArrayElement(ScriptFieldKind kind)
{
    switch (kind)
    {
        case ScriptFieldKind::kReference: return &RemapScriptReferenceArray;
        case ScriptFieldKind::kGUIStyle: return &RemapGUIStyleArray;
        case ScriptFieldKind::kClass: return GetScriptClassArrayConverter<ReferenceRemapper>();
        default: return nullptr;
    }
}

template<>
ScriptFieldConverter ScriptFieldConverters<ReferenceRemapper>::ArrayField()
{
    return &RemapArrayField;
}
