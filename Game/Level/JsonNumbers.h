#pragma once
// Reading the game's JSON data (the tree of Platform/Plugins/JsonReader): numbers are texts parsed in the invariant
// culture, a fraction in an integer field is an error, and every refusal is one line naming the asset and the path
// of the value, e.g. "level02: level.body.waves[1].spawns: the list is empty".

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Game::JsonNumbers {

// A decimal integer from a text (white space around and a sign allowed) or a plain JSON integer; false for a
// fraction, a number outside int32, anything else.
bool ToInt(const managed::Ref<managed::Object>& value, int32_t& out);
// A finite decimal number ('.', exponent) from a text or a plain JSON number; false for anything else.
bool ToFloat(const managed::Ref<managed::Object>& value, float& out);

// "path.key" and "path[index]".
std::string Field(std::string_view path, std::string_view key);
std::string Item(std::string_view path, int32_t index);

// Walks one asset's tree; the first refusal writes the error and every getter answers false.
class Reader
{
public:
    Reader(std::string assetName, std::string& error) : m_Asset(std::move(assetName)), m_Error(error) {}

    // Parses text; false (error "asset: not JSON: ...") when it does not parse.
    bool Parse(const std::string& text, managed::Ref<managed::Object>& root);
    // value as an object or a list; path names it in the refusal.
    bool Table(const managed::Ref<managed::Object>& value, std::string_view path, managed::Ref<managed::Hashtable>& out);
    bool List(const managed::Ref<managed::Object>& value, std::string_view path, managed::Ref<managed::ArrayList>& out);
    // table[key]: missing keys refuse, except in Has/optional reads.
    static managed::Ref<managed::Object> Get(const managed::Ref<managed::Hashtable>& table, std::string_view key);
    static bool Has(const managed::Ref<managed::Hashtable>& table, std::string_view key);
    bool Table(const managed::Ref<managed::Hashtable>& table, std::string_view key, std::string_view path,
               managed::Ref<managed::Hashtable>& out);
    bool List(const managed::Ref<managed::Hashtable>& table, std::string_view key, std::string_view path,
              managed::Ref<managed::ArrayList>& out);
    bool Int(const managed::Ref<managed::Hashtable>& table, std::string_view key, std::string_view path, int32_t& out);
    bool Float(const managed::Ref<managed::Hashtable>& table, std::string_view key, std::string_view path, float& out);
    bool Text(const managed::Ref<managed::Hashtable>& table, std::string_view key, std::string_view path,
              managed::Ref<managed::String>& out);
    // The refusal "asset: path: reason" (path may be empty); always false.
    bool Fail(std::string_view path, std::string_view reason);

private:
    bool Present(const managed::Ref<managed::Hashtable>& table, std::string_view key, std::string_view path,
                 managed::Ref<managed::Object>& out);

    std::string m_Asset;
    std::string& m_Error;
};

} // namespace Game::JsonNumbers
