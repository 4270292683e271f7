#pragma once
// What game code writes most, in one include: the script declaration, boxes, the engine API's common classes, the
// gone test of engine objects and a literal for managed strings. In a game file: `using namespace
// VelmoEngine::prelude;` inside its own namespace.
#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace VelmoEngine {

// Gone: a null reference, or an engine object whose native object is destroyed; exactly what
// Object::op_Equality(object, nullptr) answers, asking the engine only when the handle cannot tell, and with its
// errors (no engine to ask) coming out as op_Equality's do, where a Ref's bool swallows them. Argument lookup finds
// both from any namespace: a call on an engine class needs no using.
inline bool IsNone(const Object* object)
{
    return !object || !object->IsAliveOrRaise();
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

// Managed strings without ceremony.
namespace VelmoEngine::prelude {
// Str("Tweener"), Str(u"@2x"): the explicit conversion, for text that is not a literal.
inline Ref<String> Str(std::string_view utf8)
{
    return String::FromUtf8(utf8);
}
inline Ref<String> Str(std::u16string_view utf16)
{
    return String::FromUtf16(utf16);
}
// A buffer the caller is done with, Str(std::move(chars)), becomes the string's own without a copy.
template <class Chars>
    requires std::same_as<Chars, std::u16string>
Ref<String> Str(Chars&& chars)
{
    return New<String>(std::move(chars));
}

// UTF-8 of a managed string; null gives "".
inline std::string Utf8(const String* text)
{
    return text ? text->ToUtf8() : std::string();
}
inline std::string Utf8(const Ref<String>& text)
{
    return Utf8(text.Get());
}
} // namespace VelmoEngine::prelude

// Concatenation, as managed code's + on strings: a new string, where a null string adds nothing, UTF-8 or UTF-16
// text adds what Str makes of it and an integer its decimal digits. One operand must be a managed string. It lives
// in namespace managed so that argument lookup finds it, even where a nearer operator+ hides the prelude's names.
namespace managed::detail {
template <class T, class... U>
concept OneOf = (std::same_as<T, U> || ...);
template <class T>
concept ConcatString = std::same_as<T, Ref<String>>;
template <class T>
concept ConcatInteger = std::integral<T> && !OneOf<T, bool, char, char8_t, char16_t, char32_t, wchar_t>;
template <class T>
concept ConcatUtf8 = std::convertible_to<const T&, std::string_view>;
template <class T>
concept ConcatUtf16 = std::convertible_to<const T&, std::u16string_view>;
template <class T>
concept ConcatPart = ConcatString<T> || ConcatInteger<T> || ConcatUtf8<T> || ConcatUtf16<T>;

// At least the units the part adds, so that the result is allocated once.
template <class T>
size_t PartSize(const T& part)
{
    if constexpr (ConcatString<T>)
        return part.Get() ? part->GetLength() : 0;
    else if constexpr (ConcatInteger<T>)
        return 20;
    else if constexpr (ConcatUtf16<T>)
        return std::u16string_view(part).size();
    else
        return std::string_view(part).size();
}

template <class T>
void AppendPart(std::u16string& chars, const T& part)
{
    if constexpr (ConcatString<T>)
    {
        if (part.Get())
            chars += part->GetChars();
    }
    else if constexpr (ConcatInteger<T>)
    {
        char digits[24];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), part);
        chars.append(digits, written.ptr);
    }
    else if constexpr (ConcatUtf16<T>)
        chars += std::u16string_view(part);
    else
    {
        std::u16string utf16;
        if (String::Utf8ToUtf16(std::string_view(part), utf16))
            chars += utf16;
    }
}
} // namespace managed::detail

namespace managed {
template <class A, class B>
    requires(detail::ConcatPart<A> && detail::ConcatPart<B> && (detail::ConcatString<A> || detail::ConcatString<B>))
Ref<String> operator+(const A& a, const B& b)
{
    std::u16string chars;
    chars.reserve(detail::PartSize(a) + detail::PartSize(b));
    detail::AppendPart(chars, a);
    detail::AppendPart(chars, b);
    return New<String>(std::move(chars));
}
} // namespace managed
