#pragma once
// Reading and writing the kit's argument tables: string keys, boxed values read with an exact type check (a given
// value of another type raises InvalidCastException to the caller, a null one NullReferenceException).

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

#include <optional>

namespace Tween::Table {

// The key's string, made once per text and shared: every step reads its table by key, and making the string
// afresh each time was most of a tween's frame. Main thread only, as the kit is.
managed::Ref<managed::Object> Key(const char* key);
// The same shared string, typed.
inline managed::Ref<managed::String> KeyString(const char* key)
{
    return managed::Ref<managed::String>(static_cast<managed::String*>(Key(key).Get()));
}

inline bool Has(const managed::Ref<managed::Hashtable>& table, const char* key)
{
    return table && table->ContainsKey(Key(key));
}

inline managed::Ref<managed::Object> Get(const managed::Ref<managed::Hashtable>& table, const char* key)
{
    return table->Get(Key(key));
}

inline void Set(const managed::Ref<managed::Hashtable>& table, const char* key, managed::Ref<managed::Object> value)
{
    table->Set(Key(key), std::move(value));
}

// The value boxed exactly as T (a record boxes as itself).
template <class T>
T Read(const managed::Ref<managed::Hashtable>& table, const char* key)
{
    return managed::UnboxChecked<T>(Get(table, key));
}

// The value when the key is given, else fallback.
template <class T>
T ReadOr(const managed::Ref<managed::Hashtable>& table, const char* key, T fallback)
{
    return Has(table, key) ? Read<T>(table, key) : fallback;
}

template <class T>
void Write(const managed::Ref<managed::Hashtable>& table, const char* key, const T& value)
{
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        Set(table, key, managed::Box(value));
    else
        Set(table, key, managed::BoxRecord(value));
}

// A string entry, null when absent or null.
inline managed::Ref<managed::String> ReadString(const managed::Ref<managed::Hashtable>& table, const char* key)
{
    managed::Ref<managed::Object> value = Get(table, key);
    if (value && !dynamic_cast<managed::String*>(value.Get()))
        managed::RaiseInvalidCast(value.Get(), managed::ClassOf<managed::String>());
    return managed::Ref<managed::String>(static_cast<managed::String*>(value.Get()));
}

// A value that may be a point or a transform: exactly a Transform, exactly a Vector3, or neither (derived classes
// and other types included).
struct PointOrTransform
{
    managed::Ref<VelmoEngine::Transform> transform;
    std::optional<VelmoEngine::Vector3> point;
};

inline PointOrTransform ReadPointOrTransform(const managed::Ref<managed::Object>& value)
{
    PointOrTransform result;
    if (!value.Get())
        return result;
    if (value->GetClass() == managed::ClassOf<VelmoEngine::Transform>())
        result.transform = managed::Ref<VelmoEngine::Transform>(static_cast<VelmoEngine::Transform*>(value.Get()));
    else
        result.point = managed::Unbox<VelmoEngine::Vector3>(value);
    return result;
}

inline bool SameText(const managed::Ref<managed::String>& a, const managed::Ref<managed::String>& b)
{
    if (!a || !b)
        return !a && !b;
    return managed::ObjectsEqual(a.Get(), b.Get());
}

inline bool IsText(const managed::Ref<managed::String>& text, const char* expected)
{
    return text && text->ToUtf8() == expected;
}

} // namespace Tween::Table
