#pragma once

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Value.h"

#include <optional>
#include <type_traits>

namespace managed {

void ReportUndeclaredRecordBox();

// A boxed value: a managed object holding one Boolean, Byte, Int32, Int64, Single, Double or enumeration value.
// Its class is the value's own ("System.Int32", an enum's class), so type tests and the argument table see it.
class BoxedValue final : public Object
{
public:
    BoxedValue(const Value& value, Class* klass) : m_Value(value) { SetClass(klass); }
    const Value& GetValue() const { return m_Value; }

private:
    Value m_Value;
};

// A boxed record: a managed object holding a copy of one value-type record; its class is the record's.
class BoxedRecord : public Object
{
public:
    void* GetRecord() const { return m_Record; }

protected:
    void* m_Record = nullptr;
};

template <class R>
class BoxedRecordOf final : public BoxedRecord
{
public:
    explicit BoxedRecordOf(const R& value) : m_Value(value)
    {
        m_Record = &m_Value;
        SetClass(ClassOf<R>());
    }

private:
    R m_Value;
};

// Boxes a copy of a declared record; null, with an error, for an undeclared one.
template <class R>
    requires(std::is_class_v<R> && !std::is_base_of_v<Object, R>)
Ref<Object> BoxRecord(const R& value)
{
    if (!ClassOf<R>())
    {
        ReportUndeclaredRecordBox();
        return Ref<Object>();
    }
    return Ref<Object>(new BoxedRecordOf<R>(value));
}

// The record a box of exactly klass holds (the box's own copy), or null.
inline void* GetBoxedRecord(const Object* object, const Class* klass)
{
    if (!object || !klass || object->GetClass() != klass)
        return nullptr;
    const BoxedRecord* box = dynamic_cast<const BoxedRecord*>(object);
    return box ? box->GetRecord() : nullptr;
}

// The boxed value an object holds, or null when it is no box.
inline const Value* GetBoxedValue(const Object* object)
{
    const BoxedValue* box = dynamic_cast<const BoxedValue*>(object);
    return box ? &box->GetValue() : nullptr;
}

// Boxes a scalar. Values of other widths (short, unsigned) are refused at compile time: the class library only
// boxes the kinds its callers exchange.
template <class T>
Ref<Object> Box(T value)
{
    using D = std::remove_cv_t<T>;
    static_assert(std::is_same_v<D, bool> || std::is_same_v<D, uint8_t> || std::is_same_v<D, int32_t> ||
                      std::is_same_v<D, int64_t> || std::is_same_v<D, float> || std::is_same_v<D, double> ||
                      std::is_enum_v<D>,
                  "boxes hold Boolean, Byte, Int32, Int64, Single, Double or an enumeration");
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

// Unboxes an object that boxes exactly a T (an enumeration also unboxes as its underlying type and back); empty
// for null, for another class and for anything that is no box.
template <class T>
std::optional<T> Unbox(const Object* object)
{
    using D = std::remove_cv_t<T>;
    const Value* value = GetBoxedValue(object);
    if (!value)
        return std::nullopt;
    const Class* klass = object->GetClass();
    const Class* want = ClassOf<D>();
    bool matches = klass == want;
    if constexpr (std::is_enum_v<D>)
        matches = matches || klass == ClassOf<std::underlying_type_t<D>>();
    else if constexpr (std::is_integral_v<D>)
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

template <class T, class U>
std::optional<T> Unbox(const Ref<U>& object)
{
    return Unbox<T>(static_cast<const Object*>(object.Get()));
}

// Whether two boxes hold equal values of one class (the equality a boxed key has in a hashtable).
bool BoxesEqual(const Object* a, const Object* b);
// A hash agreeing with BoxesEqual; only for boxes.
size_t BoxHash(const Object* box);

} // namespace managed
