/*
 * Gives the script-field converters their common tools for moving data between serialized streams
 * and managed objects. For an array field, data goes through a ScriptArrayView: a field's contents
 * are opened as a view, a count read from the stream resizes it, and the element iterator then
 * turns one element after another into a transfer target. Curve, gradient, rectangle offset and
 * GUI style fields go through a ScriptNativeValue instead, a temporary that is read or written
 * natively and copied to or from the native behind the managed wrapper. Resizing has to come
 * before an iterator is built, since the iterator takes its array and count from the view once.
 */
#include "Runtime/Mono/ScriptFieldArrays.h"

#include "Platform/Managed/Array.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/GUI/GUI.h"

// --- Reference slots ---------------------------------------------------------------------------

void StoreScriptReference(void* slot, ScriptingClassPtr slotClass, managed::Object* value)
{
    if (slot == nullptr)
        return;
    // A managed class mirrors its C++ type, so a value of the slot's class fits the slot's Ref type.
    if (value != nullptr && (value->GetClass() == nullptr || !value->GetClass()->IsSubclassOf(ToManagedClass(slotClass), false)))
        value = nullptr;
    // The class test above is what permits the unchecked store here; a rejected value has become
    // null, so the slot's old reference is cleared rather than kept.
    StoreScriptObject(slot, value);
}

// --- Arrays ------------------------------------------------------------------------------------

managed::Ref<managed::Object> ScriptingArrayNew(ScriptingClassPtr elementClass, int length)
{
    return managed::CreateArrayOfClass(ToManagedClass(elementClass), length);
}

ScriptArrayView GetScriptArrayView(const ScriptingArrayOrListField& accessor, const ScriptTransferTarget& target)
{
    ScriptArrayView view;
    if (target.instance == nullptr)
        return view;
    ScriptingArrayOrListField::Contents contents = accessor.Get();
    if (contents.array.Get() == nullptr || contents.length < 0)
        return view;
    view.array = std::move(contents.array);
    // Read through the view, because contents.array has just been moved from. The smaller number
    // wins: a list of 3 items in an array of 4 gives 3, while a length of 5 over an array of 4
    // gives 4.
    const int length = GetScriptArray(view)->GetLength();
    view.count = contents.length < length ? contents.length : length;
    return view;
}

void ResizeScriptArrayForRead(ScriptArrayView& view, ScriptingClassPtr elementClass, int count)
{
    // A missing array has count -1, so a stored count of 0 still gets past this test and produces
    // an empty array instead of leaving null.
    if (count == view.count && view.array.Get() != nullptr)
        return;
    view.array = ScriptingArrayNew(elementClass, count);
    // If no array could be made, -1 puts the view back in its "no array" state, and the element
    // walks cover nothing.
    view.count = view.array.Get() != nullptr ? count : -1;
}

bool ReadScriptArrayCount(BinaryStreamReader& reader, size_t minElementBytes, int& count)
{
    CachedReader& cache = reader.GetCachedReader();
    SInt32 stored = 0;
    cache.Read(stored);
    count = 0;
    if (stored < 0)
    {
        const UInt64 position = cache.GetPosition();
        // The count is taken as unsigned to give an end position far beyond the data: -1 with
        // 4-byte elements claims 4294967295 * 4 = 17179869180 bytes. A minimum size of 0 counts as
        // 1, so the claimed end still lies after the current position.
        cache.ReportCorrupt(position + (UInt64)(UInt32)stored * (minElementBytes > 0 ? minElementBytes : 1), ">",
                            position + cache.GetRemainingBytes());
        return false;
    }
    // The product is formed in 64 bits so that a large count cannot wrap to a small size. 1000
    // elements of at least 4 bytes ask for 4000 bytes; on failure count keeps the 0 set above.
    if (!cache.CheckReadable((UInt64)stored * minElementBytes))
        return false;
    count = stored;
    return true;
}

void WriteScriptArrayCount(BinaryStreamWriter& writer, const ScriptArrayView& view)
{
    // A view without an array has -1 and is written as 0, so null and empty arrays look the same
    // in the stream.
    const SInt32 count = view.count > 0 ? view.count : 0;
    writer.GetCachedWriter().Write(count);
}

bool ScriptChildCommandsHoldData(const ScriptFieldCommandCursor& children)
{
    // Field commands read data, except nested-class commands (their children
    // do); array commands read at least their count; hooks read nothing.
    for (const ScriptFieldCommand* command = children.begin; command != children.end; ++command)
        if (command->data.field != nullptr &&
            (command->data.kind != ScriptFieldKind::kClass || command->data.elementConverter != nullptr))
            return true;
    // Reached for an empty range too, and for one made up only of hooks and nested classes that
    // hold nothing.
    return false;
}

ScriptArrayElementIterator::ScriptArrayElementIterator(ScriptArrayView& view, ScriptingClassPtr elementClass,
                                                       const ScriptFieldCommandCursor& children)
    : m_Array(GetScriptArray(view)), m_ElementClass(elementClass), m_ChildrenBegin(children)
{
    m_Count = m_Array != nullptr && view.count > 0 ? view.count : 0;
    if (m_Array != nullptr)
    {
        // An array that holds no references stores its elements inline, which decides below
        // whether a slot is the element or points to it.
        m_ElementIsValueType = !m_Array->HoldsReferences();
        m_ElementSize = m_Array->GetElementSize();
    }
}

// The index must lie between 0 and GetCount() - 1. The same m_Element is returned each time, so a
// target is valid only until the next call.
const ScriptTransferTarget& ScriptArrayElementIterator::SelectElement(int index)
{
    // Each element starts at the first child command, wherever the walk of the previous element
    // left the cursor.
    m_Children = m_ChildrenBegin;
    m_Children.current = m_Children.begin;
    m_Children.remaining = (UInt32)(m_Children.end - m_Children.begin);
    // Elements lie one after another: with 16-byte elements, index 3 starts at byte 48.
    void* address = static_cast<char*>(m_Array->GetData()) + (size_t)index * m_ElementSize;
    if (m_ElementIsValueType)
    {
        m_Element.hasObjectHeader = false;
        m_Element.instance = address;
        m_Element.valueClass = m_ElementClass;
        return m_Element;
    }
    managed::Object* element = LoadScriptReference(address);
    if (element == nullptr)
    {
        // The new object is constructed first and then stored, so the slot's own reference keeps
        // it after the local one goes out of scope.
        managed::Ref<managed::Object> created = ScriptingInstantiateObject(m_ElementClass);
        ScriptingObjectInvokeDefaultConstructor(created.Get());
        StoreScriptObject(address, created.Get());
        element = LoadScriptReference(address);
    }
    m_Element.hasObjectHeader = true;
    m_Element.instance = element;
    m_Element.valueClass = nullptr;
    return m_Element;
}

// --- Native copies -----------------------------------------------------------------------------

namespace
{
ScriptNativeKind ToNativeKind(ScriptFieldKind kind)
{
    // Meaningful for the two GUI kinds only, as any other kind would come out as kRectOffset.
    // Callers arrive here through a default branch or after IsGUIKind.
    return kind == ScriptFieldKind::kGUIStyle ? ScriptNativeKind::kGUIStyle : ScriptNativeKind::kRectOffset;
}
bool IsGUIKind(ScriptFieldKind kind)
{
    return kind == ScriptFieldKind::kGUIStyle || kind == ScriptFieldKind::kRectOffset;
}

// The wrapper's m_Ptr: the first member of each of the four wrappers.
void** GetWrapperNativeSlot(ScriptFieldKind kind, managed::Object* wrapper)
{
    // The slot's address is returned, not its value, so that CopyToWrapper can fill an empty one.
    // A null wrapper or one of another class fails the dynamic_cast and gives null.
    switch (kind)
    {
        case ScriptFieldKind::kAnimationCurve:
            if (auto* curve = dynamic_cast<VelmoEngine::AnimationCurve*>(wrapper))
                return &curve->m_Ptr;
            break;
        case ScriptFieldKind::kGradient:
            if (auto* gradient = dynamic_cast<VelmoEngine::Gradient*>(wrapper))
                return &gradient->m_Ptr;
            break;
        case ScriptFieldKind::kRectOffset:
            if (auto* offset = dynamic_cast<VelmoEngine::RectOffset*>(wrapper))
                return &offset->m_Ptr;
            break;
        case ScriptFieldKind::kGUIStyle:
            if (auto* style = dynamic_cast<VelmoEngine::GUIStyle*>(wrapper))
                return &style->m_Ptr;
            break;
        default:
            break;
    }
    return nullptr;
}

// Assigns into the existing destination object, so the wrapper's m_Ptr stays the same and only the
// value behind it changes. Both pointers must be non-null and of the given kind.
void CopyNative(ScriptFieldKind kind, void* destination, const void* source)
{
    switch (kind)
    {
        case ScriptFieldKind::kAnimationCurve:
            *static_cast<AnimationCurve*>(destination) = *static_cast<const AnimationCurve*>(source);
            break;
        case ScriptFieldKind::kGradient:
            *static_cast<Gradient*>(destination) = *static_cast<const Gradient*>(source);
            break;
        default:
            GetScriptFieldNativeObjects().CopyNative(ToNativeKind(kind), destination, source);
            break;
    }
}

// Reader and writer share this one switch, so a kind is handled by the same routine in both
// directions.
template<class Backend>
void TransferNative(ScriptFieldKind kind, void* value, Backend& backend)
{
    switch (kind)
    {
        case ScriptFieldKind::kAnimationCurve:
            static_cast<AnimationCurve*>(value)->Transfer(backend);
            break;
        case ScriptFieldKind::kGradient:
            static_cast<Gradient*>(value)->Transfer(backend);
            break;
        default:
            GetScriptFieldNativeObjects().Transfer(ToNativeKind(kind), value, backend);
            break;
    }
}
} // namespace

void* GetScriptWrapperNative(ScriptFieldKind kind, managed::Object* wrapper)
{
    void** slot = GetWrapperNativeSlot(kind, wrapper);
    return slot != nullptr ? *slot : nullptr;
}

bool ScriptNativeValue::IsAvailable(ScriptFieldKind kind)
{
    // Curves and gradients are available without asking the interface; only the GUI kinds depend
    // on it.
    return !IsGUIKind(kind) || GetScriptFieldNativeObjects().IsAvailable(ToNativeKind(kind));
}

ScriptNativeValue::ScriptNativeValue(ScriptFieldKind kind) : m_Kind(kind)
{
    switch (kind)
    {
        case ScriptFieldKind::kAnimationCurve:
            m_Value = new AnimationCurve();
            break;
        case ScriptFieldKind::kGradient:
            m_Value = new Gradient();
            break;
        default:
            // The transfer, remap and copy methods test m_Value first and do nothing when it is
            // null.
            m_Value = GetScriptFieldNativeObjects().CreateNative(ToNativeKind(kind));
            break;
    }
}

ScriptNativeValue::~ScriptNativeValue()
{
    // m_Value is an untyped pointer, so it must be cast back to its real type for the right
    // destructor to run, and a native made by the interface goes back to the interface.
    switch (m_Kind)
    {
        case ScriptFieldKind::kAnimationCurve:
            delete static_cast<AnimationCurve*>(m_Value);
            break;
        case ScriptFieldKind::kGradient:
            delete static_cast<Gradient*>(m_Value);
            break;
        default:
            if (m_Value != nullptr)
                GetScriptFieldNativeObjects().DestroyNative(ToNativeKind(m_Kind), m_Value);
            break;
    }
}

void ScriptNativeValue::Transfer(BinaryStreamReader& reader)
{
    if (m_Value != nullptr)
        TransferNative(m_Kind, m_Value, reader);
}

void ScriptNativeValue::Transfer(BinaryStreamWriter& writer)
{
    if (m_Value != nullptr)
        TransferNative(m_Kind, m_Value, writer);
}

void ScriptNativeValue::RemapReferences(ReferenceRemapper& remapper)
{
    if (m_Value != nullptr && m_Kind == ScriptFieldKind::kGUIStyle)
        GetScriptFieldNativeObjects().RemapReferences(ScriptNativeKind::kGUIStyle, m_Value, remapper);
}

void ScriptNativeValue::CopyFromWrapper(managed::Object* wrapper)
{
    const void* source = GetScriptWrapperNative(m_Kind, wrapper);
    // A null source covers a null wrapper, one of another class and one whose m_Ptr is empty; this
    // value then keeps what it had.
    if (source != nullptr && m_Value != nullptr)
        CopyNative(m_Kind, m_Value, source);
}

void ScriptNativeValue::CopyToWrapper(ScriptingClassPtr wrapperClass, managed::Ref<managed::Object>& wrapper) const
{
    if (wrapper.Get() == nullptr)
    {
        wrapper = ScriptingInstantiateObject(wrapperClass);
        // The constructor has to run before the slot is looked at, since it is what normally
        // creates the native behind m_Ptr. The new wrapper is handed back through the reference
        // parameter, and storing it in the field or array slot is left to the caller.
        ScriptingObjectInvokeDefaultConstructor(wrapper.Get());
    }
    void** slot = GetWrapperNativeSlot(m_Kind, wrapper.Get());
    if (slot == nullptr || m_Value == nullptr)
        return;
    // The GUI wrappers' constructors make their natives only with the GUI
    // module's bindings; without them the interface makes it.
    if (*slot == nullptr && IsGUIKind(m_Kind))
        *slot = GetScriptFieldNativeObjects().CreateNative(ToNativeKind(m_Kind));
    if (*slot != nullptr)
        CopyNative(m_Kind, *slot, m_Value);
}
