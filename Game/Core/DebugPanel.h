#pragma once
// The effect panels of the development scenes. A panel sits on the ground object: it pages through its effect
// prefabs (arrow keys or buttons; the ground's material follows the effect), places the current one where a
// mouse button ray meets the ground collider, and switches orbiting, a repeating spawn loop, the ground and slow
// motion. EffectPanel is the plain one; EffectListPanel remembers what it placed (Delete takes the last back, a
// clean-up forgets the destroyed ones); EffectNamesPanel labels the effects with its own name list.

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace Game {

class DebugPanel : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", DebugPanel, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, groundMaterial, alternativeGroundMaterial, effects, currentIndex,
                 groundCollider, spawnOffset, intervalText, sweep, sweepStep, range)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, sweepX, repeatOn, slowMotionOn)
    VELMO_METHODS(Previous, Next, ToggleOrbit, ToggleRepeat, SetIntervalText, ToggleGround, ToggleSlowMotion,
                  SpawnAt, CurrentLabel)
    VELMO_METHOD_AS(SpawnLoop, GameStrings::kPanelSpawnLoopRoutine)

public:
    using EffectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;

    // Key codes the panels read.
    static constexpr int32_t kKeyDelete = 127;
    static constexpr int32_t kKeyRightArrow = 275;
    static constexpr int32_t kKeyLeftArrow = 276;
    static constexpr int32_t kIntervalMaxLength = 10;
    // The spawn interval until a tester types another, in seconds.
    static constexpr std::u16string_view kDefaultInterval = u"2";
    // The panel's area and its controls' widths, in GUI pixels.
    static constexpr float kAreaX = 5.0f;
    static constexpr float kAreaY = 20.0f;
    static constexpr float kAreaHeight = 60.0f;
    static constexpr float kPagingWidth = 42.0f;
    static constexpr float kLabelWidth = 210.0f;
    static constexpr float kSwitchWidth = 90.0f;
    static constexpr float kFieldWidth = 50.0f;
    static constexpr float kSlowMotionScale = 0.33f;

    DebugPanel();

    virtual void Update();
    virtual void OnGUI();

    // Paging wraps at both ends; the ground's material follows the new current effect.
    void Previous();
    void Next();
    void ToggleOrbit();
    // Starts or stops the spawn loop by its name.
    void ToggleRepeat();
    // The number field's text: at most kIntervalMaxLength characters, digits only.
    void SetIntervalText(managed::Ref<managed::String> text);
    // Shows or hides the panel's own renderer.
    void ToggleGround();
    void ToggleSlowMotion();
    // The current effect made at position; none without effects.
    virtual managed::Ref<VelmoEngine::GameObject> SpawnAt(VelmoEngine::Vector3 position);
    // What the label between the paging buttons shows.
    virtual managed::Ref<managed::String> CurrentLabel();

    // Places the current effect again and again: swept along x or at random within range, then waits the number
    // field's seconds. A field that is no number stops it (and repeat), with an error.
    managed::Ref<managed::IEnumerator> SpawnLoop();

    managed::Ref<VelmoEngine::Material> groundMaterial;
    managed::Ref<VelmoEngine::Material> alternativeGroundMaterial;
    managed::Ref<EffectArray> effects;
    int32_t currentIndex = 0;
    managed::Ref<VelmoEngine::Collider> groundCollider;
    VelmoEngine::Vector3 spawnOffset;
    managed::Ref<managed::String> intervalText;
    bool sweep = true;
    float sweepStep = 2.0f;
    float range = 10.0f;
    float sweepX = 10.0f;
    bool repeatOn = false;
    bool slowMotionOn = false;

protected:
    int32_t EffectCount() const { return effects ? effects->GetLength() : 0; }
    managed::Ref<VelmoEngine::GameObject> CurrentEffect() const;
    // Variants' own keys, after the common ones.
    virtual void HandleKeys() {}

private:
    void ShowCurrent(int32_t index);
    void SpawnUnderPointer();
};

class EffectPanel : public DebugPanel
{
    VELMO_SCRIPT("Game", EffectPanel, DebugPanel)
};

class EffectListPanel : public DebugPanel
{
    VELMO_SCRIPT("Game", EffectListPanel, DebugPanel)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, spawned)
    VELMO_METHODS(RemoveLast)
    VELMO_METHOD_AS(CleanUpList, GameStrings::kPanelCleanUpRoutine)

public:
    using ObjectList = managed::List<managed::Ref<VelmoEngine::GameObject>>;
    static constexpr float kCleanUpInterval = 5.0f;

    EffectListPanel();

    void Start();
    managed::Ref<VelmoEngine::GameObject> SpawnAt(VelmoEngine::Vector3 position) override;
    // Takes the most recently placed object back (destroyed); nothing when none is left.
    void RemoveLast();
    // Every kCleanUpInterval seconds drops the destroyed entries, keeping the others' order.
    managed::Ref<managed::IEnumerator> CleanUpList();

    managed::Ref<ObjectList> spawned;

protected:
    void HandleKeys() override;
};

class EffectNamesPanel : public DebugPanel
{
    VELMO_SCRIPT("Game", EffectNamesPanel, DebugPanel)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, effectNames)

public:
    using NameArray = managed::Array<managed::Ref<managed::String>>;

    EffectNamesPanel();

    // The list's name for the current index; past the list's end the prefab's own.
    managed::Ref<managed::String> CurrentLabel() override;

    managed::Ref<NameArray> effectNames;
};

void DeclareDebugPanels(managed::Image& image);

} // namespace Game
