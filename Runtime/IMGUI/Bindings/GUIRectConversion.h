#pragma once
// The managed GUI's rectangles and the native ones hold the same four floats (x, y, width, height).
#include "Runtime/Core/Math/Rectf.h"
#include "ScriptApi/Math/MathTypes.h"

inline Rectf ToRectf(const VelmoEngine::Rect& rect) { return Rectf(rect.x, rect.y, rect.width, rect.height); }
inline VelmoEngine::Rect ToRect(const Rectf& rect) { return VelmoEngine::Rect(rect.x, rect.y, rect.width, rect.height); }
