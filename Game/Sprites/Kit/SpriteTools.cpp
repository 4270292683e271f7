/*
 * Edits and reads colour codes in text, turns hexadecimal digits into colours, builds labels and
 * clock texts, and converts rectangles between pixels and texture coordinates. The public
 * operations are thin: they check their arguments and hand the work to the unnamed-namespace
 * helpers, which work on plain UTF-16 strings. One code parser serves both the stripping of a text
 * and the reading of a single code, where it also works a colour stack owned by the caller. No
 * state is kept between calls, so their order does not matter. Arithmetic runs in double and is
 * narrowed to float at the points marked by SpriteToolsF, which fixes the exact results.
 */
#include "Game/Sprites/Kit/SpriteTools.h"

#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Type.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

namespace {

using VelmoEngine::Color;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace SS = SpriteStrings;

// The managed division and products: double within the expression, float at the store.
float SpriteToolsF(double value) { return static_cast<float>(value); }

// The string indexer: outside the text IndexOutOfRangeException. Positions are summed in 64 bits, so an offset
// near the int range cannot overflow.
char16_t SpriteToolsCharAt(const std::u16string& chars, int64_t index)
{
    const int32_t length = static_cast<int32_t>(chars.size());
    // The index is checked in 64 bits before any cast; the clamp only makes it fit the int32 that
    // the exception reports.
    if (index < 0 || index >= length)
        managed::detail::ThrowIndexOutOfRange(static_cast<int32_t>(std::clamp<int64_t>(index, INT32_MIN, INT32_MAX)),
                                              length);
    return chars[static_cast<size_t>(index)];
}

// Two digits give 0 to 255: "7F" is 7 * 16 + 15 = 127. A character that is no digit counts as 15,
// so the result stays in that range for any input.
int32_t SpriteToolsHexPair(const std::u16string& chars, int64_t offset)
{
    const int32_t high = SpriteMath::HexDigitValue(SpriteToolsCharAt(chars, offset));
    const int32_t low = SpriteMath::HexDigitValue(SpriteToolsCharAt(chars, offset + 1));
    return high * 16 + low;
}

Color SpriteToolsHexColor(const std::u16string& chars, int64_t offset)
{
    // The float nearest 1/255, so that 255 gives exactly 1.
    constexpr double kInverse255 = static_cast<double>(0.003921568859368563f);
    const int32_t r = SpriteToolsHexPair(chars, offset);
    const int32_t g = SpriteToolsHexPair(chars, offset + 2);
    const int32_t b = SpriteToolsHexPair(chars, offset + 4);
    return Color(SpriteToolsF(r * kInverse255), SpriteToolsF(g * kInverse255), SpriteToolsF(b * kInverse255));
}

// The code's length at index (the '[' there is not looked at); pushes or pops when colors is given. Reads outside
// the text (a negative index) raise as the string indexer does.
int32_t SpriteToolsParseCode(const std::u16string& chars, int32_t index, SpriteTools::ColorList* colors)
{
    const int64_t length = static_cast<int64_t>(chars.size());
    const int64_t at = index;
    // The shortest code takes three characters, so index + 2 must still be inside the text. With
    // length 5, index 3 gives 5 >= 5 and no code.
    if (at + 2 >= length)
        return 0;
    if (SpriteToolsCharAt(chars, at + 1) == SS::kColorCodePop)
    {
        // Once the pop mark is seen the six-digit form is no longer tried; without the closing
        // mark right behind it this is plain text.
        if (SpriteToolsCharAt(chars, at + 2) != SS::kColorCodeClose)
            return 0;
        // The last entry is the base colour and stays. The length is returned whether or not an
        // entry was popped, so the caller skips the code either way.
        if (colors && colors->GetCount() > 1)
            colors->RemoveAt(colors->GetCount() - 1);
        return SS::kColorPopLength;
    }
    // Opening mark, six digits and closing mark make eight characters, the last at index + 7. The
    // six in between are not checked: any characters pass, and those that are no digits count as
    // 15.
    if (at + 7 < length && SpriteToolsCharAt(chars, at + 7) == SS::kColorCodeClose)
    {
        if (colors)
        {
            // The alpha must be read from the top entry before Add, which makes the new colour the
            // top.
            Color c = SpriteToolsHexColor(chars, at + 1);
            // An empty stack has no alpha to lend: the code's colour is opaque.
            c.a = colors->GetCount() > 0 ? (*colors)[colors->GetCount() - 1].a : 1.0f;
            colors->Add(c);
        }
        return SS::kColorCodeLength;
    }
    return 0;
}

std::u16string SpriteToolsDecimal(int32_t value)
{
    // std::to_string gives only ASCII digits and a minus sign, so widening char by char is exact.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A text equal to the prefix matches too; TypeLabelOf then returns an empty label.
bool SpriteToolsStartsWith(const std::u16string& text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

} // namespace

managed::Ref<managed::String> SpriteTools::StripColorCodes(managed::Ref<managed::String> text)
{
    if (!text)
        return text;
    // Escapes are replaced before the scan, so code lengths are counted on the final text. The
    // characters are copied because the loop erases from them.
    std::u16string chars = text->Replace(SS::kLineBreakEscape, std::u16string_view(&SS::kLineBreak, 1))->GetChars();
    size_t i = 0;
    while (i < chars.size())
    {
        // The parser does not look at the character at i, so the opening mark has to be tested
        // here.
        if (chars[i] == SS::kColorCodeOpen)
        {
            // Without a stack the parser just measures. Each pass of the loop either shortens the
            // text or moves i on, so it ends; it does not go back, so an opening mark already
            // passed stays even if a later removal completes a code behind it.
            const int32_t n = SpriteToolsParseCode(chars, static_cast<int32_t>(i), nullptr);
            if (n > 0)
            {
                // i stays: a code right after is removed too.
                chars.erase(i, static_cast<size_t>(n));
                continue;
            }
        }
        ++i;
    }
    return Str(std::move(chars));
}

int32_t SpriteTools::ParseColorCode(managed::Ref<managed::String> text, int32_t index, managed::Ref<ColorList> colors)
{
    if (!text)
        managed::RaiseNullReference();
    return SpriteToolsParseCode(text->GetChars(), index, colors.Get());
}

Color SpriteTools::ParseHexColor(managed::Ref<managed::String> text, int32_t offset)
{
    if (!text)
        managed::RaiseNullReference();
    return SpriteToolsHexColor(text->GetChars(), offset);
}

managed::Ref<VelmoEngine::ObjectArray> SpriteTools::FindAllOfType(managed::Ref<managed::Type> type)
{
    managed::Ref<VelmoEngine::ObjectArray> found;
    if (type)
        found = VelmoEngine::Object::FindObjectsOfType(type);
    if (found)
        return found;
    // A null type skips the query and ends here as well, so callers get an array they can measure.
    return managed::Array<managed::Ref<VelmoEngine::Object>>::Create(0);
}

float SpriteTools::AngleDirection(Vector3 forward, Vector3 target, Vector3 up)
{
    // The sign of the triple product (forward x target) . up. Forward (1,0,0), target (0,1,0) and
    // up (0,0,1) give 1; swapping forward and target gives -1. Parallel vectors give 0.
    const float d = Vector3::Dot(Vector3::Cross(forward, target), up);
    if (d > 0.0f)
        return 1.0f;
    if (d < 0.0f)
        return -1.0f;
    return 0.0f;
}

float SpriteTools::SignedAngle360(Vector2 from, Vector2 to, Vector3 axis)
{
    const float angle = Vector2::Angle(from, to);
    // With an axis along z the added z of 1 drops out and only from.x * to.y - from.y * to.x
    // counts; an axis with x or y parts does feel it.
    const float dir = AngleDirection(Vector3(from.x, from.y, 1.0f), Vector3(to.x, to.y, 1.0f), axis);
    // From (1,0) to (0,-1) about (0,0,1) the angle is 90 and the side -1, so the result is 270.
    // Opposite vectors have side 0 and stay at 180.
    return dir == -1.0f ? SpriteToolsF(360.0 - static_cast<double>(angle)) : angle;
}

managed::Ref<managed::String> SpriteTools::TypeLabelOf(managed::Ref<managed::Type> type)
{
    const managed::Class* klass = managed::GetClassFromType(type.Get());
    if (!klass)
        managed::RaiseNullReference();
    managed::Ref<managed::String> full = Str(klass->GetFullName());
    // A reference into full, which therefore has to stay alive until the label is built.
    const std::u16string& name = full->GetChars();
    // At most one prefix is cut: the first match returns, and a name with neither comes back
    // whole.
    if (SpriteToolsStartsWith(name, SS::kTypeLabelPrefix))
        return Str(std::u16string_view(name).substr(SS::kTypeLabelPrefix.size()));
    if (SpriteToolsStartsWith(name, SS::kTypeLabelEnginePrefix))
        return Str(std::u16string_view(name).substr(SS::kTypeLabelEnginePrefix.size()));
    return full;
}

managed::Ref<managed::String> SpriteTools::HierarchyPath(managed::Ref<VelmoEngine::GameObject> gameObject)
{
    if (!gameObject.Get())
        managed::RaiseNullReference();
    // A null name counts as empty text, so that level still shows up in the path as a bare
    // separator.
    auto nameOf = [](const managed::Ref<VelmoEngine::GameObject>& object) {
        const managed::Ref<managed::String> name = object->get_name();
        return name ? name->GetChars() : std::u16string();
    };
    std::u16string path = nameOf(gameObject);
    managed::Ref<VelmoEngine::GameObject> object = gameObject;
    // Climbs from the object to the root and puts each parent's name in front: C, then B and C,
    // then A, B and C. A missing transform, parent or object ends the climb with the path built so
    // far.
    for (;;)
    {
        const managed::Ref<VelmoEngine::Transform> transform = object->get_transform();
        if (!transform)
            break;
        const managed::Ref<VelmoEngine::Transform> parent = transform->get_parent();
        if (!parent)
            break;
        object = parent->get_gameObject();
        if (!object)
            break;
        path = nameOf(object) + SS::kHierarchySeparator + path;
    }
    return Str(SS::kHierarchyQuote + path + SS::kHierarchyQuote);
}

managed::Ref<managed::String> SpriteTools::FormatClock(float seconds, managed::Ref<managed::String> separator)
{
    // Whole minutes, then the seconds left over: 125.7 / 60 = 2.095 gives 2, and 125.7 - 120 = 5.7
    // gives 5. Minutes do not roll over into hours: 3725 s gives 62 minutes and 5 seconds.
    const int32_t minutes = VelmoEngine::detail::SaturatingToInt32(static_cast<double>(seconds) / 60.0);
    const int32_t whole = VelmoEngine::detail::SaturatingToInt32(
        static_cast<double>(SpriteToolsF(static_cast<double>(seconds) - static_cast<double>(minutes) * 60.0)));
    std::u16string text;
    if (minutes <= 9)
        text += u'0';
    text += SpriteToolsDecimal(minutes);
    if (separator)
        text += separator->GetChars();
    // The tens and units of the seconds (a negative time gives its signed digits).
    text += SpriteToolsDecimal(whole / 10);
    // Tens and units are written apart so that seconds below ten keep their leading zero: 5 gives
    // 0 and 5.
    text += SpriteToolsDecimal(whole % 10);
    return Str(std::move(text));
}

int32_t SpriteMath::HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    // A value rather than an error, so bad digits still yield a colour and the parser needs no
    // failure path.
    return 15;
}

Rect SpriteMath::ConvertToPixels(Rect rect, int32_t width, int32_t height, bool round)
{
    float left = SpriteToolsF(static_cast<double>(rect.x) * width);
    float right = SpriteToolsF(static_cast<double>(SpriteToolsF(static_cast<double>(rect.x) + rect.width)) * width);
    // Pixel y runs down, so the upper edge, y + height, becomes the smaller pixel value. Rect
    // (0.25, 0.5, 0.5, 0.25) on 100 by 200 gives left 25, right 75, top 50, bottom 100, that is
    // (25, 50, 50, 50).
    float top = SpriteToolsF(
        (1.0 - static_cast<double>(SpriteToolsF(static_cast<double>(rect.y) + rect.height))) * height);
    float bottom = SpriteToolsF((1.0 - static_cast<double>(rect.y)) * height);
    if (round)
    {
        // Edges are rounded, not the size, so two rectangles that meet at the same edge value
        // still meet afterwards.
        left = static_cast<float>(VelmoEngine::Mathf::RoundToInt(left));
        right = static_cast<float>(VelmoEngine::Mathf::RoundToInt(right));
        top = static_cast<float>(VelmoEngine::Mathf::RoundToInt(top));
        bottom = static_cast<float>(VelmoEngine::Mathf::RoundToInt(bottom));
    }
    return Rect(left, top, SpriteToolsF(static_cast<double>(right) - left), SpriteToolsF(static_cast<double>(bottom) - top));
}

Rect SpriteMath::ConvertToTexCoords(Rect rect, int32_t width, int32_t height)
{
    // Guards the divisions below.
    if (width == 0 || height == 0)
        return rect;
    const float left = SpriteToolsF(static_cast<double>(rect.x) / width);
    const float right = SpriteToolsF(static_cast<double>(SpriteToolsF(static_cast<double>(rect.x) + rect.width)) / width);
    // The pixel rectangle's lower edge, y + height, becomes the y of the result: (25, 50, 50, 50)
    // on 100 by 200 gives bottom 1 - 100/200 = 0.5 and top 1 - 50/200 = 0.75, with height 0.25.
    const float bottom =
        SpriteToolsF(1.0 - static_cast<double>(SpriteToolsF(static_cast<double>(rect.y) + rect.height)) / height);
    const float top = SpriteToolsF(1.0 - static_cast<double>(rect.y) / height);
    return Rect(left, bottom, SpriteToolsF(static_cast<double>(right) - left),
                SpriteToolsF(static_cast<double>(top) - bottom));
}

Rect SpriteMath::MakePixelPerfect(Rect rect)
{
    // Position and far edge are rounded separately, so the size can differ from the rounded size:
    // x 0.4 with width 1.2 has edges 0 and 2, hence width 2.
    const int32_t left = VelmoEngine::Mathf::RoundToInt(rect.x);
    const int32_t top = VelmoEngine::Mathf::RoundToInt(rect.y);
    const int32_t right = VelmoEngine::Mathf::RoundToInt(SpriteToolsF(static_cast<double>(rect.x) + rect.width));
    const int32_t bottom = VelmoEngine::Mathf::RoundToInt(SpriteToolsF(static_cast<double>(rect.y) + rect.height));
    // Differences of saturated edges, as floats: no int overflow.
    return Rect(static_cast<float>(left), static_cast<float>(top),
                SpriteToolsF(static_cast<double>(right) - left), SpriteToolsF(static_cast<double>(bottom) - top));
}

void DeclareSpriteTools(managed::Image& image)
{
    managed::DeclareScriptClasses<SpriteTools>(image);
    using M = SpriteMath;
    // SpriteMath is no script component, so it is declared through the class builder, as a sealed
    // class.
    managed::ClassBuilder<M>(image, kSpritesNamespace, SS::kSpriteMathClassName, managed::kClassSealed).Members();
}

} // namespace Game
