#pragma once
// Static helpers the sprite kit shares: the colour codes of bitmap-font text, find-all-objects-of-a-type, small
// direction and label utilities (SpriteTools), and hexadecimal digits and rectangle conversions (SpriteMath).
// Neither keeps state. Main thread only (the engine queries need it).

#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

// Managed "SpriteTools": a behaviour class only by descent; no fields, every operation static.
class SpriteTools : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", SpriteTools, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(StripColorCodes, ParseColorCode, ParseHexColor, FindAllOfType, AngleDirection, SignedAngle360,
        TypeLabelOf, HierarchyPath, FormatClock)

    using ColorList = managed::List<VelmoEngine::Color>;

    // The text without its colour codes, line-break escapes turned into line breaks; a '[' that opens no
    // well-formed code stays. Null for null.
    static managed::Ref<managed::String> StripColorCodes(managed::Ref<managed::String> text);
    // The length of the code at index (0, 3 or 8); the caller has seen the '[' there. With a stack, an opening
    // code pushes its colour (with the top entry's alpha; onto an empty stack alpha 1) and a closing code pops
    // unless only the base colour is left. A null text raises NullReferenceException.
    static int32_t ParseColorCode(managed::Ref<managed::String> text, int32_t index,
                                  managed::Ref<ColorList> colors);
    // RRGGBB at offset, each pair over 255, alpha 1; a character that is no hexadecimal digit counts as 15.
    // Positions outside the text raise IndexOutOfRangeException.
    static VelmoEngine::Color ParseHexColor(managed::Ref<managed::String> text, int32_t offset);

    // The loaded objects of the class, in the engine's order; an empty array when there is none or the class
    // is not declared.
    static managed::Ref<VelmoEngine::ObjectArray> FindAllOfType(managed::Ref<managed::Type> type);
    template <class T>
    static managed::Ref<managed::Array<managed::Ref<T>>> FindAll();

    // The side of up on which target lies from forward: 1, -1, or 0 (also for NaN).
    static float AngleDirection(VelmoEngine::Vector3 forward, VelmoEngine::Vector3 target,
                                VelmoEngine::Vector3 up);
    // The angle from from to to about axis, in degrees in [0, 360].
    static float SignedAngle360(VelmoEngine::Vector2 from, VelmoEngine::Vector2 to, VelmoEngine::Vector3 axis);

    // The class's full name without the kit's or the engine's namespace prefix.
    static managed::Ref<managed::String> TypeLabelOf(managed::Ref<managed::Type> type);
    template <class T>
    static managed::Ref<managed::String> TypeLabel()
    {
        return TypeLabelOf(managed::TypeOf<T>());
    }

    // The object's names from the root down, separated and quoted. A null object raises NullReferenceException.
    static managed::Ref<managed::String> HierarchyPath(managed::Ref<VelmoEngine::GameObject> gameObject);
    // Minutes (two digits at least), the separator, two digits of seconds: 125.7 s gives "02:05".
    static managed::Ref<managed::String> FormatClock(float seconds, managed::Ref<managed::String> separator);
};

template <class T>
managed::Ref<managed::Array<managed::Ref<T>>> SpriteTools::FindAll()
{
    const managed::Ref<VelmoEngine::ObjectArray> found = FindAllOfType(managed::TypeOf<T>());
    const int32_t n = found ? found->GetLength() : 0;
    managed::Ref<managed::Array<managed::Ref<T>>> result = managed::Array<managed::Ref<T>>::Create(n);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
        if (managed::Ref<T> item = VelmoEngine::As<T>(found->GetObjectAt(i)))
            (*result)[kept++] = std::move(item);
    if (kept == n)
        return result;
    managed::Ref<managed::Array<managed::Ref<T>>> cut = managed::Array<managed::Ref<T>>::Create(kept);
    for (int32_t i = 0; i < kept; ++i)
        (*cut)[i] = (*result)[i];
    return cut;
}

// Managed "SpriteMath": static conversions, no fields.
class SpriteMath final : public managed::Object
{
    VELMO_MEMBERS(SpriteMath)
    VELMO_METHODS(HexDigitValue, ConvertToPixels, ConvertToTexCoords, MakePixelPerfect)

public:
    // '0'..'9' 0..9, 'A'..'F' and 'a'..'f' 10..15, anything else 15.
    static int32_t HexDigitValue(char16_t c);
    // Texture coordinates (y up from the bottom) to pixels (y down from the top); round: each edge to the
    // nearest integer, halves to even, before the size is taken.
    static VelmoEngine::Rect ConvertToPixels(VelmoEngine::Rect rect, int32_t width, int32_t height, bool round);
    // The inverse, unrounded; a width or height of 0 gives the rectangle back.
    static VelmoEngine::Rect ConvertToTexCoords(VelmoEngine::Rect rect, int32_t width, int32_t height);
    // Each edge rounded to the nearest integer, halves to even.
    static VelmoEngine::Rect MakePixelPerfect(VelmoEngine::Rect rect);
};

} // namespace Game
