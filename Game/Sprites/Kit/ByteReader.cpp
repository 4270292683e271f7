/*
 * Turns the bytes of a text into lines and key/value pairs. ReadLine finds the next line from
 * offset, decodes it and moves offset past it; ReadDictionary repeats that until the data ends,
 * then splits, trims and unescapes each line. The helpers work on views into the decoded line, so
 * that string must stay alive until the dictionary's own strings are made.
 */
#include "Game/Sprites/Kit/ByteReader.h"

#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Encoding.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Prelude.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace Game {

using namespace VelmoEngine::prelude;

namespace {
// String.Trim on a view: the class library's white space (a byte-order mark is none), nothing allocated.
std::u16string_view ByteReaderTrim(std::u16string_view text)
{
    // Emptiness is tested first because front and back are undefined on an empty view; text of
    // white space alone ends up empty.
    while (!text.empty() && managed::String::IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && managed::String::IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Split at the separator into at most two parts with empty parts dropped: the key is the first non-empty run, the
// value what follows the separators after it (it may hold more separators). False without both parts.
bool ByteReaderSplitPair(std::u16string_view line, std::u16string_view& key, std::u16string_view& value)
{
    const char16_t separator = SpriteStrings::kKeyValueSeparator;
    // "==a==b=c" gives begin 2, end 3 and rest 5, so the key is "a" and the value "b=c"; "a="
    // fails at rest. Parts are not trimmed yet, so a part of spaces alone counts as present and
    // can become an empty key or value later.
    size_t begin = line.find_first_not_of(separator);
    if (begin == std::u16string_view::npos)
        return false;
    const size_t end = line.find(separator, begin);
    if (end == std::u16string_view::npos)
        return false;
    const size_t rest = line.find_first_not_of(separator, end);
    if (rest == std::u16string_view::npos)
        return false;
    key = line.substr(begin, end - begin);
    value = line.substr(rest);
    return true;
}

std::u16string ByteReaderUnescapeLineBreaks(std::u16string_view value)
{
    const std::u16string_view escape = SpriteStrings::kLineBreakEscape;
    std::u16string out;
    // Enough for the whole result, since each escape shrinks to one character.
    out.reserve(value.size());
    size_t at = 0;
    for (size_t found = value.find(escape); found != std::u16string_view::npos; found = value.find(escape, at))
    {
        out.append(value.substr(at, found - at));
        out.push_back(SpriteStrings::kLineBreak);
        at = found + escape.size();
    }
    out.append(value.substr(at));
    return out;
}
} // namespace

ByteReader::ByteReader(Bytes bytes) : data(std::move(bytes)) {}

ByteReader::ByteReader(const managed::Ref<VelmoEngine::TextAsset>& asset)
{
    ConstructFromAsset(asset);
}

void ByteReader::Construct(Bytes bytes)
{
    // Data and offset change together: an offset left from an earlier array would start in the
    // middle of the new one.
    data = std::move(bytes);
    offset = 0;
}

void ByteReader::ConstructFromAsset(managed::Ref<VelmoEngine::TextAsset> asset)
{
    // Raised before either field is touched, so a reader that already had data keeps it and its
    // position.
    if (!asset)
        managed::RaiseNullReference();
    data = asset->get_bytes();
    offset = 0;
}

bool ByteReader::get_canRead() const
{
    // True does not promise another line: the bytes left may all be control bytes, for which
    // ReadLine returns null.
    return data && offset < data->GetLength();
}

managed::Ref<managed::String> ByteReader::DecodeLine(Bytes bytes, int32_t start, int32_t count)
{
    return managed::Encoding::get_UTF8()->GetString(std::move(bytes), start, count);
}

managed::Ref<managed::String> ByteReader::ReadLine()
{
    if (!data)
        return nullptr;
    const int32_t max = data->GetLength();
    const uint8_t* bytes = data->begin();
    int32_t at = std::max(offset, 0);
    while (at < max && bytes[at] < 32)
        ++at;
    if (at >= max)
    {
        // Consumes the skipped tail, so get_canRead turns false.
        offset = max;
        return nullptr;
    }
    int32_t end = at;
    bool broken = false;
    while (end < max)
    {
        // The index moves on before the test, so after a break end is already the next offset. For
        // "ab", CR, LF, "cd" the first call ends at 3 with length 2; the second skips the LF,
        // starts at 4 and reaches 6 without a break, so nothing is taken off its length.
        const uint8_t c = bytes[end++];
        if (c == 10 || c == 13)
        {
            broken = true;
            break;
        }
    }
    // The line stops before its break, or at the end of the data.
    const int32_t length = (broken ? end - 1 : max) - at;
    managed::Ref<managed::String> line = DecodeLine(data, at, length);
    // Set only after decoding, so an exception there leaves the reader at the same line.
    offset = end;
    return line;
}

managed::Ref<ByteReader::StringDictionary> ByteReader::ReadDictionary()
{
    managed::Ref<StringDictionary> dictionary = managed::New<StringDictionary>();
    while (get_canRead())
    {
        managed::Ref<managed::String> line = ReadLine();
        if (!line)
            break;
        const std::u16string_view text = line->GetChars();
        // Tested on the untrimmed line: with a space before the prefix it is no comment and is
        // split like any other.
        if (text.starts_with(SpriteStrings::kCommentPrefix))
            continue;
        std::u16string_view key;
        std::u16string_view value;
        if (!ByteReaderSplitPair(text, key, value))
            continue;
        // Trimming comes before unescaping, so line breaks written as escapes at either end of the
        // value survive.
        dictionary->Set(Str(ByteReaderTrim(key)), Str(ByteReaderUnescapeLineBreaks(ByteReaderTrim(value))));
    }
    return dictionary;
}

void DeclareByteReader(managed::Image& image)
{
    using B = ByteReader;
    managed::ClassBuilder<B>(image, kSpritesNamespace, "ByteReader").Members();
}

} // namespace Game
