// Field values from JSON files: the file is parsed as descriptions are (comments and trailing commas allowed)
// and its value copied into the description's document in place of the reference.
#include "Tools/ContentBuilder/Internal/ContentJsonFiles.h"

#include <cstring>
#include <rapidjson/error/en.h>
#include "Runtime/Core/Files/File.h"
#include "Tools/ContentBuilder/ContentTextures.h"

namespace
{
constexpr char kJsonFileKey[] = "jsonFile";

// The object must have "jsonFile" as its sole member. With a second key beside it, it is an
// ordinary object and its members are walked as usual. The count is tested first because an empty
// object has no first member to read.
bool IsJsonFileReference(const rapidjson::Value& value)
{
    return value.IsObject() && value.MemberCount() == 1 &&
           std::strcmp(value.MemberBegin()->name.GetString(), kJsonFileKey) == 0;
}

// Replaces references depth first, in place. where grows with each level, so a message names the
// exact spot, such as "objects[0].fields.items[2]". A reference that fails stays as it was and the
// walk goes on with its siblings.
void ExpandJsonFileValue(rapidjson::Value& value, rapidjson::Document& document, const EngineString& where,
                         std::vector<EngineString>& errors)
{
    if (IsJsonFileReference(value))
    {
        const rapidjson::Value& path = value.MemberBegin()->value;
        if (!path.IsString() || path.GetStringLength() == 0)
        {
            errors.push_back(where + ": \"jsonFile\" must be a path");
            return;
        }
        const EngineString full = ResolveContentSourcePath(EngineString(path.GetString(), path.GetStringLength()));
        EngineString text;
        if (!IsFileCreated(full) || !ReadStringFromFile(&text, full))
        {
            errors.push_back(where + ": cannot read the JSON file \"" + full + "\"");
            return;
        }
        rapidjson::Document included;
        included.Parse<kContentJsonParseFlags>(text.c_str(), text.size());
        if (included.HasParseError())
        {
            errors.push_back(where + ": \"" + full + "\" is not JSON (" +
                             rapidjson::GetParseError_En(included.GetParseError()) + " at byte " +
                             std::to_string(included.GetErrorOffset()) + ")");
            return;
        }
        // A deep copy into the main document's allocator, because included and its memory end with
        // this block. It also destroys the old value, so path must not be used afterwards. The
        // copied value is not walked again: a "jsonFile" object inside an included file stays
        // plain data, and files cannot include each other endlessly.
        value.CopyFrom(included, document.GetAllocator());
        return;
    }
    if (value.IsObject())
        for (rapidjson::SizeType i = 0; i < value.MemberCount(); ++i)
        {
            // By position: comparing rapidjson's mutable member iterators is ambiguous in C++20.
            auto& member = *(value.MemberBegin() + i);
            ExpandJsonFileValue(member.value, document, where + "." + member.name.GetString(), errors);
        }
    else if (value.IsArray())
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            ExpandJsonFileValue(value[i], document, where + "[" + std::to_string(i) + "]", errors);
}
} // namespace

// Expands only what lies under each object's "fields"; other keys keep their values as written. A
// missing or mistyped "objects", or an element that is not an object, is passed over silently
// here, since ParseContentDescription checks those shapes afterwards.
void ExpandContentJsonFiles(rapidjson::Document& document, std::vector<EngineString>& errors)
{
    // HasMember comes first because rapidjson's operator[] requires the member to exist.
    if (!document.IsObject() || !document.HasMember("objects") || !document["objects"].IsArray())
        return;
    rapidjson::Value& objects = document["objects"];
    for (rapidjson::SizeType i = 0; i < objects.Size(); ++i)
        if (objects[i].IsObject() && objects[i].HasMember("fields"))
            ExpandJsonFileValue(objects[i]["fields"], document, "objects[" + std::to_string(i) + "].fields", errors);
}
