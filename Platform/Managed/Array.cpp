/*
 * Creates and caches one array class per element class, and implements the element access, boxing
 * and exceptions that arrays share. One locked registry ties together element classes, array
 * classes, factories and the list interfaces declared for them. Declarations and array classes can
 * arrive in either order, so each side looks for the other when it is added. Resolvers and
 * factories run outside the lock because the mutex is not recursive. Element access then splits by
 * storage: references are handled as objects, while values are boxed and unboxed by class.
 */
#include "Platform/Managed/Array.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Routine.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace managed {

// Array classes are made per element class at run time, so they learn their IList<T> from the declarations of
// the generic interfaces (RegisterArrayListInterface) rather than from a C++ type.
struct ArrayClassAccess
{
    // Appends without looking for duplicates; the typed flag in AddArrayListInterface prevents a
    // second entry.
    static void AddInterface(Class* klass, Class* iface) { klass->m_Interfaces.push_back(iface); }
};

namespace {
// One declared list interface, with the resolver that yields its element class. The resolver is
// kept because it may answer null at first and be asked again.
struct ArrayListInterface
{
    ClassResolver argument;
    Class* listInterface;
    const Class* element;  // the argument's class once resolved
};
// The registry shared by the functions below; its mutex guards every map and the list.
struct ArrayClasses
{
    std::mutex mutex;
    std::map<const Class*, Class*> byElement;
    // The reverse of byElement, which lets a class be recognised as an array class.
    std::map<const Class*, Class*> elementOf;
    // Keyed by element class; they let an array be created when its C++ type is not known at the
    // call.
    std::map<const Class*, detail::ArrayFactory> factories;
    std::vector<ArrayListInterface> listInterfaces;  // in declaration order
    std::map<const Class*, bool> typed;               // array classes that list an IList`1
};
ArrayClasses& GetArrayClasses()
{
    // Created on first use, so registrations during static initialisation find it ready, and never
    // deleted, so it outlasts static destruction.
    static ArrayClasses* classes = new ArrayClasses;
    return *classes;
}
// Gives the array class of elementClass, when made, the first IList`1 resolved to that class; under the lock.
void AddArrayListInterface(ArrayClasses& classes, const Class* elementClass)
{
    auto it = classes.byElement.find(elementClass);
    // Nothing is lost by returning here: GetArrayClass calls this again once it has made the
    // class.
    if (it == classes.byElement.end())
        return;
    // A new entry starts out false. Once it is true the remaining declarations are passed over, so
    // the earliest resolved match wins.
    bool& typed = classes.typed[it->second];
    for (const ArrayListInterface& entry : classes.listInterfaces)
        if (!typed && entry.element == elementClass)
        {
            ArrayClassAccess::AddInterface(it->second, entry.listInterface);
            typed = true;
        }
}
// Resolves the arguments not resolved yet (records declared after their interfaces). Outside the lock: an
// argument that is an array resolves through GetArrayClass. Not again on a thread already resolving.
thread_local bool t_ResolvingArguments = false;
// Works in three steps: collect the open entries under the lock, call their resolvers without it,
// then store the answers under the lock again.
void ResolveListInterfaceArguments(ArrayClasses& classes)
{
    // A resolver can call GetArrayClass, which leads back here; without this flag the two would
    // call each other without end.
    if (t_ResolvingArguments)
        return;
    std::vector<std::pair<size_t, ClassResolver>> pending;
    {
        std::lock_guard<std::mutex> lock(classes.mutex);
        // Indexes are remembered rather than pointers, since the vector may grow and move while
        // unlocked. Entries are only appended, so an index keeps naming the same one.
        for (size_t i = 0; i < classes.listInterfaces.size(); ++i)
            if (!classes.listInterfaces[i].element)
                pending.emplace_back(i, classes.listInterfaces[i].argument);
    }
    if (pending.empty())
        return;
    std::vector<const Class*> resolved;
    t_ResolvingArguments = true;
    for (const auto& entry : pending)
        resolved.push_back(entry.second());
    t_ResolvingArguments = false;
    std::lock_guard<std::mutex> lock(classes.mutex);
    // A null answer leaves the entry open for a later call. Two threads may store the same entry,
    // but the typed flag lets only the first add the interface.
    for (size_t i = 0; i < pending.size(); ++i)
        if (resolved[i])
        {
            classes.listInterfaces[pending[i].first].element = resolved[i];
            AddArrayListInterface(classes, resolved[i]);
        }
}
} // namespace

// Returns the single array class of an element class, making it on first request. The map is
// searched twice because the lock is released while arguments are resolved, and another thread may
// create the class in that gap.
Class* GetArrayClass(Class* elementClass)
{
    if (!elementClass)
        return nullptr;
    RegisterCollectionClasses();
    ArrayClasses& classes = GetArrayClasses();
    {
        std::lock_guard<std::mutex> lock(classes.mutex);
        auto it = classes.byElement.find(elementClass);
        if (it != classes.byElement.end())
            return it->second;
    }
    ResolveListInterfaceArguments(classes);
    std::lock_guard<std::mutex> lock(classes.mutex);
    auto it = classes.byElement.find(elementClass);
    if (it != classes.byElement.end())
        return it->second;  // made meanwhile
    // The class takes the element's image and namespace, and its name with "[]" added: Item gives
    // Item[], and Item[] gives Item[][].
    Class* arrayClass = elementClass->GetImage()->CreateUnlistedClass(
        elementClass->GetNamespace(), elementClass->GetName() + "[]", ClassOf<ArrayBase>(), kClassSealed);
    // Records holding references are traced element by element (declared before their first array).
    if (!elementClass->IsValueType() || elementClass->HoldsTracedReferences())
        arrayClass->SetTrace(&TraceObject<ArrayBase>);
    // Both directions are filled under one lock, so no reader finds an array class in only one of
    // them.
    classes.byElement.emplace(elementClass, arrayClass);
    classes.elementOf.emplace(arrayClass, elementClass);
    // Has to follow the insertion, because it looks the array class up in byElement.
    AddArrayListInterface(classes, elementClass);
    return arrayClass;
}

namespace detail {
void RegisterArrayListInterface(ClassResolver argument, Class* listInterface)
{
    if (!argument || !listInterface)
        return;
    // Outside the lock: an array argument resolves through GetArrayClass.
    const Class* element = argument();
    ArrayClasses& classes = GetArrayClasses();
    std::lock_guard<std::mutex> lock(classes.mutex);
    // Stored even when the element is still null; ResolveListInterfaceArguments tries again at a
    // later array request.
    classes.listInterfaces.push_back(ArrayListInterface{argument, listInterface, element});
    // An array class made before (start-up) learns it now.
    if (element)
        AddArrayListInterface(classes, element);
}

Class* GetArrayClassWithFactory(Class* elementClass, ArrayFactory factory)
{
    Class* arrayClass = GetArrayClass(elementClass);
    if (arrayClass)
    {
        ArrayClasses& classes = GetArrayClasses();
        std::lock_guard<std::mutex> lock(classes.mutex);
        // emplace keeps the first factory registered for an element class and ignores later ones.
        classes.factories.emplace(elementClass, factory);
    }
    return arrayClass;
}
} // namespace detail

Ref<ArrayBase> CreateArrayOfClass(Class* elementClass, int32_t length)
{
    // The factory is copied out under the lock and called after its release, so that it can itself
    // ask for an array class without deadlock.
    detail::ArrayFactory factory = nullptr;
    {
        ArrayClasses& classes = GetArrayClasses();
        std::lock_guard<std::mutex> lock(classes.mutex);
        auto it = classes.factories.find(elementClass);
        if (it != classes.factories.end())
            factory = it->second;
    }
    // Covers a null element class too, as none is ever registered, and also an array class made by
    // GetArrayClass alone, which brings no factory.
    if (!factory)
    {
        ReportError("No array type of %s is known", elementClass ? elementClass->GetFullName().c_str() : "(null)");
        return Ref<ArrayBase>();
    }
    return factory(length);
}

Class* GetArrayElementClass(const Class* arrayClass)
{
    if (!arrayClass)
        return nullptr;
    ArrayClasses& classes = GetArrayClasses();
    std::lock_guard<std::mutex> lock(classes.mutex);
    auto it = classes.elementOf.find(arrayClass);
    return it == classes.elementOf.end() ? nullptr : it->second;
}

bool IsArrayClass(const Class* klass)
{
    return GetArrayElementClass(klass) != nullptr;
}

void* ArrayBase::GetElementAddress(int32_t index) const
{
    // Reports and answers null, unlike the item methods below, which throw for a bad index.
    if (index < 0 || index >= GetLength())
    {
        ReportError("Array element %ld is out of range (length %ld)", static_cast<long>(index),
                    static_cast<long>(GetLength()));
        return nullptr;
    }
    // The index is widened before the multiplication, so the offset is not limited to 32 bits.
    // Index 3 with 8-byte elements gives byte 24.
    return static_cast<char*>(m_Data) + static_cast<size_t>(index) * m_ElementSize;
}

// Changes only the length that callers see, between 0 and the capacity. Storage is neither moved
// nor cleared, and a refused length leaves the old one.
bool ArrayBase::SetVisibleLength(int32_t length)
{
    if (!m_OwnerSized)
    {
        ReportError("Array length is fixed: %ld elements", static_cast<long>(GetLength()));
        return false;
    }
    if (length < 0 || length > m_Capacity)
    {
        ReportError("Array length %ld is outside the capacity %ld", static_cast<long>(length),
                    static_cast<long>(m_Capacity));
        return false;
    }
    // Relaxed order makes the length itself atomic but orders nothing else: a thread that reads
    // the new length gets no guarantee from it about element writes.
    m_Length.store(length, std::memory_order_relaxed);
    return true;
}

Ref<IEnumerator> ArrayBase::GetEnumerator()
{
    // The length is read again for each element, so a change made during the enumeration moves its
    // end.
    for (int32_t i = 0; i < GetLength(); ++i)
        co_yield GetItemObject(i);
}

Ref<Object> ArrayBase::GetItemObject(int32_t index) const
{
    if (index < 0 || index >= GetLength())
        detail::ThrowIndexOutOfRange(index, GetLength());
    // A reference is handed out as the object itself, while a value element has to be wrapped in a
    // box.
    if (m_HoldsReferences)
        return GetObjectAt(index);
    return detail::BoxElement(m_ElementClass, static_cast<char*>(m_Data) + static_cast<size_t>(index) * m_ElementSize);
}

int32_t ArrayBase::AddObject(Ref<Object> value)
{
    (void)value;
    detail::ThrowFixedSize();
}

// Stores an object after checking that it fits the element class, and throws when it does not. In
// an array of values, null resets the element to zero bytes instead of being refused.
void ArrayBase::SetItemObject(int32_t index, Ref<Object> value)
{
    if (index < 0 || index >= GetLength())
        detail::ThrowIndexOutOfRange(index, GetLength());
    void* address = static_cast<char*>(m_Data) + static_cast<size_t>(index) * m_ElementSize;
    if (m_HoldsReferences)
    {
        const Class* klass = value.Get() ? value->GetClass() : nullptr;
        // Null skips the class test. An object is refused when either class is unknown, not just
        // when the classes do not match.
        if (value.Get() && (!klass || !m_ElementClass || !klass->IsSubclassOf(m_ElementClass, true)))
            detail::ThrowArrayCannotStore(value.Get(), m_ElementClass);
        // The value has been moved from by now, so null is passed in its place.
        if (!SetObjectAt(index, std::move(value)))
            detail::ThrowArrayCannotStore(nullptr, m_ElementClass);
    }
    else if (!value.Get())
        ResetValueElement(address);
    else if (!detail::UnboxElement(m_ElementClass, value.Get(), address))
        detail::ThrowArrayCannotStore(value.Get(), m_ElementClass);
}

void ArrayBase::RemoveAt(int32_t index)
{
    (void)index;
    detail::ThrowFixedSize();
}

void ArrayBase::ClearObjects()
{
    // Clearing keeps the length and empties each slot, as an array cannot shrink.
    for (int32_t i = 0; i < GetLength(); ++i)
    {
        if (m_HoldsReferences)
            SetObjectAt(i, Ref<Object>());
        else
            ResetValueElement(static_cast<char*>(m_Data) + static_cast<size_t>(i) * m_ElementSize);
    }
}

void ArrayBase::ResetValueElement(void* address)
{
    // The record's destroy runs before the bytes are zeroed; after the memset, whatever the record
    // held could no longer be reached to release it.
    const RecordOps* ops = m_ElementClass ? m_ElementClass->GetRecordOps() : nullptr;
    if (ops && ops->destroy)
        ops->destroy(address);
    std::memset(address, 0, m_ElementSize);
}

int32_t ArrayBase::IndexOfObject(const Ref<Object>& value) const
{
    // Answers the first match, or -1. Value elements are boxed for each comparison, so a long
    // search through them allocates repeatedly.
    for (int32_t i = 0; i < GetLength(); ++i)
        if (ObjectsEqual(GetItemObject(i).Get(), value.Get()))
            return i;
    return -1;
}

bool ArrayBase::CheckObjectSlot(int32_t index, const Object* value) const
{
    (void)value;
    if (!m_HoldsReferences)
    {
        ReportError("Array of %s holds no object references",
                    m_ElementClass ? m_ElementClass->GetFullName().c_str() : "(undeclared)");
        return false;
    }
    // GetElementAddress is called for its range check and its error report; the address itself is
    // not needed.
    return GetElementAddress(index) != nullptr;
}

namespace detail {

void ThrowManagedException(std::string_view nameSpace, std::string_view name, const char* message)
{
    // An unknown exception name falls back to System.Exception, and a null message becomes empty
    // text.
    Class* klass = FindExceptionClass(nameSpace, name);
    if (!klass)
        klass = FindExceptionClass("System", "Exception");
    Raise(CreateException(klass, message ? message : ""));
}

void ThrowIndexOutOfRange(int32_t index, int32_t length)
{
    // Two 32-bit numbers take at most 11 characters each, so the whole message fits with room to
    // spare.
    char message[128];
    snprintf(message, sizeof(message), "Index %ld was outside the bounds of the array (length %ld).",
             static_cast<long>(index), static_cast<long>(length));
    Raise(New<IndexOutOfRangeException>(message));
}

void ThrowFixedSize()
{
    Raise(New<NotSupportedException>("Collection was of a fixed size."));
}

void ThrowReadOnly()
{
    Raise(New<NotSupportedException>("Collection is read-only."));
}

void ThrowArrayCannotStore(const Object* value, const Class* elementClass)
{
    (void)value, (void)elementClass;
    Raise(New<InvalidCastException>("Object cannot be stored in an array of this type."));
}

// Checks the target of a copy before anything is written: first a null array, then a negative
// index, then the room left.
void CheckCopyTo(const Object* array, int32_t arrayLength, int32_t index, int32_t count)
{
    if (!array)
        Raise(New<ArgumentNullException>("Value cannot be null.\nParameter name: array"));
    if (index < 0)
    {
        RegisterCollectionClasses();
        Raise(New<ArgumentOutOfRangeException>("Non-negative number required.\nParameter name: arrayIndex"));
    }
    // Subtracting avoids the overflow that index + count could cause. With length 10 and index 7,
    // a count of 3 passes and 4 throws. An index of 10 allows a count of 0, but index 11 throws
    // even then.
    if (count > arrayLength - index)
        Raise(New<ArgumentException>("Destination array was not long enough. Check destIndex and length, and the "
                                     "array's lower bounds."));
}

namespace {
// The scalar class an element of klass is stored as: an enumeration's underlying class, else klass.
const Class* ElementScalarClass(const Class* klass)
{
    // An enumeration without a known underlying class stays itself, and so matches none of the
    // scalar classes.
    return klass && klass->IsEnum() && klass->GetEnumUnderlyingClass() ? klass->GetEnumUnderlyingClass() : klass;
}
template <class S>
S ReadScalar(const void* address)
{
    S value;
    // Copying the bytes avoids the alignment and aliasing rules that a cast pointer would have to
    // meet.
    std::memcpy(&value, address, sizeof(S));
    return value;
}
template <class S>
void WriteScalar(void* address, S value)
{
    std::memcpy(address, &value, sizeof(S));
}
} // namespace

// Wraps a copy of a scalar element in an object. Integers of up to 32 bits all travel as Int32,
// and 64-bit ones as Int64. Classes that are not among the scalars go to BoxRecord.
Ref<Object> BoxElement(const Class* elementClass, const void* address)
{
    const Class* scalar = ElementScalarClass(elementClass);
    const CoreClasses& c = GetCoreClasses();
    Value v;
    if (!scalar || !address)
    {
        ReportError("An element of an undeclared class cannot be boxed");
        return Ref<Object>();
    }
    // Unsigned values keep their bits, not their sign: a uint32 of 4294967295 is held as Int32 -1,
    // and UnboxElement writes the same four bytes back.
    if (scalar == c.boolean)
        v = Value::Boolean(ReadScalar<bool>(address));
    else if (scalar == c.char16)
        v = Value::Int32(ReadScalar<char16_t>(address));
    else if (scalar == c.sbyte)
        v = Value::Int32(ReadScalar<int8_t>(address));
    else if (scalar == c.byte)
        v = Value::Int32(ReadScalar<uint8_t>(address));
    else if (scalar == c.int16)
        v = Value::Int32(ReadScalar<int16_t>(address));
    else if (scalar == c.uint16)
        v = Value::Int32(ReadScalar<uint16_t>(address));
    else if (scalar == c.int32)
        v = Value::Int32(ReadScalar<int32_t>(address));
    else if (scalar == c.uint32)
        v = Value::Int32(static_cast<int32_t>(ReadScalar<uint32_t>(address)));
    else if (scalar == c.int64)
        v = Value::Int64(ReadScalar<int64_t>(address));
    else if (scalar == c.uint64)
        v = Value::Int64(static_cast<int64_t>(ReadScalar<uint64_t>(address)));
    else if (scalar == c.single)
        v = Value::Float(ReadScalar<float>(address));
    else if (scalar == c.doubleType)
        v = Value::Double(ReadScalar<double>(address));
    else
        return BoxRecord(elementClass, address);
    // The box carries the element's own class, not the scalar one, so an enumeration stays an
    // enumeration and a byte is still told apart from an int32.
    return Ref<Object>(new BoxedValue(v, const_cast<Class*>(elementClass)));
}

// Writes a boxed object into an element, the reverse of BoxElement. False means the box does not
// fit, and the element is then left as it was.
bool UnboxElement(const Class* elementClass, const Object* box, void* address)
{
    if (!box || !elementClass || !address)
        return false;
    const Class* klass = box->GetClass();
    if (const Value* v = GetBoxedValue(box))
    {
        // Two different enumerations over Int32 do not unbox as each other, as neither is the
        // other's underlying class.
        const Class* scalar = ElementScalarClass(elementClass);
        // An enumeration and its underlying type unbox as each other.
        if (klass != elementClass && ElementScalarClass(klass) != elementClass && klass != scalar)
            return false;
        const CoreClasses& c = GetCoreClasses();
        // Both the payload kind and the scalar class must agree; no number is converted. Signed
        // and unsigned types of one width share a branch because only the bits matter: an sbyte of
        // -1 is written as 255 and reads back as -1.
        if (scalar == c.boolean && v->kind == ValueKind::Boolean)
            WriteScalar<bool>(address, v->boolean);
        else if (v->kind == ValueKind::Int32 && (scalar == c.char16 || scalar == c.uint16))
            WriteScalar<uint16_t>(address, static_cast<uint16_t>(v->int32));
        else if (v->kind == ValueKind::Int32 && (scalar == c.sbyte || scalar == c.byte))
            WriteScalar<uint8_t>(address, static_cast<uint8_t>(v->int32));
        else if (v->kind == ValueKind::Int32 && scalar == c.int16)
            WriteScalar<int16_t>(address, static_cast<int16_t>(v->int32));
        else if (v->kind == ValueKind::Int32 && (scalar == c.int32 || scalar == c.uint32))
            WriteScalar<int32_t>(address, v->int32);
        else if (v->kind == ValueKind::Int64 && (scalar == c.int64 || scalar == c.uint64))
            WriteScalar<int64_t>(address, v->int64);
        else if (v->kind == ValueKind::Float && scalar == c.single)
            WriteScalar<float>(address, v->float32);
        else if (v->kind == ValueKind::Double && scalar == c.doubleType)
            WriteScalar<double>(address, v->float64);
        else
            return false;
        return true;
    }
    const RecordOps* ops = elementClass->GetRecordOps();
    const void* record = GetBoxedRecord(box, elementClass);
    // All of this is tested before the old record is destroyed, so a refusal cannot leave a dead
    // element behind.
    if (!record || !ops || !ops->copy || !ops->destroy)
        return false;
    // The old record must end before the copy takes over its storage.
    ops->destroy(address);
    ops->copy(address, record);
    return true;
}

bool RecordKeysEqual(const Class* klass, const void* a, const void* b, size_t size)
{
    // Without a class the raw bytes are compared over the given size, so padding counts as well;
    // with one, the size is not used.
    if (klass)
        return RecordsEqual(klass, a, b);
    return std::memcmp(a, b, size) == 0;
}

void ReportBadArrayLength(long long length)
{
    // Takes a long long, so a requested length beyond the 32-bit range is printed in full.
    ReportError("Array length %lld is out of range", length);
}

// The answer is false in every case, so a caller can report and refuse in one return statement.
// Missing classes are printed as "(undeclared)".
bool ReportArrayTypeMismatch(const Object* value, const Class* elementClass)
{
    const Class* valueClass = value ? value->GetClass() : nullptr;
    ReportError("Array of %s cannot hold an object of class %s",
                elementClass ? elementClass->GetFullName().c_str() : "(undeclared)",
                valueClass ? valueClass->GetFullName().c_str() : "(undeclared)");
    return false;
}

} // namespace detail

} // namespace managed
