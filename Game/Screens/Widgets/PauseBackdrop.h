#pragma once
// The backdrop behind the pause menu: fades in to the current level group's colour while a shader value runs from
// 1 to 0, and out to transparent while it runs back.

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class PauseBackdrop : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", PauseBackdrop, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, root, target, hiddenColour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, closing, shownColour)
    VELMO_METHODS(FadeInColour, Open, FadeOutColour, Close, OnShadeStep, Deactivate, IsShown, IsClosing)

public:
    // Root on; target from the hidden colour to the level group's colour over 0.6 s.
    void FadeInColour();
    // Clears closing; the colour fade in and the shade value from 1 to 0.
    void Open();
    // Target to the hidden colour over 0.6 s, then Deactivate.
    void FadeOutColour();
    // Sets closing; the colour fade out and the shade value from 0 to 1.
    void Close();
    // The shade value's step: the material's shade property.
    void OnShadeStep(float v);
    // Target's tweens stopped, root off.
    void Deactivate();
    bool IsShown();
    bool IsClosing() const { return closing; }

    managed::Ref<VelmoEngine::GameObject> root;
    managed::Ref<VelmoEngine::GameObject> target;
    bool closing = false;
    VelmoEngine::Color hiddenColour{0.0f, 0.0f, 0.0f, 0.0f};
    VelmoEngine::Color shownColour{0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace Game
