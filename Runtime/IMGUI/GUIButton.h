#pragma once
// The two simplest controls, native for speed: a label and a push button.
#include "Runtime/Core/Math/Rectf.h"

struct GUIState;
class GUIStyle;
struct GUIContent;

namespace IMGUI
{
// The button's control-ID hint.
constexpr int kButtonHint = 2001146706;

// Draws the content on repaint and claims the mouse tooltip over its
// unclipped part.
void GUILabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// True once per click: pressed and released inside, or blank while focused.
bool GUIButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
} // namespace IMGUI
