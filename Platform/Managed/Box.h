#pragma once

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Value.h"

#include <optional>
#include <type_traits>

namespace managed {

// A boxed value: a managed object holding one Boolean, Char, Byte, Int32, Int64, Single, Double or enumeration
// value. Its class is the value's own ("System.Int32", "System.Char", an enum's class), so type tests and the
// argument table see it.
class BoxedValue final : public Object
{
public:
    BoxedValue(const Value& value, Class* klass) : m_Value(value) { SetClass(klass); }
    const Value& GetValue() const { return m_Value; }

private:
    Value m_Value;
};

// A boxed record: a managed object holding a copy of one value-type record, of the record's own class
// ("VelmoEngine.Vector3"). Made by Box or BoxRecord; the copy lives in storage of its own, aligned as the record
// asks, and is traced through the record class when it holds references.
class RecordBox final : public Object
{
public:
    // Copies record, which must be an instance of klass, a record class with its copy (BoxRecord checks).
    RecordBox(const Class* klass, const void* record);
    ~RecordBox() override;
    void* GetRecord() const { return m_Storage; }

private:
    void* m_Storage = nullptr;
};

// The boxed value an object holds, or null when it is no box of a scalar.
inline const Value* GetBoxedValue(const Object* object)
{
    const BoxedValue* box = dynamic_cast<const BoxedValue*>(object);
    return box ? &box->GetValue() : nullptr;
}

// The address of the record a record box holds (its class is the record's), or null when it is none.
void* GetBoxedRecordAddress(const Object* object);

// A box holding a copy of the record at record, an instance of klass; null with an error when klass is no
// declared record class or record is null.
Ref<Object> BoxRecord(const Class* klass, const void* record);

namespace detail {
template <class D>
constexpr bool kIsBoxableRecord = std::is_class_v<D> && !std::is_base_of_v<Object, D> && !IsRef<D>;
} // namespace detail

// Boxes a copy of a declared record; null, with an error, for an undeclared one.
template <class R>
    requires(detail::kIsBoxableRecord<R>)
Ref<Object> BoxRecord(const R& value)
{
    return BoxRecord(ClassOf<R>(), &value);
}

// The record a box of exactly klass holds (the box's own copy, changes reach the box), or null.
inline void* GetBoxedRecord(const Object* object, const Class* klass)
{
    return object && klass && object->GetClass() == klass ? GetBoxedRecordAddress(object) : nullptr;
}

// Boxes a scalar or a record. Scalars of other widths (short, unsigned) are refused at compile time: the class
// library only boxes the kinds its callers exchange. A record of an undeclared type gives null and an error.
template <class T>
Ref<Object> Box(const T& value)
{
    using D = std::remove_cv_t<T>;
    if constexpr (detail::kIsBoxableRecord<D>)
        return BoxRecord(ClassOf<D>(), &value);
    else
    {
        static_assert(std::is_same_v<D, bool> || std::is_same_v<D, char16_t> || std::is_same_v<D, uint8_t> ||
                          std::is_same_v<D, int32_t> || std::is_same_v<D, int64_t> || std::is_same_v<D, float> ||
                          std::is_same_v<D, double> || std::is_enum_v<D>,
                      "boxes hold Boolean, Char, Byte, Int32, Int64, Single, Double, an enumeration or a record");
        Value v;
        if constexpr (std::is_enum_v<D>)
        {
            if constexpr (sizeof(D) <= 4)
                v = Value::Int32(static_cast<int32_t>(value));
            else
                v = Value::Int64(static_cast<int64_t>(value));
        }
        else if constexpr (std::is_same_v<D, bool>)
            v = Value::Boolean(value);
        else if constexpr (std::is_same_v<D, float>)
            v = Value::Float(value);
        else if constexpr (std::is_same_v<D, double>)
            v = Value::Double(value);
        else if constexpr (std::is_same_v<D, int64_t>)
            v = Value::Int64(value);
        else
            v = Value::Int32(static_cast<int32_t>(value));
        return Ref<Object>(new BoxedValue(v, ClassOf<D>()));
    }
}

// The record a box of exactly T's class holds, in place (changes reach the box); null for anything else.
template <class T>
T* GetBoxedRecord(const Object* object)
{
    static_assert(detail::kIsBoxableRecord<T>, "records only");
    const Class* want = ClassOf<T>();
    if (!object || !want || object->GetClass() != want)
        return nullptr;
    return static_cast<T*>(GetBoxedRecordAddress(object));
}

// Unboxes an object that boxes exactly a T (an enumeration also unboxes as its underlying type and back); empty
// for null, for another class and for anything that is no box. A record comes out as a copy.
template <class T>
std::optional<T> Unbox(const Object* object)
{
    using D = std::remove_cv_t<T>;
    if constexpr (detail::kIsBoxableRecord<D>)
    {
        const D* record = GetBoxedRecord<D>(object);
        return record ? std::optional<D>(*record) : std::nullopt;
    }
    else
    {
        const Value* value = GetBoxedValue(object);
        if (!value)
            return std::nullopt;
        const Class* klass = object->GetClass();
        const Class* want = ClassOf<D>();
        bool matches = klass == want;
        if constexpr (std::is_enum_v<D>)
            matches = matches || klass == ClassOf<std::underlying_type_t<D>>();
        else if constexpr (std::is_integral_v<D> && !std::is_same_v<D, char16_t>)
            matches = matches || (klass && klass->IsEnum() && klass->GetRecordSize() == sizeof(D));
        if (!matches || !want)
            return std::nullopt;
        switch (value->kind)
        {
        case ValueKind::Boolean: return static_cast<D>(value->boolean);
        case ValueKind::Int32: return static_cast<D>(value->int32);
        case ValueKind::Int64: return static_cast<D>(value->int64);
        case ValueKind::Float: return static_cast<D>(value->float32);
        case ValueKind::Double: return static_cast<D>(value->float64);
        default: return std::nullopt;
        }
    }
}

template <class T, class U>
std::optional<T> Unbox(const Ref<U>& object)
{
    return Unbox<T>(static_cast<const Object*>(object.Get()));
}

// Raises, in the managed caller, InvalidCastException "Specified cast is not valid: A is not a B" (full class
// names) and NullReferenceException for a null reference.
[[noreturn]] void RaiseInvalidCast(const Class* from, const Class* to);
[[noreturn]] void RaiseNullReference();

// Managed code's unboxing cast: the value of a box of exactly T's class (as Unbox), else raises
// NullReferenceException for null and InvalidCastException for anything else.
template <class T, class U>
T UnboxChecked(const Ref<U>& object)
{
    const Object* o = object.Get();
    if (!o)
        RaiseNullReference();
    std::optional<T> value = Unbox<T>(o);
    if (!value)
        RaiseInvalidCast(o->GetClass(), ClassOf<T>());
    return std::move(*value);
}

// Whether two boxes hold equal values of one class (the equality a boxed key has in a hashtable): scalars by
// value (NaN equal to NaN), records by their class's Equals (RecordsEqual).
bool BoxesEqual(const Object* a, const Object* b);
// A hash agreeing with BoxesEqual; only for boxes.
size_t BoxHash(const Object* box);

// A record's Equals, GetHashCode and ToString, given its class and address: the C++ type's own when it declares
// them (RecordOps), else field by field (scalars by value with NaN equal to NaN and 0 equal to -0, objects by
// ObjectsEqual, records recursively) and the class's full name. Records of different classes are unequal.
bool RecordsEqual(const Class* klass, const void* a, const void* b);
int32_t RecordHashCode(const Class* klass, const void* record);
Ref<String> RecordToString(const Class* klass, const void* record);

// Object.Equals as the default equality comparer sees it: the same object, both null, boxes by BoxesEqual,
// strings by their characters; other objects by identity.
bool ObjectsEqual(const Object* a, const Object* b);

} // namespace managed
