/*
 * Converts text between the runtime's UTF-16 strings and the engine's UTF-8 strings. On the way
 * out, short ASCII text is narrowed unit by unit and the rest goes through the runtime's own
 * conversion. On the way in, the UTF-8 overloads end in the one that takes a pointer and a length.
 * Null input gives an empty string in both directions.
 */
#include "Runtime/Mono/ScriptingRuntime.h"
#include <cstring>

// --- Strings ----------------------------------------------------------------------------------

bool IsUtf16Ascii(const char16_t* units, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (units[i] >= 128)
            return false;
    return true;
}

bool CopyUtf16AsciiToString(const char16_t* units, size_t length, std::string& out)
{
    out.clear();
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        // A unit from 128 up needs more than one UTF-8 byte, so narrowing stops here. On false,
        // out still holds the units before it.
        if (units[i] >= 128)
            return false;
        out.push_back(static_cast<char>(units[i]));
    }
    return true;
}

std::string ScriptingStringToStdString(const managed::String* text)
{
    if (text == nullptr)
        return std::string();
    const std::u16string& chars = text->GetChars();
    // 256 units may still be narrowed, 257 go straight to ToUtf8. A short text with a non-ASCII
    // unit also ends there, and its partial copy is dropped.
    if (chars.size() <= 256)
    {
        std::string copy;
        if (CopyUtf16AsciiToString(chars.data(), chars.size(), copy))
            return copy;
    }
    return text->ToUtf8();
}

managed::Ref<managed::String> ScriptingStringNew(const char* utf8, size_t length)
{
    if (utf8 == nullptr)
        return managed::String::FromUtf8("");
    // FromUtf8 gives the empty string for text that does not convert.
    return managed::String::FromUtf8(std::string_view(utf8, length));
}

managed::Ref<managed::String> ScriptingStringNew(const char* utf8)
{
    // strlen must not be given null.
    return ScriptingStringNew(utf8, utf8 != nullptr ? std::strlen(utf8) : 0);
}

managed::Ref<managed::String> ScriptingStringNew(const EngineString& utf8)
{
    return ScriptingStringNew(utf8.data(), utf8.size());
}

managed::Ref<managed::String> ScriptingStringNewUtf16(const char16_t* utf16, size_t length)
{
    if (utf16 == nullptr)
        return managed::String::FromUtf16(std::u16string_view());
    return managed::String::FromUtf16(std::u16string_view(utf16, length));
}
