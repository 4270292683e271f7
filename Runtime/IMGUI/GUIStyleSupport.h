#pragma once
// What style drawing, measuring and the native controls read of the GUI
// state and a content, in one place (the files of the styles only).
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Scene/InputEvent.h"

class Texture;

inline ColorRGBAf MultiplyColors(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// rect shrunk by the offsets (sizes may become negative).
inline Rectf InsetRect(const Rectf& r, const RectOffset& o)
{
    return Rectf(r.x + float(o.m_Left), r.y + float(o.m_Top), r.width - float(o.m_Left) - float(o.m_Right),
                 r.height - float(o.m_Top) - float(o.m_Bottom));
}

