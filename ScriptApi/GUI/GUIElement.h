#pragma once

// The screen GUI elements' common base: a behaviour that a camera's GUI layer draws flat onto its picture. The
// elements themselves are GUITexture.h and GUIText.h.

#include "ScriptApi/Core/MonoBehaviour.h"

namespace VelmoEngine {

class GUIElement : public Behaviour
{
};

} // namespace VelmoEngine
