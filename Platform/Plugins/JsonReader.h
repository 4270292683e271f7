#pragma once

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <string>
#include <string_view>

// The JSON reader that the game's scripts use: a text to a tree of managed objects.
namespace plugins {

struct JsonReader
{
    // Containers nested deeper than this make the text unreadable: the tree is released by recursion, so a
    // deeper one could exhaust the stack when it goes.
    static constexpr int kMaxDepth = 64;

    // The tree of one JSON value: an object becomes a managed::Hashtable keyed by String, in document order (a
    // repeated key keeps its first place and takes its last value); an array a managed::ArrayList; a text a
    // String; a number written without '.', 'e' or 'E' that fits 64 bits a boxed Int64, any other a boxed
    // Double; true and false a boxed Boolean; null null. Parsing is iterative.
    // Null, and the reason in *error when given, for text that is not exactly one JSON value (surrounding white
    // space and one leading UTF-8 byte-order mark allowed): malformed or empty text, invalid UTF-8, an escape
    // leaving an unpaired surrogate, a number too large for a Double, nesting deeper than kMaxDepth, anything
    // after the value. *error is cleared on success.
    static managed::Ref<managed::Object> Parse(std::string_view utf8, std::string* error = nullptr);
    // The same for a managed text (an unpaired surrogate in it reads as U+FFFD); a null text is unreadable.
    static managed::Ref<managed::Object> Parse(const managed::Ref<managed::String>& text, std::string* error = nullptr);
};

} // namespace plugins
