#pragma once
// The kit's shared enumerations (each a signed 32-bit integer), the anchor layout's margins and the pivot and flag
// helpers.

#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace GuiKit {

// The point of a control's rectangle that its transform sits at.
enum class dfPivotPoint : int32_t
{
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

// Which parent edges a control follows (flags).
enum class dfAnchorStyle : int32_t
{
    None = 0,
    Top = 1,
    Bottom = 2,
    Left = 4,
    Right = 8,
    CenterHorizontal = 64,
    CenterVertical = 128,
    Proportional = 256,
};

enum class dfMouseButtons : int32_t
{
    None = 0,
    Left = 1,
    Right = 2,
    Middle = 4,
};

enum class dfDragDropState : int32_t
{
    None = 0,
    Dragging = 1,
    Dropped = 2,
    Denied = 3,
    Cancelled = 4,
    CancelledNoTarget = 5,
};

enum class dfSpriteFlip : int32_t
{
    None = 0,
    FlipHorizontal = 1,
    FlipVertical = 2,
};

enum class dfFillDirection : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

enum class dfTextAlignment : int32_t
{
    Left = 0,
    Center = 1,
    Right = 2,
};

enum class dfTextScaleMode : int32_t
{
    None = 0,
    ControlSize = 1,
    ScreenResolution = 2,
};

enum class dfMobileKeyboardTrigger : int32_t
{
    Manual = 0,
    ShowOnFocus = 1,
    ShowOnClick = 2,
};

enum class dfVerticalAlignment : int32_t
{
    Top = 0,
    Middle = 1,
    Bottom = 2,
};

enum class dfOrientation : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

enum class dfValueBarMode : int32_t
{
    Resize = 0,
    FillSprite = 1,
};

enum class dfFlowDirection : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

// Bitwise operators for the flag enumerations.
#define GUIKIT_FLAG_OPERATORS(E)                                                                                   \
    constexpr E operator|(E a, E b) { return static_cast<E>(static_cast<int32_t>(a) | static_cast<int32_t>(b)); } \
    constexpr E operator&(E a, E b) { return static_cast<E>(static_cast<int32_t>(a) & static_cast<int32_t>(b)); } \
    constexpr E operator~(E a) { return static_cast<E>(~static_cast<int32_t>(a)); }
GUIKIT_FLAG_OPERATORS(dfAnchorStyle)
GUIKIT_FLAG_OPERATORS(dfMouseButtons)
GUIKIT_FLAG_OPERATORS(dfSpriteFlip)
#undef GUIKIT_FLAG_OPERATORS

// The margins the anchor layout captures: pixels, or fractions of the parent size with Proportional.
class dfAnchorMargins : public managed::Object
{
    VELMO_MEMBERS(dfAnchorMargins)
    VELMO_FIELDS(managed::kFieldPublic, Left, Top, Right, Bottom)
    VELMO_METHODS(ToString)

public:
    float Left = 0.0f;
    float Top = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;

    managed::Ref<managed::String> ToString();
};

// Offsets between a pivot point and the corners of a rectangle, y growing upwards.
class dfPivotExtensions : public managed::Object
{
    VELMO_MEMBERS(dfPivotExtensions)
    VELMO_METHODS(AsOffset, TransformToUpperLeft, UpperLeftToTransform, TransformToCenter)

public:
    // The normalised offset from the top-left corner (x right, y down); (0, 0) outside the enumeration.
    static VelmoEngine::Vector2 AsOffset(dfPivotPoint pivot);
    // Pivot to upper-left corner; raises ArgumentException outside the enumeration.
    static VelmoEngine::Vector3 TransformToUpperLeft(dfPivotPoint pivot, VelmoEngine::Vector2 size);
    // Upper-left corner back to the pivot.
    static VelmoEngine::Vector3 UpperLeftToTransform(dfPivotPoint pivot, VelmoEngine::Vector2 size);
    // Pivot to the centre; raises ArgumentException outside the enumeration.
    static VelmoEngine::Vector3 TransformToCenter(dfPivotPoint pivot, VelmoEngine::Vector2 size);
};

// Flag tests and updates, one overload per flag enumeration.
class dfFlagExtensions : public managed::Object
{
    VELMO_MEMBERS(dfFlagExtensions)
    VELMO_OVERLOAD_AS(IsFlagSet<dfAnchorStyle>, "IsFlagSet", bool(dfAnchorStyle, dfAnchorStyle))
    VELMO_OVERLOAD_AS(IsAnyFlagSet<dfAnchorStyle>, "IsAnyFlagSet", bool(dfAnchorStyle, dfAnchorStyle))
    VELMO_OVERLOAD_AS(SetFlag<dfAnchorStyle>, "SetFlag", dfAnchorStyle(dfAnchorStyle, dfAnchorStyle))
    VELMO_OVERLOAD_AS(SetFlag<dfAnchorStyle>, "SetFlag", dfAnchorStyle(dfAnchorStyle, dfAnchorStyle, bool))
    VELMO_OVERLOAD_AS(IsFlagSet<dfMouseButtons>, "IsFlagSet", bool(dfMouseButtons, dfMouseButtons))
    VELMO_OVERLOAD_AS(IsAnyFlagSet<dfMouseButtons>, "IsAnyFlagSet", bool(dfMouseButtons, dfMouseButtons))
    VELMO_OVERLOAD_AS(SetFlag<dfMouseButtons>, "SetFlag", dfMouseButtons(dfMouseButtons, dfMouseButtons))
    VELMO_OVERLOAD_AS(SetFlag<dfMouseButtons>, "SetFlag", dfMouseButtons(dfMouseButtons, dfMouseButtons, bool))
    VELMO_OVERLOAD_AS(IsFlagSet<dfSpriteFlip>, "IsFlagSet", bool(dfSpriteFlip, dfSpriteFlip))
    VELMO_OVERLOAD_AS(IsAnyFlagSet<dfSpriteFlip>, "IsAnyFlagSet", bool(dfSpriteFlip, dfSpriteFlip))
    VELMO_OVERLOAD_AS(SetFlag<dfSpriteFlip>, "SetFlag", dfSpriteFlip(dfSpriteFlip, dfSpriteFlip))
    VELMO_OVERLOAD_AS(SetFlag<dfSpriteFlip>, "SetFlag", dfSpriteFlip(dfSpriteFlip, dfSpriteFlip, bool))

public:
    template <class E>
    static constexpr bool IsFlagSet(E value, E flag)
    {
        return (static_cast<int32_t>(value) & static_cast<int32_t>(flag)) == static_cast<int32_t>(flag);
    }
    template <class E>
    static constexpr bool IsAnyFlagSet(E value, E flag)
    {
        return (static_cast<int32_t>(value) & static_cast<int32_t>(flag)) != 0;
    }
    template <class E>
    static constexpr E SetFlag(E value, E flag)
    {
        return static_cast<E>(static_cast<int32_t>(value) | static_cast<int32_t>(flag));
    }
    template <class E>
    static constexpr E SetFlag(E value, E flag, bool on)
    {
        return on ? SetFlag(value, flag)
                  : static_cast<E>(static_cast<int32_t>(value) & ~static_cast<int32_t>(flag));
    }
};

} // namespace GuiKit
