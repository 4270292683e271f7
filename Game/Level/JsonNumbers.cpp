/*
 * Turns values from a parsed JSON tree into checked integers, floats, text, tables and lists, and
 * words the error when one doesn't fit. The keyed getters look the key up through Present, then
 * convert the value, and failures go through Fail, which stores the message and returns false.
 * Callers can therefore chain reads and stop at the first false, with the message still naming the
 * place that failed.
 */
#include "Game/Level/JsonNumbers.h"

#include "Game/Core/GameStrings.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Parse.h"
#include "Platform/Plugins/JsonReader.h"

#include <cmath>
#include <limits>
#include <optional>

namespace Game::JsonNumbers {

using managed::Ref;

// Accepts numeric text or a boxed 64-bit integer. A boxed double is refused, even a whole one such
// as 3.0.
bool ToInt(const Ref<managed::Object>& value, int32_t& out)
{
    if (const managed::String* text = managed::AsPointer<managed::String>(value.Get()))
        return managed::TryParseInt32(std::u16string_view(text->GetChars()), out);
    if (std::optional<int64_t> number = managed::Unbox<int64_t>(value))
    {
        // The range is tested at 64 bits, before narrowing: 2147483648 would otherwise wrap to
        // -2147483648.
        if (*number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<int32_t>::max())
            return false;
        out = static_cast<int32_t>(*number);
        return true;
    }
    return false;
}

// Works in a local, so out keeps its old value on failure. Large integers are rounded: 16777217
// becomes 16777216.
bool ToFloat(const Ref<managed::Object>& value, float& out)
{
    float result = 0.0f;
    if (const managed::String* text = managed::AsPointer<managed::String>(value.Get()))
    {
        if (!managed::TryParseSingle(std::u16string_view(text->GetChars()), result))
            return false;
    }
    else if (std::optional<int64_t> integer = managed::Unbox<int64_t>(value))
        result = static_cast<float>(*integer);
    else if (std::optional<double> number = managed::Unbox<double>(value))
    {
        // Converting a double beyond float's range is undefined, so it is refused before the cast.
        // NaN compares false here and falls to the finite check below.
        if (std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max()))
            return false;
        result = static_cast<float>(*number);
    }
    else
        return false;
    if (!std::isfinite(result))
        return false;
    out = result;
    return true;
}

// "waves" and "count" give "waves.count"; at the root, with an empty path, just "count".
std::string Field(std::string_view path, std::string_view key)
{
    std::string out(path);
    if (!out.empty())
        out += '.';
    out += key;
    return out;
}

// "waves" and 2 give "waves[2]".
std::string Item(std::string_view path, int32_t index)
{
    std::string out(path);
    out += '[';
    out += std::to_string(index);
    out += ']';
    return out;
}

// Replaces the earlier message, so only the latest failure is kept. The result is false in every
// case, which lets callers return the call directly.
bool Reader::Fail(std::string_view path, std::string_view reason)
{
    m_Error = m_Asset;
    m_Error += ": ";
    if (!path.empty())
    {
        m_Error += path;
        m_Error += ": ";
    }
    m_Error += reason;
    return false;
}

bool Reader::Parse(const std::string& text, Ref<managed::Object>& root)
{
    std::string reason;
    root = plugins::JsonReader::Parse(text, &reason);
    if (!root)
    {
        // "null" parses to null as well: it holds no data either.
        std::string message(GameStrings::kJsonNotJson);
        message += reason.empty() ? std::string(GameStrings::kJsonNullRoot) : reason;
        return Fail({}, message);
    }
    return true;
}

// On a type mismatch out is overwritten with null, not left as it was.
bool Reader::Table(const Ref<managed::Object>& value, std::string_view path, Ref<managed::Hashtable>& out)
{
    out = managed::As<managed::Hashtable>(value);
    return out ? true : Fail(path, GameStrings::kJsonNotObject);
}

bool Reader::List(const Ref<managed::Object>& value, std::string_view path, Ref<managed::ArrayList>& out)
{
    out = managed::As<managed::ArrayList>(value);
    return out ? true : Fail(path, GameStrings::kJsonNotList);
}

// A null result doesn't prove that the key is absent, since a null table gives null too; Has
// answers that question.
Ref<managed::Object> Reader::Get(const Ref<managed::Hashtable>& table, std::string_view key)
{
    if (!table)
        return nullptr;
    return table->Get(managed::String::FromUtf8(key));
}

bool Reader::Has(const Ref<managed::Hashtable>& table, std::string_view key)
{
    return table && table->ContainsKey(managed::String::FromUtf8(key));
}

// Checks only that the key exists, so a missing key and a wrong type get different reasons. A null
// table is reported as a missing key.
bool Reader::Present(const Ref<managed::Hashtable>& table, std::string_view key, std::string_view path,
                     Ref<managed::Object>& out)
{
    if (!Has(table, key))
        return Fail(Field(path, key), GameStrings::kJsonMissing);
    out = Get(table, key);
    return true;
}

bool Reader::Table(const Ref<managed::Hashtable>& table, std::string_view key, std::string_view path,
                   Ref<managed::Hashtable>& out)
{
    Ref<managed::Object> value;
    // The short circuit matters: after a missing key the type check doesn't run, so it can't
    // replace the message, and out stays untouched.
    return Present(table, key, path, value) && Table(value, Field(path, key), out);
}

bool Reader::List(const Ref<managed::Hashtable>& table, std::string_view key, std::string_view path,
                  Ref<managed::ArrayList>& out)
{
    Ref<managed::Object> value;
    return Present(table, key, path, value) && List(value, Field(path, key), out);
}

bool Reader::Int(const Ref<managed::Hashtable>& table, std::string_view key, std::string_view path, int32_t& out)
{
    Ref<managed::Object> value;
    if (!Present(table, key, path, value))
        return false;
    // Conversion goes through ToInt, so a number written as text is accepted here too.
    return ToInt(value, out) ? true : Fail(Field(path, key), GameStrings::kJsonNotInteger);
}

bool Reader::Float(const Ref<managed::Hashtable>& table, std::string_view key, std::string_view path, float& out)
{
    Ref<managed::Object> value;
    if (!Present(table, key, path, value))
        return false;
    return ToFloat(value, out) ? true : Fail(Field(path, key), GameStrings::kJsonNotNumber);
}

// Stricter than Int and Float: a number isn't turned into text but fails, leaving out null.
bool Reader::Text(const Ref<managed::Hashtable>& table, std::string_view key, std::string_view path,
                  Ref<managed::String>& out)
{
    Ref<managed::Object> value;
    if (!Present(table, key, path, value))
        return false;
    out = managed::As<managed::String>(value);
    return out ? true : Fail(Field(path, key), GameStrings::kJsonNotText);
}

} // namespace Game::JsonNumbers
