#pragma once

#include "Platform/Managed/Object.h"

#include <cstdint>

namespace managed {

enum class ValueKind : uint8_t
{
    None,    // no value: a void result, or a null object argument
    Boolean,
    Int32,   // also 8- and 16-bit integers, unsigned 32-bit integers and enumerations of up to 32 bits
    Int64,
    Float,
    Double,
    Object,  // a reference-type object
    Record,  // a value-type record passed by address; the caller keeps the record alive
    ByRef,   // the address of a caller's variable (scalar, string or object reference) for a by-reference parameter
};

class Class;
template <class T>
Class* ClassOf();

// One argument or result of a reflective invoke, or the contents of a field.
struct Value
{
    ValueKind kind = ValueKind::None;
    union
    {
        bool boolean;
        int32_t int32;
        int64_t int64;
        float float32;
        double float64;
        void* record;
    };
    Ref<managed::Object> object;          // kind Object
    const Class* recordClass = nullptr;   // kind Record: the record's class when known; kind ByRef: the variable's

    Value() : int64(0) {}

    static Value Boolean(bool v) { Value r; r.kind = ValueKind::Boolean; r.boolean = v; return r; }
    static Value Int32(int32_t v) { Value r; r.kind = ValueKind::Int32; r.int32 = v; return r; }
    static Value Int64(int64_t v) { Value r; r.kind = ValueKind::Int64; r.int64 = v; return r; }
    static Value Float(float v) { Value r; r.kind = ValueKind::Float; r.float32 = v; return r; }
    static Value Double(double v) { Value r; r.kind = ValueKind::Double; r.float64 = v; return r; }
    // A null object gives kind None.
    static Value FromObject(Ref<managed::Object> o)
    {
        Value r;
        if (o.Get())
        {
            r.kind = ValueKind::Object;
            r.object = std::move(o);
        }
        return r;
    }
    static Value Record(void* address, const Class* klass)
    {
        Value r;
        r.kind = ValueKind::Record;
        r.record = address;
        r.recordClass = klass;
        return r;
    }
    // The variable a by-reference parameter writes to; its class is the variable's exact type (a Ref<T>'s is T's).
    static Value ByRef(void* address, const Class* klass)
    {
        Value r;
        r.kind = ValueKind::ByRef;
        r.record = address;
        r.recordClass = klass;
        return r;
    }
};

// A by-reference argument naming variable (a scalar, an enum, a Ref<T>): the method writes into it.
template <class T>
Value RefTo(T& variable)
{
    return Value::ByRef(static_cast<void*>(&variable), ClassOf<T>());
}

// Name of a kind, for messages.
const char* GetValueKindName(ValueKind kind);

} // namespace managed
