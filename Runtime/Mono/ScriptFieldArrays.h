#pragma once
// What the script-field converters share: field slots, array views of array
// and list fields, managed arrays made by element class, the element walk of
// class arrays, and the native copies behind the curve, gradient, rectangle
// offset and GUI style wrappers. Used by the reader, writer and remapper
// converters (ScriptFieldReadWrite.cpp, ScriptFieldReferences.cpp,
// ScriptFieldRemap.cpp).
#include "Runtime/Mono/Internal/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "Platform/Managed/Array.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Mono/ScriptingRuntime.h"

class BinaryStreamReader;
class BinaryStreamWriter;

// --- Reference slots ---------------------------------------------------------------------------
// A reference field or array slot holds one Ref word.
inline managed::Object* LoadScriptReference(const void* slot)
{
    return slot != nullptr ? static_cast<const managed::Ref<managed::Object>*>(slot)->Get() : nullptr;
}
// Stores value when it is of slotClass (or null); an object of another class
// stores null, as the slot's own type could not hold it.
void StoreScriptReference(void* slot, ScriptingClassPtr slotClass, managed::Object* value);
// Stores a value made for the slot (of its class), unchecked.
inline void StoreScriptObject(void* slot, managed::Object* value)
{
    if (slot != nullptr && LoadScriptReference(slot) != value)
        *static_cast<managed::Ref<managed::Object>*>(slot) = managed::Ref<managed::Object>(value);
}

// --- Arrays ------------------------------------------------------------------------------------
// A new managed array of elementClass with length zeroed elements; null, with
// the runtime's error, when the class has no array type.
managed::Ref<managed::Object> ScriptingArrayNew(ScriptingClassPtr elementClass, int length);

inline managed::ArrayBase* GetScriptArray(const ScriptArrayView& view)
{
    return static_cast<managed::ArrayBase*>(view.array.Get());
}

// Slot index of an array of references (strings, wrappers, engine objects, classes).
inline void* GetScriptArraySlot(const ScriptArrayView& view, int index)
{
    managed::ArrayBase* array = GetScriptArray(view);
    return static_cast<char*>(array->GetData()) + (size_t)index * array->GetElementSize();
}
// The slots a view covers: 0 without an array of references.
inline int GetScriptReferenceSlotCount(const ScriptArrayView& view)
{
    managed::ArrayBase* array = GetScriptArray(view);
    return array != nullptr && array->HoldsReferences() && view.count > 0 ? view.count : 0;
}

// The array or list field of a command in a target (ScriptingArrayOrListField).
inline ScriptingArrayOrListField OpenScriptArrayField(const ScriptFieldCommandData& data, const ScriptTransferTarget& target)
{
    return ScriptingArrayOrListField(ScriptingFieldLocation{target.instance, target.hasObjectHeader}, data.field);
}
// The accessor's view: {null, -1} without an instance or array; a count never
// beyond the item array's length.
ScriptArrayView GetScriptArrayView(const ScriptingArrayOrListField& accessor, const ScriptTransferTarget& target);
inline void StoreScriptArrayView(ScriptingArrayOrListField& accessor, const ScriptArrayView& view)
{
    accessor.Set(ScriptingArrayOrListField::Contents{view.array, view.count});
}
// When count differs from the view's: a new array of count elements (nothing
// carried over) and count become the view's. An equal count keeps the array.
void ResizeScriptArrayForRead(ScriptArrayView& view, ScriptingClassPtr elementClass, int count);

// Reads a vector count (signed 32-bit). A negative count, or one whose
// elements of at least minElementBytes each cannot fit the bytes left, gets
// the reader's corrupt-file handling (message once, past-end flag) and reads
// as 0; false then.
bool ReadScriptArrayCount(BinaryStreamReader& reader, size_t minElementBytes, int& count);

// The view's count (0 for none) as a signed 32-bit integer.
void WriteScriptArrayCount(BinaryStreamWriter& writer, const ScriptArrayView& view);

// The elements of a class array, one target each; a null class element is
// replaced by a new constructed object stored into its slot.
class ScriptArrayElementIterator
{
public:
    ScriptArrayElementIterator(ScriptArrayView& view, ScriptingClassPtr elementClass,
                               const ScriptFieldCommandCursor& children);
    int GetCount() const { return m_Count; }
    // The target of element index, with the child cursor rewound.
    const ScriptTransferTarget& SelectElement(int index);
    ScriptFieldCommandCursor& GetChildren() { return m_Children; }

private:
    managed::ArrayBase* m_Array = nullptr;
    int m_Count = 0;
    bool m_ElementIsValueType = false;
    size_t m_ElementSize = 0;
    ScriptingClassPtr m_ElementClass = nullptr;
    ScriptFieldCommandCursor m_ChildrenBegin;
    ScriptFieldCommandCursor m_Children;
    ScriptTransferTarget m_Element;
};

// Whether the child commands of a class array read any data (decides the
// least stream bytes per element of the count check).
bool ScriptChildCommandsHoldData(const ScriptFieldCommandCursor& children);

// --- Native copies of curve, gradient, rectangle offset and GUI style wrappers -------------
// The four kinds whose managed wrapper keeps a native value in m_Ptr.
inline bool IsScriptNativeWrapperKind(ScriptFieldKind kind)
{
    return kind == ScriptFieldKind::kAnimationCurve || kind == ScriptFieldKind::kGradient ||
           kind == ScriptFieldKind::kRectOffset || kind == ScriptFieldKind::kGUIStyle;
}

// A native temporary of one wrapper kind (default values), destroyed with it.
class ScriptNativeValue
{
public:
    explicit ScriptNativeValue(ScriptFieldKind kind);
    ~ScriptNativeValue();
    ScriptNativeValue(const ScriptNativeValue&) = delete;
    ScriptNativeValue& operator=(const ScriptNativeValue&) = delete;

    // False for the GUI kinds in a process without the GUI module; such
    // fields are not transferred.
    static bool IsAvailable(ScriptFieldKind kind);

    ScriptFieldKind GetKind() const { return m_Kind; }
    void* Get() const { return m_Value; }
    void Transfer(BinaryStreamReader& reader);
    void Transfer(BinaryStreamWriter& writer);
    // The style's nine references (nothing for the other kinds).
    void RemapReferences(ReferenceRemapper& remapper);

    // ScriptEngineObjectToNative: the wrapper's native into this value; a null
    // wrapper leaves the default values (those of a new wrapper).
    void CopyFromWrapper(managed::Object* wrapper);
    // NativeToScriptEngineObject: this value into the wrapper's native; a null
    // wrapper is first replaced by a new one of wrapperClass.
    void CopyToWrapper(ScriptingClassPtr wrapperClass, managed::Ref<managed::Object>& wrapper) const;

private:
    ScriptFieldKind m_Kind;
    void* m_Value = nullptr;
};

// The native value a wrapper keeps (m_Ptr), null for null.
void* GetScriptWrapperNative(ScriptFieldKind kind, managed::Object* wrapper);

// --- Object references (ScriptFieldReferences.cpp) -------------------------------------------
// The reader's and writer's converters of reference fields and arrays.
void ReadScriptReferenceField(const ScriptFieldCommandData& data, ScriptTransferState& state);
void WriteScriptReferenceField(const ScriptFieldCommandData& data, ScriptTransferState& state);
void ReadScriptReferenceArray(const ScriptFieldCommandData& data, ScriptTransferState& state);
void WriteScriptReferenceArray(const ScriptFieldCommandData& data, ScriptTransferState& state);
// The remapper's: the functor's answer stored with write-back; the field or
// slot always receives the object of the (possibly unchanged) ID.
void RemapScriptReferenceField(const ScriptFieldCommandData& data, ScriptTransferState& state);
void RemapScriptReferenceArray(const ScriptFieldCommandData& data, ScriptTransferState& state);

// The remapper's field flags with flags pushed (when not 0) for the scope.
class ScriptRemapFlagsScope
{
public:
    ScriptRemapFlagsScope(ReferenceRemapper& remapper, UInt32 flags) : m_Remapper(remapper), m_Pushed(flags != 0)
    {
        if (m_Pushed)
            remapper.PushFieldFlags(flags);
    }
    ~ScriptRemapFlagsScope()
    {
        if (m_Pushed)
            m_Remapper.PopFieldFlags();
    }
    ScriptRemapFlagsScope(const ScriptRemapFlagsScope&) = delete;
    ScriptRemapFlagsScope& operator=(const ScriptRemapFlagsScope&) = delete;

private:
    ReferenceRemapper& m_Remapper;
    bool m_Pushed;
};
