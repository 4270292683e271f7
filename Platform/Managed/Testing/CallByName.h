#pragma once
// Test helper: calls a declared method by name through Method::Invoke, as reflective callers do, and answers its
// result as a C++ value, so tables can compare a declaration against the member it declares.
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Value.h"

#include <cstddef>
#include <initializer_list>
#include <span>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace managed::testing
{
// The method of self's class (or a parent) named name whose parameter classes are exactly those of args (a
// scalar argument matches any class of its kind; a record or object one its own class); null when none.
inline const Method* FindDeclared(const Class* klass, std::string_view name, std::span<const Value> args)
{
    for (const Class* c = klass; c; c = c->GetParent())
        for (const Method& m : c->GetMethods())
        {
            if (m.GetName() != name || m.GetParameterCount() != static_cast<int>(args.size()))
                continue;
            bool fits = true;
            for (size_t i = 0; i < args.size() && fits; ++i)
            {
                const Value& a = args[i];
                const Class* p = m.GetParameterClass(static_cast<int>(i));
                if (a.kind == ValueKind::Record || a.kind == ValueKind::ByRef)
                    fits = a.recordClass == p;
                else if (a.kind == ValueKind::Object)
                    fits = p && (a.object->GetClass() == p || a.object->GetClass()->IsSubclassOf(p, true));
                else if (a.kind == ValueKind::Float || a.kind == ValueKind::Double)
                    fits = p == GetCoreClasses().single || p == GetCoreClasses().doubleType;
            }
            if (fits)
                return &m;
        }
    return nullptr;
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
} // namespace managed::testing
