#pragma once
// What game code writes most, in one include: the script declaration, boxes, the engine API's common classes, the
// gone test of engine objects and a literal for managed strings. In a game file: `using namespace
// VelmoEngine::prelude;` inside its own namespace.
#include <cstddef>
#include <type_traits>
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace VelmoEngine {

// Gone: a null reference, or an engine object whose native object is destroyed; exactly what
// Object::op_Equality(object, nullptr) answers. A handle with its native pointer is alive and one never bound is
// dead without asking; only a handle that has an identifier but no pointer needs the engine. Its errors (no engine
// to ask) come out as op_Equality's do, where a Ref's bool swallows them. Argument lookup finds both from any
// namespace: a call on an engine class needs no using.
inline bool IsNone(const Object* object)
{
    if (!object)
        return true;
    if (object->m_CachedPtr)
        return false;
    if (object->m_InstanceID == 0)
        return true;
    return Object::op_Equality(const_cast<Object*>(object), nullptr);
}
template <class T>
bool IsNone(const T* object)
{
    static_assert(std::is_base_of_v<Object, T>,
                  "IsNone and IsSome are for engine objects; other references are gone only when null (!x)");
    if constexpr (std::is_base_of_v<Object, T>)
        return IsNone(static_cast<const Object*>(object));
    else
        return true;
}
template <class T>
bool IsNone(const managed::Ref<T>& object)
{
    return IsNone(static_cast<const T*>(object.Get()));
}
template <class T>
bool IsSome(const T* object)
{
    return !IsNone(object);
}
template <class T>
bool IsSome(const managed::Ref<T>& object)
{
    return !IsNone(object);
}

} // namespace VelmoEngine

namespace VelmoEngine::prelude {
using managed::Box;
using managed::IEnumerator;
using managed::New;
using managed::Ref;
using managed::String;
using managed::Unbox;
using VelmoEngine::Component;
using VelmoEngine::Debug;
using VelmoEngine::GameObject;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;
using VelmoEngine::MonoBehaviour;
using VelmoEngine::WaitForSeconds;

// "TakeDamage"_s: a managed string.
inline Ref<String> operator""_s(const char* text, size_t length)
{
    return String::FromUtf8(std::string_view(text, length));
}
} // namespace VelmoEngine::prelude
