/*
 * Turns atlas JSON into an AtlasDocument. The text overloads of Read parse it into a tree and pass
 * that on to the tree overload, which checks the atlas-wide values first and then sends each frame
 * through ReadFrameEntry. The small conversions at the top accept numbers and flags written either
 * as JSON values or as texts. Results are built in locals and moved to the caller's object at the
 * end, so a failed read leaves that object unchanged. Every failure passes through AtlasJsonFail,
 * which adds the common prefix to the reason.
 */
#include "Game/Sprites/Atlas/AtlasDocument.h"

#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Value.h"
#include "Platform/Plugins/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;

namespace {
namespace AtlasKeys = SpriteStrings;

// The class library's white space, which its number and boolean parsing skip around the text.
bool AtlasJsonIsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Only narrows the view: nothing is copied, and the result points into the caller's text. Text
// that is all white space gives an empty view.
std::u16string_view AtlasJsonTrim(std::u16string_view text)
{
    while (!text.empty() && AtlasJsonIsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && AtlasJsonIsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Folds only the letters A to Z, which is enough for the words true and false; any other character
// must match exactly.
bool AtlasJsonEqualsIgnoringCase(std::u16string_view text, std::u16string_view word)
{
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char16_t a = text[i];
        char16_t b = word[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

std::optional<int32_t> AtlasJsonParseInt32(std::u16string_view text)
{
    // White space is dropped before the sign is looked for, so " -5" is read but "- 5" is refused
    // at the inner space.
    text = AtlasJsonTrim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+'))
    {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    // Catches empty text as well as a lone sign.
    if (text.empty())
        return std::nullopt;
    // Accumulated negatively, so the most negative value fits.
    int64_t value = 0;
    for (char16_t c : text)
    {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 - (c - u'0');
        // Testing after each digit keeps the 64-bit accumulator from overflowing however long the
        // text is: the value is at least -2147483648 before the next digit is added.
        if (value < std::numeric_limits<int32_t>::min())
            return std::nullopt;
    }
    if (!negative)
    {
        // The positive range is one shorter. "2147483648" reaches -2147483648 in the loop and
        // passes there, but is refused here, while "-2147483648" is kept.
        if (value < -static_cast<int64_t>(std::numeric_limits<int32_t>::max()))
            return std::nullopt;
        value = -value;
    }
    return static_cast<int32_t>(value);
}

// An invariant number: one sign, digits with an optional point and exponent, or the words of infinity and NaN.
std::optional<double> AtlasJsonParseDouble(std::u16string_view text)
{
    text = AtlasJsonTrim(text);
    std::string ascii;
    ascii.reserve(text.size());
    // The number parser below works on char, so the text is narrowed here. Trimming has already
    // removed any white space outside ASCII, so such a character found now is part of the text and
    // makes it no number.
    for (char16_t c : text)
    {
        if (c >= 0x80)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    std::string_view rest = ascii;
    bool negative = false;
    // The sign is taken off by hand because std::from_chars does not accept a leading plus.
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+'))
    {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // Without this test std::from_chars would take a second minus itself, and "+-5" would pass as
    // -5.
    if (rest.empty() || rest.front() == '-' || rest.front() == '+')
        return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // The whole text must be used up: "1.5x" stops at the x and is refused, as is text with no
    // number at its start.
    if (end != rest.data() + rest.size())
        return std::nullopt;
    // std::from_chars leaves the value unchanged when it is out of range, so the result is chosen
    // here: "1e999" becomes infinity and "1e-999" becomes 0.
    if (ec == std::errc::result_out_of_range)
    {
        // Too large is infinite, too small (a negative exponent) zero.
        const size_t exponent = rest.find_first_of("eE");
        const bool large = exponent == std::string_view::npos || rest.find('-', exponent) == std::string_view::npos;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    else if (ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

// A double to a float without leaving the float's range undefined: beyond it the value is infinite.
float AtlasJsonToSingle(double value)
{
    // Infinities and NaN skip this branch and go through the cast, which keeps them. A finite 1e39
    // is beyond a float and becomes infinity.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::optional<int32_t> AtlasJsonIntegralInt32(double value)
{
    // Only whole numbers within 32 bits pass: 3.0 gives 3, while 3.5 and 3e9 give nothing. The
    // range test must come before the cast, which is undefined for values that do not fit.
    if (!std::isfinite(value) || std::trunc(value) != value || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

bool AtlasJsonKeyIs(const Ref<managed::Object>& key, std::u16string_view name)
{
    // A key that is not a text matches no name. The comparison is exact, letter case included.
    const managed::String* text = managed::AsPointer<managed::String>(key.Get());
    return text && text->GetChars() == name;
}

bool AtlasJsonFail(std::string& error, std::string reason)
{
    // Returns false in every case, so callers can fail in one return statement. The prefix is
    // added here once; helpers that fill a plain reason must leave it out.
    error = "atlas document: " + std::move(reason);
    return false;
}

// A size or scale every frame divides by.
bool AtlasJsonUsableDivisor(float value)
{
    // NaN is unequal to 0, so it takes the finite test to refuse it. Negative values pass.
    return value != 0.0f && std::isfinite(value);
}
} // namespace

Ref<TPMeta> AtlasDocument::MakeMeta(float textureWidth, float textureHeight) const
{
    Ref<TPMeta> meta = managed::New<TPMeta>();
    // A default-constructed document still has a null format; only Read fills it. The meta gets an
    // empty text in that case.
    meta->format = format ? format : ""_s;
    meta->size = TPFloatSize{width, height};
    meta->textureSize = TPFloatSize{textureWidth, textureHeight};
    meta->scale = scale;
    return meta;
}

namespace AtlasJson {

Ref<managed::String> TextForm(const Ref<managed::Object>& value)
{
    if (!value)
        return ""_s;
    // The same text object is returned, not a copy.
    if (Ref<managed::String> text = managed::As<managed::String>(value))
        return text;
    if (std::optional<double> number = managed::Unbox<double>(value))
    {
        // 3.0 gives "3". A double with a fraction, or one outside 32 bits, falls through to the
        // general form at the end, as an Int64 does.
        if (std::optional<int32_t> integral = AtlasJsonIntegralInt32(*number))
            return Str(std::to_string(*integral));
    }
    if (std::optional<bool> flag = managed::Unbox<bool>(value))
        return Str(*flag ? AtlasKeys::kAtlasTrueText : AtlasKeys::kAtlasFalseText);
    // Made per call: a static managed text would outlive the runtime.
    const Ref<managed::String> general = "{0}"_s;
    const managed::Value argument = managed::Value::FromObject(value);
    return managed::Format(general.Get(), std::span<const managed::Value>(&argument, 1));
}

bool ToInt32(const Ref<managed::Object>& value, int32_t& out)
{
    std::optional<int32_t> result;
    // The kinds are tried in turn and the first match decides. A double 2.0 gives 2, but the text
    // "2.0" is refused because the point is no digit.
    if (std::optional<int64_t> integer = managed::Unbox<int64_t>(value))
    {
        // An integer outside 32 bits leaves the result empty, so the conversion fails instead of
        // wrapping.
        if (*integer >= std::numeric_limits<int32_t>::min() && *integer <= std::numeric_limits<int32_t>::max())
            result = static_cast<int32_t>(*integer);
    }
    else if (std::optional<double> number = managed::Unbox<double>(value))
        result = AtlasJsonIntegralInt32(*number);
    else if (const managed::String* text = managed::AsPointer<managed::String>(value.Get()))
        result = AtlasJsonParseInt32(text->GetChars());
    // A Boolean's or container's text form holds no integer; null is no number.
    if (!result)
        return false;
    // The output is written only on success, so a failed conversion leaves the caller's value as
    // it was.
    out = *result;
    return true;
}

bool ToFlag(const Ref<managed::Object>& value, bool& out)
{
    if (std::optional<bool> flag = managed::Unbox<bool>(value))
    {
        out = *flag;
        return true;
    }
    const managed::String* text = managed::AsPointer<managed::String>(value.Get());
    if (!text)
        return false;
    // Texts such as " TRUE " count as flags; "1" and "yes" do not.
    const std::u16string_view word = AtlasJsonTrim(text->GetChars());
    if (AtlasJsonEqualsIgnoringCase(word, AtlasKeys::kAtlasTrueText))
        out = true;
    else if (AtlasJsonEqualsIgnoringCase(word, AtlasKeys::kAtlasFalseText))
        out = false;
    else
        return false;
    return true;
}

bool ToFloat(const Ref<managed::Object>& value, float& out)
{
    // Null succeeds as 0, so an absent value is not reported as being no number. Read refuses that
    // 0 afterwards with its divisor test.
    if (!value)
    {
        out = 0.0f;
        return true;
    }
    if (std::optional<int64_t> integer = managed::Unbox<int64_t>(value))
    {
        out = static_cast<float>(*integer);
        return true;
    }
    if (std::optional<double> number = managed::Unbox<double>(value))
    {
        out = AtlasJsonToSingle(*number);
        return true;
    }
    if (const managed::String* text = managed::AsPointer<managed::String>(value.Get()))
    {
        if (std::optional<double> number = AtlasJsonParseDouble(text->GetChars()))
        {
            out = AtlasJsonToSingle(*number);
            return true;
        }
    }
    // Reached by booleans, containers and texts that hold no number; the output is untouched.
    return false;
}

namespace {
// The x, y, w, h members of a rectangle or size object; a size passes null for x and y and ignores those keys.
// On failure reason holds why, without the document's prefix.
bool AtlasJsonReadComponents(const Ref<managed::Object>& value, int32_t* x, int32_t* y, int32_t& w, int32_t& h,
                             std::string& reason)
{
    const managed::Hashtable* table = managed::AsPointer<managed::Hashtable>(value.Get());
    if (!table)
    {
        reason = "not an object";
        return false;
    }
    // Components are written straight to the caller's integers as their keys turn up. A missing
    // key leaves its component alone, so callers pass in zeroed records.
    for (const auto& entry : *table)
    {
        int32_t* component = nullptr;
        const char* name = nullptr;
        // With a null pointer for x or y the key matches no branch, so a size object may carry
        // even a malformed x without failing.
        if (x && AtlasJsonKeyIs(entry.key, AtlasKeys::kAtlasXKey))
            component = x, name = "x";
        else if (y && AtlasJsonKeyIs(entry.key, AtlasKeys::kAtlasYKey))
            component = y, name = "y";
        else if (AtlasJsonKeyIs(entry.key, AtlasKeys::kAtlasWKey))
            component = &w, name = "w";
        else if (AtlasJsonKeyIs(entry.key, AtlasKeys::kAtlasHKey))
            component = &h, name = "h";
        // The first bad component ends the walk, and others may already have been written by then.
        // This is why the callers read into a local record.
        if (component && !ToInt32(entry.value, *component))
        {
            reason = std::string(name) + " is no 32-bit integer";
            return false;
        }
    }
    return true;
}
} // namespace

bool ReadIntRect(const Ref<managed::Object>& value, TPIntRect& out, std::string& error)
{
    // Read into a local first, so the caller's rectangle changes only when every component was
    // good.
    TPIntRect rect;
    std::string reason;
    if (!AtlasJsonReadComponents(value, &rect.x, &rect.y, rect.w, rect.h, reason))
        return AtlasJsonFail(error, reason);
    out = rect;
    return true;
}

bool ReadIntSize(const Ref<managed::Object>& value, TPIntSize& out, std::string& error)
{
    TPIntSize size;
    std::string reason;
    // The null pointers mark this as a size: only w and h are looked for.
    if (!AtlasJsonReadComponents(value, nullptr, nullptr, size.w, size.h, reason))
        return AtlasJsonFail(error, reason);
    out = size;
    return true;
}

bool ReadFrameEntry(const Ref<managed::String>& key, const Ref<managed::Object>& value, AtlasFrameEntry& out,
                    std::string& error)
{
    // Names the frame in each reason. A bad width in frame "a" reads: atlas document: frame "a":
    // frame: w is no 32-bit integer.
    const std::string where = "frame \"" + Utf8(key) + "\"";
    const managed::Hashtable* table = managed::AsPointer<managed::Hashtable>(value.Get());
    if (!table)
        return AtlasJsonFail(error, where + " is not an object");
    AtlasFrameEntry entry;
    entry.name = key;
    bool hasFrame = false;
    bool hasSourceSize = false;
    std::string reason;
    // Members may come in any order, so the walk only notes which required ones it met; their
    // absence is judged after the loop.
    for (const auto& member : *table)
    {
        if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasFrameKey))
        {
            if (!AtlasJsonReadComponents(member.value, &entry.frame.x, &entry.frame.y, entry.frame.w, entry.frame.h, reason))
                return AtlasJsonFail(error, where + ": frame: " + reason);
            hasFrame = true;
        }
        else if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasSourceSizeKey))
        {
            if (!AtlasJsonReadComponents(member.value, nullptr, nullptr, entry.sourceSize.w, entry.sourceSize.h, reason))
                return AtlasJsonFail(error, where + ": sourceSize: " + reason);
            hasSourceSize = true;
        }
        else if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasSpriteSourceSizeKey))
        {
            if (!AtlasJsonReadComponents(member.value, &entry.spriteSourceSize.x, &entry.spriteSourceSize.y, entry.spriteSourceSize.w, entry.spriteSourceSize.h, reason))
                return AtlasJsonFail(error, where + ": spriteSourceSize: " + reason);
            // This rectangle is optional. The flag lets users of the entry tell an absent one from
            // one that is all zeros.
            entry.hasSpriteSourceSize = true;
        }
        else if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasTrimmedKey))
        {
            // An absent flag keeps its default of false, but one present as null or as a number
            // fails the frame.
            if (!ToFlag(member.value, entry.trimmed))
                return AtlasJsonFail(error, where + ": trimmed is no boolean");
        }
        else if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasRotatedKey))
        {
            if (!ToFlag(member.value, entry.rotated))
                return AtlasJsonFail(error, where + ": rotated is no boolean");
        }
    }
    if (!hasFrame)
        return AtlasJsonFail(error, where + " has no frame");
    if (!hasSourceSize)
        return AtlasJsonFail(error, where + " has no sourceSize");
    // The caller's entry is replaced only here, after all checks have passed.
    out = std::move(entry);
    return true;
}

bool Read(const Ref<managed::Object>& tree, AtlasDocument& out, std::string& error)
{
    const managed::Hashtable* root = managed::AsPointer<managed::Hashtable>(tree.Get());
    if (!root)
        return AtlasJsonFail(error, "not an object");
    const managed::Hashtable* frames = nullptr;
    const managed::Hashtable* meta = nullptr;
    // This pass only finds the two tables. Their contents are read later, so it does not matter
    // whether meta stands before or after frames.
    for (const auto& member : *root)
    {
        if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasFramesKey))
        {
            if (!(frames = managed::AsPointer<managed::Hashtable>(member.value.Get())))
                return AtlasJsonFail(error, "frames is not an object");
        }
        else if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasMetaKey))
        {
            if (!(meta = managed::AsPointer<managed::Hashtable>(member.value.Get())))
                return AtlasJsonFail(error, "meta is not an object");
        }
    }
    if (!frames)
        return AtlasJsonFail(error, "no frames");
    if (!meta)
        return AtlasJsonFail(error, "no meta");

    // The values are collected first and converted afterwards, so the order of the checks below
    // does not depend on the order of keys in the document.
    Ref<managed::Object> size;
    Ref<managed::Object> scale;
    Ref<managed::Object> format;
    bool hasSize = false;
    for (const auto& member : *meta)
    {
        if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasSizeKey))
            size = member.value, hasSize = true;
        else if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasScaleKey))
            scale = member.value;
        else if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasFormatKey))
            format = member.value;
    }
    const managed::Hashtable* sizeTable = managed::AsPointer<managed::Hashtable>(size.Get());
    // The flag separates a missing size from one that is present but null or of another kind,
    // which gets the next message.
    if (!hasSize)
        return AtlasJsonFail(error, "meta has no size");
    if (!sizeTable)
        return AtlasJsonFail(error, "meta.size is not an object");

    AtlasDocument document;
    // A missing w or h stays null here. ToFloat turns it into 0, and the divisor test then reports
    // it as missing, 0 or not finite.
    Ref<managed::Object> w;
    Ref<managed::Object> h;
    for (const auto& member : *sizeTable)
    {
        if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasWKey))
            w = member.value;
        else if (AtlasJsonKeyIs(member.key, AtlasKeys::kAtlasHKey))
            h = member.value;
    }
    // Height first, then width, then scale: the order the reasons come in.
    if (!ToFloat(h, document.height))
        return AtlasJsonFail(error, "meta.size.h is no number");
    if (!AtlasJsonUsableDivisor(document.height))
        return AtlasJsonFail(error, "meta.size.h is missing, 0 or not finite");
    if (!ToFloat(w, document.width))
        return AtlasJsonFail(error, "meta.size.w is no number");
    if (!AtlasJsonUsableDivisor(document.width))
        return AtlasJsonFail(error, "meta.size.w is missing, 0 or not finite");
    // Scale follows the same path: the text "0.5" is accepted as 0.5, while an absent scale
    // becomes 0 and is refused.
    if (!ToFloat(scale, document.scale))
        return AtlasJsonFail(error, "meta.scale is no number");
    if (!AtlasJsonUsableDivisor(document.scale))
        return AtlasJsonFail(error, "meta.scale is missing, 0 or not finite");
    // Cannot fail: an absent or null format becomes an empty text, and other kinds take their text
    // form.
    document.format = TextForm(format);

    document.frames.reserve(static_cast<size_t>(frames->GetCount()));
    // Entries are appended in the order the table yields its members, and an entry's position
    // becomes the frame's index. Sorting or skipping entries here would shift those indices.
    for (const auto& member : *frames)
    {
        Ref<managed::String> key = managed::As<managed::String>(member.key);
        if (!key)
            return AtlasJsonFail(error, "a frame key is no text");
        AtlasFrameEntry entry;
        // The error is already complete with prefix and frame name, so it is passed on as it is.
        // One bad frame fails the whole document.
        if (!ReadFrameEntry(key, member.value, entry, error))
            return false;
        document.frames.push_back(std::move(entry));
    }
    // The only write to the caller's document, made after the last check that can fail.
    out = std::move(document);
    return true;
}

bool Read(std::string_view utf8, AtlasDocument& out, std::string& error)
{
    std::string reason;
    Ref<managed::Object> tree = plugins::JsonReader::Parse(utf8, &reason);
    // The parser's own reason is placed in brackets inside the message.
    if (!tree)
        return AtlasJsonFail(error, "unreadable JSON (" + reason + ")");
    return Read(tree, out, error);
}

bool Read(const Ref<managed::String>& text, AtlasDocument& out, std::string& error)
{
    if (!text)
        return AtlasJsonFail(error, "no text");
    // The local string must stay alive through the call below, because the view passed on only
    // points into it.
    const std::string utf8 = text->ToUtf8();
    // The explicit view selects the UTF-8 overload, so all text ends up on the same parsing path.
    return Read(std::string_view(utf8), out, error);
}

} // namespace AtlasJson

// Registers with the image the four record types that carry member lists. AtlasFrameEntry and
// AtlasDocument have no such lists and stay purely native.
void DeclareAtlasDocument(managed::Image& image)
{
    using R = TPIntRect;
    managed::ClassBuilder<R>(image, kSpritesNamespace, "TPIntRect").Members();
    using S = TPIntSize;
    managed::ClassBuilder<S>(image, kSpritesNamespace, "TPIntSize").Members();
    using F = TPFloatSize;
    managed::ClassBuilder<F>(image, kSpritesNamespace, "TPFloatSize").Members();
    using M = TPMeta;
    managed::ClassBuilder<M>(image, kSpritesNamespace, "TPMeta").Members();
}

} // namespace Game
