#pragma once

// Private helpers of the API's implementation files (not for other folders).

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/InternalCall.h"
#include "Platform/Managed/String.h"

#include <string>
#include <string_view>

namespace VelmoEngine::detail {

inline managed::Ref<managed::String> Str(std::string_view utf8)
{
    return managed::String::FromUtf8(utf8);
}

// UTF-8 of a managed string; null gives "".
inline std::string Utf8(const managed::String* text)
{
    return text ? text->ToUtf8() : std::string();
}

template <class E>
[[noreturn]] void ThrowNew(std::string_view message)
{
    managed::Throw(managed::New<E>(message));
}

// The managed ToString of any object: a string is itself; a class that declares "ToString" answers through it;
// otherwise the class's full name. Exceptions of ToString propagate. Null gives null.
managed::Ref<managed::String> ToStringOf(managed::Object* object);

} // namespace VelmoEngine::detail
