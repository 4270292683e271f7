/*
 * Turns margins into text and pivot points into vectors. The three vector helpers work with y
 * growing upwards and z at 0, while AsOffset gives a fraction of the size with y growing
 * downwards. With (ox, oy) from AsOffset, TransformToUpperLeft yields (-w * ox, h * oy) and
 * TransformToCenter yields (w * (0.5 - ox), h * (oy - 0.5)), so the tables must change together.
 * No state is kept except a cached format string.
 */
#include "GuiKit/Render/dfEnums.h"

#include "GuiKit/KitTexts.h"

#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Value.h"

#include <string>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

managed::Ref<managed::String> dfAnchorMargins::ToString()
{
    // The order Left, Top, Right, Bottom is what the format text's placeholders index, so
    // reordering the array changes which margin is printed where.
    const managed::Value args[] = {managed::Value::Float(Left), managed::Value::Float(Top),
                                   managed::Value::Float(Right), managed::Value::Float(Bottom)};
    // Created on the first call and kept for the life of the program, so later calls reuse one
    // string.
    static const managed::Ref<managed::String> format = Str(KitTexts::kMarginsFormat);
    return managed::Format(format.Get(), args);
}

namespace EnumsDetail {

// Being noreturn lets the callers end in this call without a return value. The message ends with
// the pivot's number, such as 9 for the first value past BottomRight.
[[noreturn]] void RaisePivotOutOfRange(dfPivotPoint pivot)
{
    std::string message(KitTexts::kPivotOutOfRangeStart);
    message += "dfPivotPoint";
    message += KitTexts::kPivotOutOfRangeMiddle;
    message += std::to_string(static_cast<int32_t>(pivot));
    managed::Throw(managed::New<managed::ArgumentException>(message));
}

} // namespace EnumsDetail
using namespace EnumsDetail;

Vector2 dfPivotExtensions::AsOffset(dfPivotPoint pivot)
{
    switch (pivot)
    {
    case dfPivotPoint::TopLeft: return {0.0f, 0.0f};
    case dfPivotPoint::TopCenter: return {0.5f, 0.0f};
    case dfPivotPoint::TopRight: return {1.0f, 0.0f};
    case dfPivotPoint::MiddleLeft: return {0.0f, 0.5f};
    case dfPivotPoint::MiddleCenter: return {0.5f, 0.5f};
    case dfPivotPoint::MiddleRight: return {1.0f, 0.5f};
    case dfPivotPoint::BottomLeft: return {0.0f, 1.0f};
    case dfPivotPoint::BottomCenter: return {0.5f, 1.0f};
    case dfPivotPoint::BottomRight: return {1.0f, 1.0f};
    }
    // Reached by a number cast to the enumeration that names no pivot; unlike the two Transform
    // tables this does not raise.
    return {0.0f, 0.0f};
}

Vector3 dfPivotExtensions::TransformToUpperLeft(dfPivotPoint pivot, Vector2 size)
{
    const float w = size.x, h = size.y;
    switch (pivot)
    {
    case dfPivotPoint::TopLeft: return {0.0f, 0.0f, 0.0f};
    case dfPivotPoint::TopCenter: return {-w * 0.5f, 0.0f, 0.0f};
    case dfPivotPoint::TopRight: return {-w, 0.0f, 0.0f};
    case dfPivotPoint::MiddleLeft: return {0.0f, h * 0.5f, 0.0f};
    case dfPivotPoint::MiddleCenter: return {-w * 0.5f, h * 0.5f, 0.0f};
    case dfPivotPoint::MiddleRight: return {-w, h * 0.5f, 0.0f};
    case dfPivotPoint::BottomLeft: return {0.0f, h, 0.0f};
    case dfPivotPoint::BottomCenter: return {-w * 0.5f, h, 0.0f};
    case dfPivotPoint::BottomRight: return {-w, h, 0.0f};
    }
    RaisePivotOutOfRange(pivot);
}

// Negates x and y of the opposite offset, so an unknown pivot raises there. For MiddleCenter and
// size (100, 40), TransformToUpperLeft gives (-50, 20, 0) and this gives (50, -20, 0).
Vector3 dfPivotExtensions::UpperLeftToTransform(dfPivotPoint pivot, Vector2 size)
{
    const Vector3 v = TransformToUpperLeft(pivot, size);
    return {-v.x, -v.y, v.z};
}

// For size (100, 40), TopLeft gives (50, -20, 0): right by half the width and down by half the
// height.
Vector3 dfPivotExtensions::TransformToCenter(dfPivotPoint pivot, Vector2 size)
{
    const float w = size.x, h = size.y;
    switch (pivot)
    {
    case dfPivotPoint::TopLeft: return {w * 0.5f, -h * 0.5f, 0.0f};
    case dfPivotPoint::TopCenter: return {0.0f, -h * 0.5f, 0.0f};
    case dfPivotPoint::TopRight: return {-w * 0.5f, -h * 0.5f, 0.0f};
    case dfPivotPoint::MiddleLeft: return {w * 0.5f, 0.0f, 0.0f};
    case dfPivotPoint::MiddleCenter: return {0.0f, 0.0f, 0.0f};
    case dfPivotPoint::MiddleRight: return {-w * 0.5f, 0.0f, 0.0f};
    case dfPivotPoint::BottomLeft: return {w * 0.5f, h * 0.5f, 0.0f};
    case dfPivotPoint::BottomCenter: return {0.0f, h * 0.5f, 0.0f};
    case dfPivotPoint::BottomRight: return {-w * 0.5f, h * 0.5f, 0.0f};
    }
    RaisePivotOutOfRange(pivot);
}

} // namespace GuiKit
