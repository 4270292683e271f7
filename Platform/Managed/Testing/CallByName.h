#pragma once
// Test helper: calls a declared method by name through Method::Invoke, as reflective callers do, and answers its
// result as a C++ value, so tables can compare a declaration against the member it declares.
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Value.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace managed::testing
{
// The method of klass (or a parent), static or instance, named name whose parameters take args as a search by
// argument classes does (Class::FindMethodForArguments), except that None, a null argument, fits any parameter
// but a scalar; null when none.
inline const Method* FindDeclared(const Class* klass, std::string_view name, std::span<const Value> args)
{
    return klass ? klass->FindMethodForArguments(name, args, kMethodNullFitsAnyReference) : nullptr;
}

// A record argument naming variable.
template <class T>
Value RecordArg(T& variable)
{
    return Value::Record(static_cast<void*>(&variable), ClassOf<T>());
}

// Calls name on self with args; the record result lands in storage of R. Empty when the method is missing or
// the call fails.
template <class R>
std::optional<R> CallRecord(Object* self, std::string_view name, std::initializer_list<Value> args = {})
{
    std::vector<Value> list(args);
    const Method* m = self ? FindDeclared(self->GetClass(), name, list) : nullptr;
    if (!m)
        return std::nullopt;
    R out{};
    Value result = Value::Record(&out, ClassOf<R>());
    if (!m->Invoke(self, list, &result))
        return std::nullopt;
    return out;
}

// Calls name on self with args and answers the raw result value (scalars, objects); None when it fails.
inline Value CallValue(Object* self, std::string_view name, std::initializer_list<Value> args = {})
{
    std::vector<Value> list(args);
    const Method* m = self ? FindDeclared(self->GetClass(), name, list) : nullptr;
    Value result;
    if (m)
        m->Invoke(self, list, &result);
    return result;
}

// The bytes of a C++ value, to compare with a record answered by a declaration.
template <class T>
std::vector<std::byte> BytesOf(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const std::byte*>(&value);
    return std::vector<std::byte>(p, p + sizeof(T));
}

// Calls name, declared by klass or a parent, on receiver (None for a static method, an Object, or a Record of a
// record class) with args; the result value (a record result comes boxed). None when the method is missing or the
// call fails.
inline Value CallOn(const Class* klass, const Value& receiver, std::string_view name, std::span<const Value> args)
{
    const Method* m = klass ? FindDeclared(klass, name, args) : nullptr;
    Value result;
    if (!m || !m->Invoke(receiver, args, &result, nullptr))
        return Value();
    return result;
}

// The bytes of the record a call answers (boxed, of the method's return class); empty when the method is missing,
// the call fails or the result is no record.
inline std::vector<std::byte> CallForBytes(const Class* klass, const Value& receiver, std::string_view name,
                                           std::span<const Value> args)
{
    const Method* m = klass ? FindDeclared(klass, name, args) : nullptr;
    Value result = CallOn(klass, receiver, name, args);
    if (!m || result.kind != ValueKind::Object)
        return {};
    const Class* resultClass = result.object->GetClass();
    const void* record = GetBoxedRecord(result.object.Get(), resultClass);
    if (!record || resultClass != m->GetReturnClass())
        return {};
    const auto* p = static_cast<const std::byte*>(record);
    return std::vector<std::byte>(p, p + resultClass->GetRecordSize());
}

inline std::vector<std::byte> CallForBytes(Object* self, std::string_view name, std::span<const Value> args)
{
    return self ? CallForBytes(self->GetClass(), Value::FromObject(Ref<Object>(self)), name, args)
                : std::vector<std::byte>();
}

namespace detail {
// The record a value holds (a Record, or a record box) and its class; null for anything else.
inline const void* RecordIn(const Value& v, const Class*& klass)
{
    klass = nullptr;
    if (v.kind == ValueKind::Record)
        return klass = v.recordClass, v.record;
    const void* record = v.kind == ValueKind::Object ? GetBoxedRecordAddress(v.object.Get()) : nullptr;
    if (record)
        klass = v.object->GetClass();
    return record;
}

inline bool SameResult(const Value& a, const Value& b);

// Records alike byte for byte, or, when only the bytes between fields may differ (a copy need not copy padding),
// every declared field alike.
inline bool SameRecord(const Class* klass, const void* a, const void* b)
{
    if (std::memcmp(a, b, klass->GetRecordSize()) == 0)
        return true;
    if (klass->GetFields().empty())
        return false;
    for (const Field& field : klass->GetFields())
        if (!SameResult(field.GetValueInRecord(const_cast<void*>(a)), field.GetValueInRecord(const_cast<void*>(b))))
            return false;
    return true;
}

// One result as a difference text names it.
inline std::string Describe(const Value& v)
{
    switch (v.kind)
    {
    case ValueKind::None: return "nothing";
    case ValueKind::Boolean: return v.boolean ? "true" : "false";
    case ValueKind::Int32: return std::to_string(v.int32);
    case ValueKind::Int64: return std::to_string(v.int64);
    case ValueKind::Float:
    case ValueKind::Double:
    {
        // Enough digits to tell apart any two values that differ.
        char digits[32];
        std::snprintf(digits, sizeof(digits), "%.17g", v.kind == ValueKind::Float ? double(v.float32) : v.float64);
        return digits;
    }
    case ValueKind::Record: return "a record of " + (v.recordClass ? v.recordClass->GetFullName() : "no class");
    case ValueKind::ByRef: return "a reference";
    case ValueKind::Object: break;
    }
    if (const auto* text = dynamic_cast<const String*>(v.object.Get()))
        return '"' + text->ToUtf8() + '"';
    return (GetBoxedRecordAddress(v.object.Get()) ? "a box of " : "an object of ") + v.object->GetClass()->GetFullName();
}

// Results alike: scalars bit for bit, records (in storage or boxed) by SameRecord, strings by text, boxed
// scalars by their values, other objects by identity.
inline bool SameResult(const Value& a, const Value& b)
{
    const Class* ca = nullptr;
    const Class* cb = nullptr;
    const void* ra = RecordIn(a, ca);
    const void* rb = RecordIn(b, cb);
    if (ra || rb)
        return ra && rb && ca && ca == cb && SameRecord(ca, ra, rb);
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
    case ValueKind::None: return true;
    case ValueKind::Boolean: return a.boolean == b.boolean;
    case ValueKind::Int32: return a.int32 == b.int32;
    case ValueKind::Float: return std::memcmp(&a.float32, &b.float32, sizeof(float)) == 0;
    case ValueKind::Int64:
    case ValueKind::Double: return a.int64 == b.int64;
    case ValueKind::Record:
    case ValueKind::ByRef: return a.record == b.record;
    case ValueKind::Object: break;
    }
    if (a.object.Get() == b.object.Get())
        return true;
    const auto* x = dynamic_cast<const String*>(a.object.Get());
    const auto* y = dynamic_cast<const String*>(b.object.Get());
    if (x && y)
        return x->GetChars() == y->GetChars();
    const Value* vx = GetBoxedValue(a.object.Get());
    const Value* vy = GetBoxedValue(b.object.Get());
    return vx && vy && a.object->GetClass() == b.object->GetClass() && SameResult(*vx, *vy);
}

inline std::string DescribeException(const Ref<Exception>& e)
{
    return e ? e->GetClass()->GetFullName() + " \"" + e->GetMessageUtf8() + '"' : std::string("none");
}
} // namespace detail

// A record member's call on its record and on a box of a copy of the record.
struct RecordAndBoxCall
{
    bool called = false;       // the call on the record succeeded
    Value result;              // its result
    Ref<Exception> exception;  // what it raised
    std::string difference;    // how the call on the box differed; empty when it did not
};

// Calls method (an instance method of a record class) on a box of a copy of the record at record, then on the
// record itself, with the record call's result as Invoke places it in storage. The box call must succeed or fail
// alike, answer the same (SameResult), raise the same exception, leave the record alone and change its copy as
// the other call changes the record: a box is a receiver as good as the record, whose copy alone changes.
inline RecordAndBoxCall CallOnRecordAndBox(const Method* method, void* record, std::span<const Value> args,
                                           Value storage = Value())
{
    RecordAndBoxCall call;
    const Class* klass = method ? method->GetDeclaringClass() : nullptr;
    if (!klass || !method->HasRecordReceiver() || !record)
    {
        call.difference = "not a record member called on a record";
        return call;
    }
    const Value before = Value::Record(record, klass);
    const Ref<Object> original = BoxRecord(klass, record);
    const Ref<Object> box = BoxRecord(klass, record);
    Value onBox;
    Ref<Exception> boxRaised;
    const bool boxCalled = method->Invoke(Value::FromObject(box), args, &onBox, &boxRaised);
    const bool recordKept = detail::SameResult(before, Value::FromObject(original));
    call.result = storage;
    call.called = method->Invoke(before, args, &call.result, &call.exception);

    std::string& d = call.difference;
    if (boxCalled != call.called)
        d += std::string("the box call ") + (boxCalled ? "succeeded" : "failed") + ", the record call " +
             (call.called ? "succeeded" : "failed") + "; ";
    if (detail::DescribeException(boxRaised) != detail::DescribeException(call.exception))
        d += "the box call raised " + detail::DescribeException(boxRaised) + ", the record call " +
             detail::DescribeException(call.exception) + "; ";
    if (boxCalled && call.called && !detail::SameResult(onBox, call.result))
        d += "the box call answered " + detail::Describe(onBox) + ", the record call " +
             detail::Describe(call.result) + "; ";
    if (!recordKept)
        d += "the box call changed the record; ";
    if (!detail::SameResult(Value::FromObject(box), before))
        d += "the box's copy and the record end unlike; ";
    return call;
}

// The same by name, declared by klass or a parent, on a Record receiver; answers how the box call differed, empty
// when it did not (a table runs its record rows through this besides comparing them with the C++ members).
inline std::string BoxReceiverDifference(const Class* klass, const Value& receiver, std::string_view name,
                                         std::span<const Value> args)
{
    const Method* m = klass ? FindDeclared(klass, name, args) : nullptr;
    if (!m)
        return std::string(name) + " is not declared";
    if (receiver.kind != ValueKind::Record)
        return "the receiver is no record";
    return CallOnRecordAndBox(m, receiver.record, args).difference;
}
} // namespace managed::testing
