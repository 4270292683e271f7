#pragma once
// One pooled chain popup: shown in the popup camera's view over the place of the chain, it rises 0.2 units over a
// second while growing, starts two effects there, and fades out quickly at the top, which recycles it.

#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class ComboPopup : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ComboPopup, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, label, backing)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, popupCamera, zLimit, riseTarget, effectA,
                 effectB)
    VELMO_METHODS(Awake, Show, OnRise, FadeOut, OnFadeStep, Recycle, Pause, Resume, SetZLimit)

public:
    // Starts up on waking: the depth limit becomes its own world z, the backing's renderer goes off.
    void Awake();
    // The count over anchor, in the popup camera's view no deeper than zLimit; effects there; the rise begins.
    void Show(managed::Ref<VelmoEngine::GameObject> anchor, int32_t comboCount);
    // The rise's step: world y, a little growth, and the fade once near the top.
    void OnRise(float y);
    void FadeOut();
    void OnFadeStep(float a);
    // Tweens stopped, off, scale 1, alpha 1.
    void Recycle();
    void Pause();
    void Resume();
    void SetZLimit(float value) { zLimit = value; }

    managed::Ref<MeshTextSprite> label;
    managed::Ref<VelmoEngine::Component> backing;
    managed::Ref<VelmoEngine::GameObject> popupCamera;
    float zLimit = 0.0f;
    float riseTarget = 0.0f;
    int32_t effectA = -1;
    int32_t effectB = -1;
};

} // namespace Game
