#pragma once
// Dims the level behind an open overlay: the dimmed objects take their dimming shaders and two float properties of
// their materials go from their values down to the targets; the overlay objects show meanwhile. Undim runs it
// back to 1 and restores the normal shaders. Both animate in scaled time on this object's tweens.

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <string_view>

namespace Game {

class SceneDimmer : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", SceneDimmer, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, dimmedObjects, overlayObjects, dimShaders, normalShaders, primaryTarget,
                 secondaryTarget, primaryValue, secondaryValue)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, tweening)
    VELMO_METHODS(OnEnable, OnDisable, Dim, Undim, GetUndimDuration, SetPrimaryDim, SetSecondaryDim, OnDimFinished,
                  OnUndimFinished, OnPaused, OnResumed, OnLevelQuit)
    VELMO_GETTERS(IsTweening)

public:
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;
    using ShaderArray = managed::Array<managed::Ref<VelmoEngine::Shader>>;

    // A full dim (1 to primaryTarget) or undim takes this long; partial ones scale with the distance left.
    static constexpr float kFullChangeTime = 0.6f;

    void OnEnable();
    void OnDisable();

    // The overlay-opened handler: dims from the current values. Refused (logged) when primaryTarget is not below 1.
    void Dim();
    // Back to 1 from the current values; then the normal shaders and the overlay objects hidden.
    void Undim();
    // Seconds Undim takes from the current values.
    float GetUndimDuration() const;
    // The dim's time from the current values.
    float GetDimDuration() const;

    // Tween steps and ends (by name).
    void SetPrimaryDim(float value);
    void SetSecondaryDim(float value);
    void OnDimFinished();
    void OnUndimFinished();

    // Game events: a pause holds a running tween only; a quit restores the scene at once.
    void OnPaused();
    void OnResumed();
    void OnLevelQuit();

    bool get_IsTweening() const { return tweening; }

    managed::Ref<ObjectArray> dimmedObjects;
    managed::Ref<ObjectArray> overlayObjects;
    managed::Ref<ShaderArray> dimShaders;
    managed::Ref<ShaderArray> normalShaders;
    float primaryTarget = 0.5f;
    float secondaryTarget = 0.5f;
    float primaryValue = 1.0f;
    float secondaryValue = 1.0f;
    bool tweening = false;

private:
    void ApplyShaders(const managed::Ref<ShaderArray>& shaders);
    void SetProperty(std::string_view property, float value);
};

} // namespace Game
