/*
 * Drives the effect panels: keys and buttons page through the effect prefabs, and clicks or a
 * repeating coroutine place the current one. Paging, labels and spawning meet in currentIndex and
 * CurrentEffect, which yields none for an index outside the array. Mouse spawns and the spawn loop
 * both go through the virtual SpawnAt, so EffectListPanel can record each placed object by
 * overriding that one method. The interval text is filtered when it is set and parsed only when
 * the loop is about to wait. Orbiting and the time scale are shared beyond the panel, so switching
 * them reaches other objects too.
 */
#include "Game/Core/DebugPanel.h"

#include "Game/Core/EffectBehaviours.h"
#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/GUI/GUILayout.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Parse.h"
#include "Platform/Managed/Regex.h"
#include "Platform/Managed/Routine.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::GameObject;
using VelmoEngine::GUILayout;
using VelmoEngine::Input;
using VelmoEngine::Vector3;

namespace {

// How far a pointer ray looks for the ground.
constexpr float kPointerRayLength = 1000.0f;

Ref<GUILayout::OptionArray> Wide(float width)
{
    Ref<GUILayout::OptionArray> options = GUILayout::OptionArray::Create(1);
    (*options)[0] = GUILayout::Width(width);
    return options;
}

Ref<String> Switch(std::string_view head, bool on)
{
    return Str(std::string(head) + std::string(on ? GameStrings::kPanelOn : GameStrings::kPanelOff));
}

// Built on the first call and kept for good; as it is never deleted, no destructor runs for it at
// exit.
const managed::Regex& NonDigits()
{
    static const managed::Regex* const s_Pattern = new managed::Regex(Str(GameStrings::kPanelDigitsPattern));
    return *s_Pattern;
}

// A plain, case-sensitive search: either word anywhere in the effect's name is enough. A missing
// effect gets the normal ground.
bool WantsAlternativeGround(const Ref<GameObject>& effect)
{
    if (IsNone(effect))
        return false;
    const std::string name = effect->get_name()->ToUtf8();
    return name.find(GameStrings::kPanelGroundWordFirst) != std::string::npos ||
           name.find(GameStrings::kPanelGroundWordSecond) != std::string::npos;
}

} // namespace

// DebugPanel.

DebugPanel::DebugPanel() : effects(EffectArray::Create(0)), intervalText(String::FromUtf16(kDefaultInterval)) {}

// currentIndex and effects are public fields that can change independently, so the index is
// checked on each call instead of being trusted from the last paging.
Ref<GameObject> DebugPanel::CurrentEffect() const
{
    const int32_t count = EffectCount();
    if (count == 0 || currentIndex < 0 || currentIndex >= count)
        return {};
    return (*effects)[currentIndex];
}

void DebugPanel::Update()
{
    if (Input::GetKeyDown(kKeyLeftArrow))
        Previous();
    if (Input::GetKeyDown(kKeyRightArrow))
        Next();
    // One test for all three buttons: two pressed in the same frame still place a single effect.
    if (Input::GetMouseButtonDown(0) || Input::GetMouseButtonDown(1) || Input::GetMouseButtonDown(2))
        SpawnUnderPointer();
    HandleKeys();
}

void DebugPanel::OnGUI()
{
    const float width = static_cast<float>(VelmoEngine::Screen::get_width()) - 2.0f * kAreaX;
    const Ref<GUILayout::OptionArray> none = GUILayout::OptionArray::Create(0);
    GUILayout::BeginArea(VelmoEngine::Rect(kAreaX, kAreaY, width, kAreaHeight));

    GUILayout::BeginHorizontal(none);
    if (GUILayout::Button(Str(GameStrings::kPanelPrevious), Wide(kPagingWidth)))
        Previous();
    GUILayout::Label(CurrentLabel(), Wide(kLabelWidth));
    if (GUILayout::Button(Str(GameStrings::kPanelNext), Wide(kPagingWidth)))
        Next();
    GUILayout::EndHorizontal();

    GUILayout::BeginHorizontal(none);
    if (GUILayout::Button(Switch(GameStrings::kPanelOrbit, OrbitAround::orbitEnabled), Wide(kSwitchWidth)))
        ToggleOrbit();
    if (GUILayout::Button(Switch(GameStrings::kPanelRepeat, repeatOn), Wide(kSwitchWidth)))
        ToggleRepeat();
    // The field's result passes through SetIntervalText on every GUI call, so typed text is
    // filtered before it is stored and shown again.
    SetIntervalText(GUILayout::TextField(intervalText, kIntervalMaxLength, Wide(kFieldWidth)));
    if (GUILayout::Button(Str(GameStrings::kPanelGround), Wide(kSwitchWidth)))
        ToggleGround();
    if (GUILayout::Button(Switch(GameStrings::kPanelSlowMotion, slowMotionOn), Wide(kSwitchWidth)))
        ToggleSlowMotion();
    GUILayout::EndHorizontal();

    GUILayout::EndArea();
}

void DebugPanel::Previous()
{
    // With 3 effects the index goes 2, 1, 0 and then back to 2. A stale index past the end, such
    // as 7, also lands on 2; without effects nothing changes.
    const int32_t count = EffectCount();
    if (count > 0)
        ShowCurrent(currentIndex <= 0 || currentIndex > count ? count - 1 : currentIndex - 1);
}

void DebugPanel::Next()
{
    // With 3 effects, index 2 wraps to 0, and so does any index out of range, such as -1 or 9.
    const int32_t count = EffectCount();
    if (count > 0)
        ShowCurrent(currentIndex < 0 || currentIndex >= count - 1 ? 0 : currentIndex + 1);
}

void DebugPanel::ShowCurrent(int32_t index)
{
    currentIndex = index;
    // The index has already moved by now, so a panel without a renderer still pages and only the
    // material change is left out.
    const Ref<VelmoEngine::Renderer> ground = GetComponent<VelmoEngine::Renderer>();
    if (IsNone(ground))
        return;
    ground->set_material(WantsAlternativeGround(CurrentEffect()) ? alternativeGroundMaterial : groundMaterial);
}

void DebugPanel::ToggleOrbit()
{
    OrbitAround::orbitEnabled = !OrbitAround::orbitEnabled;
}

void DebugPanel::ToggleRepeat()
{
    repeatOn = !repeatOn;
    // Start and stop use the same routine name, so no handle to the running loop is kept. sweepX
    // is not reset here: a sweep switched on again continues where it stopped.
    if (repeatOn)
        StartCoroutine(Str(GameStrings::kPanelSpawnLoopRoutine));
    else
        StopCoroutine(Str(GameStrings::kPanelSpawnLoopRoutine));
}

void DebugPanel::SetIntervalText(Ref<String> text)
{
    if (!text)
        text = String::FromUtf16(u"");
    // Filtering comes before cutting, so removed characters don't count towards the length limit.
    // An empty result is stored as it is; SpawnLoop judges it when it next parses the interval.
    Ref<String> digits = NonDigits().Replace(text, String::FromUtf16(u""));
    if (digits->GetLength() > kIntervalMaxLength)
        digits = digits->Substring(0, kIntervalMaxLength);
    intervalText = digits;
}

void DebugPanel::ToggleGround()
{
    const Ref<VelmoEngine::Renderer> ground = GetComponent<VelmoEngine::Renderer>();
    if (IsSome(ground))
        ground->set_enabled(!ground->get_enabled());
}

void DebugPanel::ToggleSlowMotion()
{
    // Switching off sets the scale to 1, not to whatever it was before slow motion.
    slowMotionOn = !slowMotionOn;
    VelmoEngine::Time::set_timeScale(slowMotionOn ? kSlowMotionScale : 1.0f);
}

// The copy takes the prefab's own rotation; only the position comes from the caller. A none result
// means nothing was placed, and callers must check for it before using the object.
Ref<GameObject> DebugPanel::SpawnAt(Vector3 position)
{
    const Ref<GameObject> effect = CurrentEffect();
    if (IsNone(effect))
        return {};
    return managed::As<GameObject>(VelmoEngine::Object::Instantiate(Ref<VelmoEngine::Object>(effect), position,
                                                                     effect->get_transform()->get_rotation()));
}

Ref<String> DebugPanel::CurrentLabel()
{
    const Ref<GameObject> effect = CurrentEffect();
    return IsSome(effect) ? effect->get_name() : Str(GameStrings::kPanelNoEffect);
}

void DebugPanel::SpawnUnderPointer()
{
    const Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    if (IsNone(camera) || IsNone(groundCollider))
        return;
    const VelmoEngine::Ray ray = camera->ScreenPointToRay(Input::get_mousePosition());
    VelmoEngine::RaycastHit hit;
    // The ray is tested on groundCollider alone, so other colliders in front of the ground don't
    // stop a placement. A miss places nothing.
    if (groundCollider->Raycast(ray, hit, kPointerRayLength))
        SpawnAt(Vector3::op_Addition(hit.get_point(), spawnOffset));
}

Ref<managed::IEnumerator> DebugPanel::SpawnLoop()
{
    for (;;)
    {
        // Made where the prefab stands, then moved about the panel keeping the prefab's height.
        const Vector3 origin = get_transform()->get_position();
        // Read again each round, so paging while the loop runs changes the next placement. Without
        // an effect the round places nothing but still waits.
        const Ref<GameObject> effect = CurrentEffect();
        const Vector3 own = IsSome(effect) ? effect->get_transform()->get_position() : Vector3();
        if (const Ref<GameObject> placed = SpawnAt(own); IsSome(placed))
        {
            const Ref<VelmoEngine::Transform> moved = placed->get_transform();
            // This height is added to the panel's own position: a prefab at y 0.5 under a panel at
            // y 1 ends up at 1.5.
            const float height = moved->get_position().y;
            if (sweep)
            {
                moved->set_position(Vector3::op_Addition(origin, Vector3(sweepX, height, 0.0f)));
                // With the default range 10 and step 2 the objects land at x offsets 10, 8 and so
                // on down to -10; the next value, -12, is below -range and starts again at 10.
                // That makes 11 places per sweep.
                sweepX -= sweepStep;
                if (sweepX < -range)
                    sweepX = range;
            }
            else
            {
                const float x = VelmoEngine::Random::Range(-range, range);
                const float z = VelmoEngine::Random::Range(-range, range);
                moved->set_position(Vector3::op_Addition(origin, Vector3(x, height, z)));
            }
        }
        float seconds = 0.0f;
        // Parsed after the placement in each round, so a newly typed interval counts from the next
        // wait, and unusable text ends the loop only after one more object was placed. Clearing
        // repeatOn keeps the button's state true and lets the next press start the loop again.
        if (!managed::TryParseSingle(intervalText, seconds))
        {
            VelmoEngine::Debug::LogError(std::string(GameStrings::kPanelIntervalNotNumber) +
                                         (intervalText ? intervalText->ToUtf8() : std::string()));
            repeatOn = false;
            co_return;
        }
        co_yield VelmoEngine::WaitForSeconds::Create(seconds);
    }
}

// EffectListPanel.

EffectListPanel::EffectListPanel() : spawned(managed::New<ObjectList>()) {}

void EffectListPanel::Start()
{
    StartCoroutine(Str(GameStrings::kPanelCleanUpRoutine));
}

// Catches clicks and the spawn loop alike, as both call the virtual method. Failed placements are
// not recorded.
Ref<GameObject> EffectListPanel::SpawnAt(Vector3 position)
{
    const Ref<GameObject> placed = DebugPanel::SpawnAt(position);
    if (IsSome(placed))
        spawned->Add(placed);
    return placed;
}

void EffectListPanel::HandleKeys()
{
    if (Input::GetKeyDown(kKeyDelete))
        RemoveLast();
}

void EffectListPanel::RemoveLast()
{
    const int32_t count = spawned->GetCount();
    if (count == 0)
        return;
    // An entry whose object was already destroyed elsewhere is just dropped, so that call destroys
    // nothing visible.
    const Ref<GameObject> last = (*spawned)[count - 1];
    spawned->RemoveAt(count - 1);
    if (IsSome(last))
        VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(last));
}

Ref<managed::IEnumerator> EffectListPanel::CleanUpList()
{
    for (;;)
    {
        co_yield VelmoEngine::WaitForSeconds::Create(kCleanUpInterval);
        // Runs backwards because RemoveAt moves the later entries down: going forwards, removing
        // entry 1 would put entry 2 in its place and skip it.
        for (int32_t i = spawned->GetCount() - 1; i >= 0; --i)
            if (IsNone((*spawned)[i]))
                spawned->RemoveAt(i);
    }
}

// EffectNamesPanel.

EffectNamesPanel::EffectNamesPanel()
{
    constexpr int32_t count = static_cast<int32_t>(std::size(GameStrings::kPanelEffectNames));
    effectNames = NameArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*effectNames)[i] = Str(GameStrings::kPanelEffectNames[i]);
}

Ref<String> EffectNamesPanel::CurrentLabel()
{
    // The effect itself must exist too; otherwise the base class's text for no effect shows
    // instead of a name that stands for nothing.
    if (effectNames && currentIndex >= 0 && currentIndex < effectNames->GetLength() && IsSome(CurrentEffect()))
        return (*effectNames)[currentIndex];
    return DebugPanel::CurrentLabel();
}

void DeclareDebugPanels(managed::Image& image)
{
    managed::DeclareScriptClasses<DebugPanel, EffectPanel, EffectListPanel, EffectNamesPanel>(image);
}

} // namespace Game
