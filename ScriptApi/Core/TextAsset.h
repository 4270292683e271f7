#pragma once

// TextAsset: an engine asset of one byte string, read by scripts as text or as bytes.

#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class TextAsset : public Object
{
    VELMO_MEMBERS(TextAsset)
    VELMO_GETTERS(text, bytes)
    VELMO_METHODS(ToString)

public:
    // The bytes as UTF-8 text; bytes that are not UTF-8 give "".
    managed::Ref<managed::String> get_text();
    // A new array with a copy of the bytes.
    managed::Ref<managed::Array<uint8_t>> get_bytes();
    // Its text form is its text.
    managed::Ref<managed::String> ToString() { return get_text(); }
};

} // namespace VelmoEngine
