/*
 * Turns the JSON text of a content description into a list of externals and a list of object
 * entries, collecting one message per problem instead of stopping at the first. Control runs from
 * ParseContentDescription through the JSON parser and the expansion of referenced JSON files to
 * ParseExternal and ParseObject, one call per array element. Object entries keep pointers into the
 * parsed document rather than copies, so the ContentDescription that holds both must stay alive
 * and its document unchanged while they are used. Source keys such as fonts or audio are only
 * noted here; their files are not opened.
 */
#include "Tools/ContentBuilder/Internal/ContentDescription.h"

#include <cstring>
#include <set>
#include <rapidjson/error/en.h>
#include "Tools/ContentBuilder/Internal/ContentAudio.h"
#include "Tools/ContentBuilder/Internal/ContentFonts.h"
#include "Tools/ContentBuilder/Internal/ContentJsonFiles.h"
#include "Tools/ContentBuilder/Internal/ContentTextAssets.h"
#include "Tools/ContentBuilder/Internal/ContentOcclusion.h"
#include "Tools/ContentBuilder/Internal/ContentPrimitives.h"
#include "Tools/ContentBuilder/Internal/ContentShaders.h"
#include "Tools/ContentBuilder/Internal/ContentTextures.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
size_t LineOfOffset(const char* text, size_t length, size_t offset)
{
    size_t line = 1;
    for (size_t i = 0; i < offset && i < length; ++i)
        if (text[i] == '\n')
            ++line;
    return line;
}

// Accepts a plain string as the path alone, or an object with more keys. A known key with a value
// of the wrong type fails its condition and falls to the last branch, hence "unknown or mistyped".
// The loop goes on after a bad key so that one run reports them all.
bool ParseExternal(const rapidjson::Value& value, size_t index, SerializedExternalReference& out,
                   std::vector<EngineString>& errors)
{
    // Externals are counted from 1 in messages, since file ID 0 means the file itself; objects are
    // counted from 0 like the array.
    const EngineString where = "external " + std::to_string(index + 1);
    if (value.IsString())
    {
        out.path.assign(value.GetString(), value.GetStringLength());
        return !out.path.empty() || (errors.push_back(where + ": empty path"), false);
    }
    if (!value.IsObject())
    {
        errors.push_back(where + ": expected a path or an object with \"path\"");
        return false;
    }
    bool ok = true;
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        const char* key = it->name.GetString();
        const rapidjson::Value& v = it->value;
        if (std::strcmp(key, "path") == 0 && v.IsString())
            out.path.assign(v.GetString(), v.GetStringLength());
        else if (std::strcmp(key, "assetPath") == 0 && v.IsString())
            out.assetPath.assign(v.GetString(), v.GetStringLength());
        else if (std::strcmp(key, "type") == 0 && v.IsInt())
            out.type = v.GetInt();
        else if (std::strcmp(key, "guid") == 0 && v.IsString())
        {
            std::vector<UInt8> guid;
            if (ParseHexText(v.GetString(), v.GetStringLength(), guid) != nullptr || guid.size() != 16)
            {
                errors.push_back(where + ": \"guid\" must be 32 hex digits");
                ok = false;
                continue;
            }
            // The first byte of each group of four becomes the top byte of its word, so the words
            // read like the text: "00112233..." gives guid[0] = 0x00112233 on every platform.
            for (int w = 0; w < 4; ++w)
                out.guid[w] = (UInt32(guid[w * 4]) << 24) | (UInt32(guid[w * 4 + 1]) << 16) |
                              (UInt32(guid[w * 4 + 2]) << 8) | UInt32(guid[w * 4 + 3]);
        }
        else
        {
            errors.push_back(where + ": unknown or mistyped key \"" + EngineString(key) + "\"");
            ok = false;
        }
    }
    if (out.path.empty())
    {
        errors.push_back(where + ": missing \"path\"");
        ok = false;
    }
    return ok;
}

// Fills out from one element of "objects". The source keys are stored as pointers to their values
// without a type check, so whoever applies them has to check the type. Conflicts between keys are
// tested after the loop because members may come in any order.
bool ParseObject(const rapidjson::Value& value, size_t index, ContentObjectDescription& out,
                 std::vector<EngineString>& errors)
{
    const EngineString where = "objects[" + std::to_string(index) + "]";
    if (!value.IsObject())
    {
        errors.push_back(where + ": expected an object");
        return false;
    }
    bool ok = true;
    bool hasID = false;
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        const char* key = it->name.GetString();
        const rapidjson::Value& v = it->value;
        if (std::strcmp(key, "class") == 0)
        {
            if (v.IsString())
                out.className.assign(v.GetString(), v.GetStringLength());
            else if (v.IsInt())
                out.classID = v.GetInt();
            else
            {
                errors.push_back(where + ": \"class\" must be a class name or a class ID");
                ok = false;
            }
        }
        else if (std::strcmp(key, "id") == 0)
        {
            // IsInt holds only for integers that fit 32 bits, so 2147483648 and 3.0 are refused as
            // well as 0 and negative numbers. Identifier 0 has to stay free because the pair (0,
            // 0) is the null reference.
            if (!v.IsInt() || v.GetInt() < 1)
            {
                errors.push_back(where + ": \"id\" must be a positive 32-bit integer");
                ok = false;
            }
            else
            {
                out.localIdentifier = v.GetInt();
                hasID = true;
            }
        }
        else if (std::strcmp(key, "fields") == 0)
        {
            if (!v.IsObject())
            {
                errors.push_back(where + ": \"fields\" must be an object");
                ok = false;
            }
            else
                out.fields = &v;
        }
        else if (std::strcmp(key, "data") == 0)
        {
            // White space between bytes is allowed, and an empty string is valid: it gives an
            // object with raw data of zero bytes. That is why hasRawData is kept apart from the
            // vector's size.
            if (!v.IsString() || ParseHexText(v.GetString(), v.GetStringLength(), out.rawData) != nullptr)
            {
                errors.push_back(where + ": \"data\" must be hex bytes");
                ok = false;
            }
            else
                out.hasRawData = true;
        }
        else if (std::strcmp(key, "layout") == 0)
            continue; // written by dump, not read
        else if (IsContentImageSourceKey(key))
            out.imageSource = &value;
        else if (IsContentShaderSourceKey(key))
            out.shaderSource = &v;
        else if (IsContentPrimitiveKey(key))
            out.primitive = &v;
        else if (IsContentOcclusionKey(key))
            out.occlusion = &v;
        else if (IsContentFontFileKey(key))
            out.fontFile = &v;
        else if (IsContentTextFileKey(key))
            out.textFile = &v;
        else if (IsContentAudioFileKey(key))
            out.audioFile = &v;
        else if (std::strcmp(key, "destroyed") == 0)
        {
            if (!v.IsBool())
            {
                errors.push_back(where + ": \"destroyed\" must be true or false");
                ok = false;
            }
            else
                out.destroyed = v.GetBool();
        }
        else
        {
            errors.push_back(where + ": unknown key \"" + EngineString(key) + "\"");
            ok = false;
        }
    }
    // Reported only when nothing else failed, so an "id" that was present but invalid does not
    // also count as missing. The class check below follows the same rule, and takes an empty name
    // or a negative class ID as no class.
    if (!hasID && ok)
    {
        errors.push_back(where + ": missing \"id\"");
        ok = false;
    }
    if (out.className.empty() && out.classID < 0 && ok)
    {
        errors.push_back(where + ": missing \"class\"");
        ok = false;
    }
    if (out.hasRawData && out.imageSource != nullptr)
    {
        errors.push_back(where + ": give either \"png\" (or \"size\") or \"data\", not both");
        ok = false;
    }
    if (out.hasRawData && out.fields)
    {
        errors.push_back(where + ": give either \"fields\" or \"data\", not both");
        ok = false;
    }
    return ok;
}
} // namespace

// Names an object in messages, preferring the class name to the number: "object 5 (Font)", or
// "object 5 (class 128)" when only an ID was given. With neither, the identifier stands alone.
EngineString DescribeContentObject(const ContentObjectDescription& object)
{
    EngineString text = "object " + std::to_string(object.localIdentifier);
    if (!object.className.empty())
        text += " (" + object.className + ")";
    else if (object.classID >= 0)
        text += " (class " + std::to_string(object.classID) + ")";
    return text;
}

// Returns true only if this call added no message. On false, out may still hold the entries that
// parsed, so callers must go by the result and not by the lists. Text that is not JSON, or whose
// root is not an object, ends the call at once because nothing further can be checked.
bool ParseContentDescription(const char* text, size_t length, ContentDescription& out,
                             std::vector<EngineString>& errors)
{
    // The caller's vector may already hold messages from earlier steps; comparing sizes keeps
    // those from failing this call.
    const size_t errorsBefore = errors.size();
    out.externals.clear();
    out.objects.clear();
    out.document.Parse<kContentJsonParseFlags>(text, length);
    if (out.document.HasParseError())
    {
        const size_t offset = out.document.GetErrorOffset();
        errors.push_back("JSON error at line " + std::to_string(LineOfOffset(text, length, offset)) + ": " +
                         rapidjson::GetParseError_En(out.document.GetParseError()));
        return false;
    }
    const rapidjson::Value& root = out.document;
    if (!root.IsObject())
    {
        errors.push_back("The description must be a JSON object");
        return false;
    }
    // Must run before the loop, so that the checks and the stored pointers see the final values: a
    // "fields" file that contains an array is then refused like an array written in place. root
    // refers to the same document and sees the replacements. Failures here do not stop the loop;
    // they count through errors.
    ExpandContentJsonFiles(out.document, errors);
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it)
    {
        const char* key = it->name.GetString();
        const rapidjson::Value& v = it->value;
        if (std::strcmp(key, "externals") == 0)
        {
            if (!v.IsArray())
            {
                errors.push_back("\"externals\" must be an array");
                continue;
            }
            for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
            {
                SerializedExternalReference external;
                if (ParseExternal(v[i], i, external, errors))
                    out.externals.push_back(external);
            }
        }
        else if (std::strcmp(key, "objects") == 0)
        {
            if (!v.IsArray())
            {
                errors.push_back("\"objects\" must be an array");
                continue;
            }
            std::set<SInt32> seen;
            for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
            {
                ContentObjectDescription object;
                if (!ParseObject(v[i], i, object, errors))
                    continue;
                // The first object with an identifier is kept and later ones are reported and
                // dropped, as references find their target by this number.
                if (!seen.insert(object.localIdentifier).second)
                {
                    errors.push_back("objects[" + std::to_string(i) + "]: duplicate identifier " +
                                     std::to_string(object.localIdentifier));
                    continue;
                }
                // Moving the entry keeps its pointers valid, because they point into the document
                // and not into the entry.
                out.objects.push_back(std::move(object));
            }
        }
        else if (std::strcmp(key, "file") == 0)
            continue; // the header as dump shows it, not read
        else
            errors.push_back("Unknown key \"" + EngineString(key) + "\" at the top level");
    }
    return errors.size() == errorsBefore;
}

// Returns null on success and otherwise a constant message, so a non-null result means failure.
// Both digit cases depend on HexDigitToInt. out is replaced, and is empty after a failure.
const char* ParseHexText(const char* text, size_t length, std::vector<UInt8>& out)
{
    out.clear();
    int high = -1;
    for (size_t i = 0; i < length; ++i)
    {
        char c = text[i];
        // White space is skipped only while no first digit is waiting: "0A ff" gives 10 and 255,
        // but "0 A" fails at the space.
        if (high < 0 && (c == ' ' || c == '\n' || c == '\t' || c == '\r'))
            continue;
        int digit = HexDigitToInt(c);
        if (digit < 0)
        {
            out.clear();
            return "expected hex text";
        }
        if (high < 0)
            high = digit;
        else
        {
            out.push_back(UInt8(high * 16 + digit));
            high = -1;
        }
    }
    // A first digit is still waiting for its partner, as after "ABC", where AB made a byte and C
    // was left.
    if (high >= 0)
    {
        out.clear();
        return "hex text has an odd number of digits";
    }
    return nullptr;
}
