/*
 * Turns text with tags such as <b> or <color=red> into a list of format changes, each with its
 * start, length and flags. ParseRichTextMarkup scans from left to right, and the helpers share its
 * position: each moves it forward only over what it recognised and leaves it on the unit where it
 * stopped, often the closing '>'. Once the text is read, ValidateTagNesting checks that the tags
 * pair up. A single wrong pair empties the whole list, so the result is either complete or has no
 * formatting at all.
 */
#include "Runtime/IMGUI/RichTextMarkup.h"
#include <cmath>
#include <cstdlib>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

// Indexed by the tag constants, like kTagFlags, so both tables must keep the order of the enum.
// Names must be lower case, because only the text is folded before the comparison.
static const char* const kTagNames[kRichTextTagCount] = {
    "b", "i", "color", "size", "material", "quad", "x", "y", "width", "height",
};

// The flag an opening tag sets; the attribute names alone set none.
static const UInt32 kTagFlags[kRichTextTagCount] = {
    kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial, kFormatQuad, 0, 0, 0, 0,
};

struct NamedColor
{
    const char* name;
    UInt8 r, g, b;
};

static const NamedColor kNamedColors[] = {
    {"red", 255, 0, 0},        {"cyan", 0, 255, 255},      {"blue", 0, 0, 255},       {"darkblue", 0, 0, 160},
    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128}, {"yellow", 255, 255, 0},   {"lime", 0, 255, 0},
    {"fuchsia", 255, 0, 255},  {"white", 255, 255, 255},   {"silver", 192, 192, 192}, {"grey", 128, 128, 128},
    {"black", 0, 0, 0},        {"orange", 255, 165, 0},    {"brown", 165, 42, 42},    {"maroon", 128, 0, 0},
    {"green", 0, 128, 0},      {"olive", 128, 128, 0},     {"navy", 0, 0, 128},       {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},     {"magenta", 255, 0, 255},
};

static const ColorRGBA32 kWhite(255, 255, 255, 255);

static inline UInt16 FoldUnit(UInt16 unit)
{
    return (unit >= 'A' && unit <= 'Z') ? UInt16(unit + ('a' - 'A')) : unit;
}

// Whether name stands at position (ASCII capitals of the text folded). A name
// running past the end does not.
static bool MatchesName(const UTF16String& text, int position, const char* name, int& nameLength)
{
    int i = 0;
    for (; name[i] != '\0'; ++i)
    {
        if (position + i >= text.length || FoldUnit(text.text[position + i]) != UInt16(name[i]))
            return false;
    }
    nameLength = i;
    return true;
}

// On success position moves to the unit after the name; on failure it stays put. For "</b>" at 0
// the name starts at 2, position becomes 3, the '>', and closing is true.
int ParseTagName(const UTF16String& text, int& position, bool& closing)
{
    closing = false;
    if (position < 0 || position + 1 >= text.length || text.text[position] != '<')
        return kRichTextTagNone;
    int nameStart = position + 1;
    const bool isClosing = text.text[nameStart] == '/';
    if (isClosing)
        ++nameStart;
    for (int tag = 0; tag < kRichTextTagCount; ++tag)
    {
        int nameLength = 0;
        if (!MatchesName(text, nameStart, kTagNames[tag], nameLength))
            continue;
        const int after = nameStart + nameLength;
        if (after >= text.length)
            continue;
        const UInt16 next = text.text[after];
        // The unit after the name settles the match, so "<bold>" is not taken for "b". A value may
        // follow an opening tag only, and a blank only "quad": "</color=red>" and "<b >" remain
        // plain text.
        const bool accepted = next == '>' || (next == '=' && !isClosing) || (next == ' ' && tag == kRichTextTagQuad);
        if (!accepted)
            continue;
        closing = isClosing;
        position = after;
        return tag;
    }
    return kRichTextTagNone;
}

// A name counts only with '=' directly after it. Position is then left on that '=', where
// ReadTagValue expects it; otherwise it does not move.
int ParseAttributeName(const UTF16String& text, int& position)
{
    for (int tag = 0; tag < kRichTextTagCount; ++tag)
    {
        int nameLength = 0;
        if (!MatchesName(text, position, kTagNames[tag], nameLength))
            continue;
        const int after = position + nameLength;
        if (after < text.length && text.text[after] == '=')
        {
            position = after;
            return tag;
        }
    }
    return kRichTextTagNone;
}

// Returns an empty string and leaves position alone unless it stands on '='. The '>' or blank that
// ends a value is not consumed, so the caller still finds it there.
std::string ReadTagValue(const UTF16String& text, int& position, bool stopAtBlank)
{
    std::string value;
    if (position < 0 || position >= text.length || text.text[position] != '=')
        return value;
    ++position;
    for (; position < text.length; ++position)
    {
        const UInt16 unit = text.text[position];
        if (unit == '>' || (stopAtBlank && unit == ' '))
            break;
        value.push_back(static_cast<char>(unit & 0xFF));
    }
    // Strips one matching pair of quotes around at least one character: "red" in quotes gives red,
    // while two quotes with nothing between them stay as they are.
    if (value.size() >= 3 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

ColorRGBA32 ParseColorValue(const std::string& value)
{
    if (!value.empty() && value[0] == '#')
    {
        std::string digits = value;
        // Short forms double each digit: #f80 becomes #ff8800, which is 255, 136, 0 with alpha
        // 255. A fourth digit gives the alpha.
        if (value.size() == 4 || value.size() == 5)
        {
            digits = "#";
            for (size_t i = 1; i < value.size(); ++i)
                digits.append(2, value[i]);
        }
        if (digits.size() != 7 && digits.size() != 9)
            return kWhite;
        // Six digits fill only the first three bytes, so alpha keeps its 255; eight digits replace
        // it.
        UInt8 bytes[4] = {255, 255, 255, 255};
        for (size_t pair = 0; pair * 2 + 1 < digits.size(); ++pair)
        {
            const int high = HexDigitToInt(digits[1 + pair * 2]);
            const int low = HexDigitToInt(digits[2 + pair * 2]);
            // A character that is no hex digit makes the whole value unknown.
            if (high < 0 || low < 0)
                return kWhite;
            bytes[pair] = static_cast<UInt8>(high * 16 + low);
        }
        return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    for (const NamedColor& named : kNamedColors)
    {
        if (StrICmp(value.c_str(), named.name) == 0)
            return ColorRGBA32(named.r, named.g, named.b, 255);
    }
    return kWhite;
}

// "%f": leading blanks, sign, exponent, infinities and NaN as the C library
// reads them; the field keeps its value when nothing converts.
static void ReadFloatValue(const std::string& value, float& field)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    const float f = std::strtof(begin, &end);
    if (end != begin)
        field = f;
}

// Reads from the end of the tag name to '>' or the end of the text. In "<quad size=20 x=0.5>" the
// blank is skipped, size reads 20 and stops at the next blank, then x reads 0.5 and stops on '>'.
// Unknown units are stepped over one at a time.
void ParseQuadAttributes(const UTF16String& text, int& position, TextFormatChange& change)
{
    while (position < text.length && text.text[position] != '>')
    {
        switch (ParseAttributeName(text, position))
        {
        case kRichTextTagNone:
            ++position;
            break;
        case kRichTextTagColor:
            change.flags |= kFormatColor;
            change.color = ParseColorValue(ReadTagValue(text, position, true));
            break;
        case kRichTextTagSize:
            change.flags |= kFormatSize;
            // The scale of ParseRichTextMarkup does not reach this function, so a quad's size is
            // the number as written.
            change.size = StringToInt(ReadTagValue(text, position, true).c_str());
            break;
        case kRichTextTagMaterial:
            change.flags |= kFormatMaterial;
            change.material = StringToInt(ReadTagValue(text, position, true).c_str());
            break;
        case kRichTextTagX:
            ReadFloatValue(ReadTagValue(text, position, true), change.quadX);
            break;
        case kRichTextTagY:
            ReadFloatValue(ReadTagValue(text, position, true), change.quadY);
            break;
        case kRichTextTagWidth:
            ReadFloatValue(ReadTagValue(text, position, true), change.quadWidth);
            break;
        case kRichTextTagHeight:
            ReadFloatValue(ReadTagValue(text, position, true), change.quadHeight);
            break;
        // This cannot loop forever: ParseAttributeName has already moved position to the '=',
        // which the next round steps over.
        default: // b, i, quad: no quad attributes; the scan goes on from the '='
            break;
        }
    }
}

// Keeps a stack of the flags of open tags, and each closing tag must match the top one. For
// <b><i></b></i> the </b> meets the italic flag on top, so the list is cleared and the result is
// false.
bool ValidateTagNesting(std::vector<TextFormatChange>& changes)
{
    std::vector<UInt32> open;
    open.reserve(changes.size());
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        // The empty test has to come first, as back() on an empty vector is undefined. The closing
        // bit is masked off so that the rest compares equal to the opening flags.
        if (open.empty() || open.back() != (change.flags & ~UInt32(kFormatClosing)))
        {
            changes.clear();
            return false;
        }
        open.pop_back();
    }
    // A tag left open at the end of the text also voids the list.
    if (!open.empty())
    {
        changes.clear();
        return false;
    }
    return true;
}

void ParseRichTextMarkup(const UTF16String& text, float scale, std::vector<TextFormatChange>& changes)
{
    changes.clear();
    int position = 0;
    while (position < text.length)
    {
        const int start = position;
        bool closing = false;
        const int tag = ParseTagName(text, position, closing);
        // Position has not moved here, so stepping one unit keeps the loop going and leaves a lone
        // '<' as plain text.
        if (tag == kRichTextTagNone)
        {
            ++position;
            continue;
        }
        TextFormatChange change;
        change.start = start;
        // Relies on the attribute names coming last in the enum. With no flag besides the closing
        // one, such a change matches no open tag, so a single "<x>" or "<width>" leaves the whole
        // text without formatting.
        if (tag >= kRichTextTagX)
            change.flags = kFormatClosing; // an attribute name as a tag: never nests
        else if (closing)
            change.flags = kFormatClosing | kTagFlags[tag];
        else
        {
            change.flags = kTagFlags[tag];
            switch (tag)
            {
            case kRichTextTagColor:
                change.color = ParseColorValue(ReadTagValue(text, position, false));
                break;
            case kRichTextTagSize:
            {
                const SInt32 value = StringToInt(ReadTagValue(text, position, false).c_str());
                // Scales and rounds to the nearest whole size, halves up: 15 at scale 1.5 is 22.5
                // and gives 23. The saturating conversion keeps a huge product within the integer
                // range.
                change.size = FloatToIntSaturated(std::floor(scale * static_cast<float>(value) + 0.5f));
                break;
            }
            case kRichTextTagMaterial:
                change.material = StringToInt(ReadTagValue(text, position, false).c_str());
                break;
            case kRichTextTagQuad:
                ParseQuadAttributes(text, position, change);
                break;
            default:
                break;
            }
        }
        // With position on the '>', the + 1 counts it in: for "<size=20>" at 0 the '>' is at 8 and
        // the length is 9.
        change.length = position - start + 1;
        changes.push_back(change);
        // A quad stands alone in the text, so its closing change is added here with length 0.
        // Copying the finished change carries over the colour, size and material flags its
        // attributes set; without them the pair would not match in ValidateTagNesting.
        if (tag == kRichTextTagQuad)
        {
            TextFormatChange close = change;
            close.length = 0;
            close.flags |= kFormatClosing;
            changes.push_back(close);
        }
        position += 1;
    }
    // The result can be ignored, because a failed check has already emptied the list.
    ValidateTagNesting(changes);
}
