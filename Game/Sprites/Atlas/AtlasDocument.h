#pragma once
// Reading an atlas document: the tree the JSON reader makes of an atlas's text asset, walked into the atlas-wide
// values and one entry per frame, in document order. The conversions are the atlas kit's own (text forms, as the
// documents' authors wrote them); a document fails as a whole, with one reason.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Game {

// Records of the atlas kit. The integer ones start at 0; a key absent from their object leaves its component so.
struct TPIntRect
{
    VELMO_MEMBERS(TPIntRect)
    VELMO_FIELDS(0, x, y, w, h)
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

struct TPIntSize
{
    VELMO_MEMBERS(TPIntSize)
    VELMO_FIELDS(0, w, h)
    int32_t w = 0;
    int32_t h = 0;
};

struct TPFloatSize
{
    VELMO_MEMBERS(TPFloatSize)
    VELMO_FIELDS(0, width, height)
    float width = 0.0f;
    float height = 0.0f;
};

// The atlas-wide values. textureSize is the texture's pixel size, filled by whoever pairs the document with its
// texture (the reader leaves it 0).
class TPMeta final : public managed::Object
{
    VELMO_MEMBERS(TPMeta)
    VELMO_FIELDS(0, format, size, textureSize, scale)

public:
    managed::Ref<managed::String> format;
    TPFloatSize size;
    TPFloatSize textureSize;
    float scale = 0.0f;
};

// One member of "frames" as written.
struct AtlasFrameEntry
{
    managed::Ref<managed::String> name;  // the frame key
    TPIntRect frame;
    TPIntSize sourceSize;
    TPIntRect spriteSourceSize;
    bool hasSpriteSourceSize = false;
    bool trimmed = false;
    bool rotated = false;
};

// A whole document; frames stand in document order, which gives their indices.
struct AtlasDocument
{
    float width = 0.0f;   // meta.size.w
    float height = 0.0f;  // meta.size.h
    float scale = 0.0f;
    managed::Ref<managed::String> format;  // never null: "" when absent
    std::vector<AtlasFrameEntry> frames;

    // A new TPMeta of these values and the texture's size.
    managed::Ref<TPMeta> MakeMeta(float textureWidth, float textureHeight) const;
};

namespace AtlasJson {

// A value's text form: a text itself; an Int64 its decimal digits; a Double its integer when its fraction is 0
// and it fits 32 bits, else the runtime's general form; a Boolean "True" or "False"; null ""; any other object
// its class's ToString (else the class name).
managed::Ref<managed::String> TextForm(const managed::Ref<managed::Object>& value);

// An integer component: the text form parsed as a signed 32-bit decimal (white space around it and one sign
// allowed). False for anything else, null included.
bool ToInt32(const managed::Ref<managed::Object>& value, int32_t& out);
// A flag: the text form is true or false in any letter case, with white space around it. JSON booleans and such
// texts; false (no conversion) for anything else, numbers and null included.
bool ToFlag(const managed::Ref<managed::Object>& value, bool& out);
// The general numeric conversion: an Int64 or Double as a 32-bit float (beyond its range: infinite), a text parsed
// as an invariant number, null as 0. False for a value of another kind or a text that holds no number.
bool ToFloat(const managed::Ref<managed::Object>& value, float& out);

// A rectangle or size object: it must be a Hashtable; x, y, w, h are picked by name, other keys ignored.
bool ReadIntRect(const managed::Ref<managed::Object>& value, TPIntRect& out, std::string& error);
bool ReadIntSize(const managed::Ref<managed::Object>& value, TPIntSize& out, std::string& error);
// One frame entry (its value must be a Hashtable holding "frame" and "sourceSize").
bool ReadFrameEntry(const managed::Ref<managed::String>& key, const managed::Ref<managed::Object>& value,
                    AtlasFrameEntry& out, std::string& error);

// A whole document from its tree. Besides the entries' faults, it fails when the tree, "frames", "meta" or
// meta's "size" is missing or no object, or when size's w or h or meta's scale is missing, 0 or not finite
// (every frame's point size and UVs divide by them). Other values are not range-checked. On failure out is
// left as it was and error holds the reason.
bool Read(const managed::Ref<managed::Object>& tree, AtlasDocument& out, std::string& error);
// The same from the text (through the JSON reader); unreadable text fails.
bool Read(std::string_view utf8, AtlasDocument& out, std::string& error);
bool Read(const managed::Ref<managed::String>& text, AtlasDocument& out, std::string& error);

} // namespace AtlasJson

} // namespace Game
