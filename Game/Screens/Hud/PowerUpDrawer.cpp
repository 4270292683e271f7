/*
 * Slides a strip of power-up buttons between a home and a lowered position and decides when it may
 * move. Input and game events end in Raise, Lower or Nudge, which hand a prepared tween table to
 * Move; the tween's finish comes back as OnMoveDone. Move sets the moving flag and OnMoveDone
 * clears it, so requests made during a slide are dropped, not queued. The raised flag stays set
 * until a closing move has ended, so the drawer still counts as open on the way down. Awake must
 * run before any move, since it measures the positions and builds the tables.
 */
#include "Game/Screens/Hud/PowerUpDrawer.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Core/Quality.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/ScreenTexts.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

namespace drawer_detail {

Ref<managed::Hashtable> DrawerMoveTable(Vector3 place, float duration, const Ref<VelmoEngine::GameObject>& self)
{
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kPlace, place);
    Tween::Table::Write(table, kDuration, duration);
    Tween::Table::Write(table, kEasing, PowerUpDrawer::kEaseKind);
    Tween::Table::Set(table, kOnFinish, managed::String::FromUtf8(std::string(ScreenTexts::kDrawerMoveDone)));
    // The finish message goes to the drawer's own object, because the object being moved can be
    // root's parent instead.
    Tween::Table::Set(table, kOnFinishHost, Ref<managed::Object>(self));
    return table;
}

// The level's content has not started before a level runs.
bool DrawerLevelRunning()
{
    const Ref<LevelsManager> levels = HudReferences::Existing<LevelsManager>();
    return levels && levels->get_LevelIndex() >= 0;
}

// A texture by resource name, the quality's variant first; none for a missing name or a non-texture.
Ref<VelmoEngine::Texture> DrawerLoadTexture(const Ref<managed::String>& name)
{
    if (!name || name->ToUtf8().empty())
        return nullptr;
    const Ref<managed::String> suffix = Quality::GetAssetSuffix();
    Ref<VelmoEngine::Texture> texture;
    if (suffix)
        texture = managed::As<VelmoEngine::Texture>(
            VelmoEngine::Resources::Load(managed::String::FromUtf8(name->ToUtf8() + suffix->ToUtf8())));
    if (VelmoEngine::IsNone(texture))
        texture = managed::As<VelmoEngine::Texture>(VelmoEngine::Resources::Load(name));
    return VelmoEngine::IsSome(texture) ? texture : nullptr;
}

} // namespace drawer_detail

using namespace drawer_detail;

Ref<VelmoEngine::Transform> PowerUpDrawer::get_DrawerTransform()
{
    if (VelmoEngine::IsSome(root))
        if (const Ref<VelmoEngine::Transform> parent = root->get_transform()->get_parent(); VelmoEngine::IsSome(parent))
            return parent;
    return get_transform();
}

void PowerUpDrawer::Awake()
{
    countdown = get_gameObject()->GetComponent<CountdownTimer>();
    if (VelmoEngine::IsNone(countdown))
        countdown = get_gameObject()->AddComponent<CountdownTimer>();
    nameSource = get_gameObject()->GetComponent<ResourceNameList>();
    // Later code tests nameSource with a plain null check, so a reference that fails IsSome is
    // turned into a real null here.
    if (VelmoEngine::IsNone(nameSource))
        nameSource = nullptr;
    capacity = kCapacity;
    const Ref<VelmoEngine::Transform> drawer = get_DrawerTransform();
    // The position set in the scene counts as the open one and must be read before the strip is
    // lowered. With home y at 0.5 the strip rests at 0.285, and a deep nudge takes it to 0.155.
    homePosition = drawer->get_position();
    loweredPosition = Vector3::op_Subtraction(homePosition, Vector3(0.0f, kLoweredDrop, 0.0f));
    drawer->set_position(loweredPosition);
    const Ref<VelmoEngine::GameObject> self = get_gameObject();
    // The nudge has a table of its own because Nudge overwrites its place, while Raise and Lower
    // reuse theirs unchanged.
    nudgeTween = DrawerMoveTable(loweredPosition, moveDuration, self);
    lowerTween = DrawerMoveTable(loweredPosition, moveDuration, self);
    raiseTween = DrawerMoveTable(homePosition, moveDuration, self);
}

void PowerUpDrawer::Start()
{
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    itemIds = powerUps ? powerUps->GetAvailableKinds() : nullptr;
    // Both limits count: with 8 kinds and a capacity of 6, 6 buttons are used; with 4 kinds, 4. No
    // manager gives none.
    itemCount = itemIds ? std::min(itemIds->GetLength(), capacity) : 0;
    kinds = itemIds;
    // A scene may give the buttons directly instead of a template to clone.
    if (VelmoEngine::IsSome(templateItem) || !options)
        Populate();
    Measure();
    Show();
}

void PowerUpDrawer::Move(const Ref<managed::Hashtable>& table)
{
    // Set before the tween starts; until OnMoveDone clears it, Raise, Lower, Nudge and Toggle
    // return without effect.
    moving = true;
    Tween::Tweener::MoveTo(get_DrawerTransform()->get_gameObject(), table);
}

void PowerUpDrawer::Raise()
{
    if (moving)
        return;
    openedByPlayer = true;
    raised = true;
    Move(raiseTween);
}

void PowerUpDrawer::Lower()
{
    if (moving)
        return;
    // raised stays true here; OnMoveDone drops it when it sees closing.
    closing = true;
    Move(lowerTween);
}

void PowerUpDrawer::Nudge(bool deep)
{
    if (!DrawerLevelRunning() || moving)
        return;
    const Vector3 place =
        deep ? Vector3::op_Subtraction(loweredPosition, Vector3(0.0f, kNudgeDrop, 0.0f)) : loweredPosition;
    closing = true;
    Tween::Table::Write(nudgeTween, Tween::Params::kPlace, place);
    Tween::Tweener::Stop(get_DrawerTransform()->get_gameObject());
    Move(nudgeTween);
    // The timer runs as long as the slide and then clears openedByPlayer, which Lower leaves
    // alone.
    if (VelmoEngine::IsSome(countdown))
        countdown->StartCountdown(moveDuration,
                                  CountdownTimer::Callback::Bind<&PowerUpDrawer::OnCountdownDone>(Ref<PowerUpDrawer>(this)));
}

void PowerUpDrawer::Toggle()
{
    if (blocked || moving)
        return;
    if (const Ref<RotatingTileManager> tiles = HudReferences::Existing<RotatingTileManager>();
        tiles && tiles->IsAnyTileTurning())
        return;
    if (IsOpen())
    {
        Nudge(false);
        return;
    }
    Open();
    Raise();
}

void PowerUpDrawer::OnMoveDone()
{
    moving = false;
    // A raise ends with closing false and stays open; a lowering or a nudge ends with it true and
    // counts as closed from here on.
    if (closing)
        raised = false;
    closing = false;
}

void PowerUpDrawer::OnCountdownDone()
{
    openedByPlayer = false;
    frozen = false;
}

void PowerUpDrawer::Update()
{
    if (blocked || !IsOpen() || frozen || VelmoEngine::Input::get_touchCount() < 1)
        return;
    const float width = static_cast<float>(VelmoEngine::Screen::get_width());
    const float height = static_cast<float>(VelmoEngine::Screen::get_height());
    if (width <= 0.0f || height <= 0.0f)
        return;
    const VelmoEngine::Vector2 touch = VelmoEngine::Input::GetTouch(0).get_position();
    const float x = touch.x / width;
    const float y = touch.y / height;
    // Touches are compared as screen fractions. A touch at (0.5, 0.5) closes the drawer, and so
    // does (0.5, 0.97), left of the corner; (0.1, 0.5) is on the strip and (0.8, 0.97) in the
    // corner, so both leave it open.
    if (x > kStripRight && (y < kCornerBottom || x < kCornerLeft))
        Nudge(false);
}

// ---- The panel ----

void PowerUpDrawer::Open()
{
    RefreshIds();
    Show();
    Opened.Raise();
}

void PowerUpDrawer::SetOpen(bool isOpen)
{
    // The container is switched on for opening but left on for closing; raised alone then makes
    // IsOpen false.
    if (VelmoEngine::IsSome(container) && isOpen)
        container->get_gameObject()->SetActive(true);
    raised = isOpen;
    closing = false;
    openedByPlayer = isOpen;
    get_DrawerTransform()->set_position(isOpen ? homePosition : loweredPosition);
}

void PowerUpDrawer::Layout()
{
    const Vector3 start = TemplatePosition();
    for (int32_t i = 0; i < itemCount; ++i)
        if (const Ref<PowerUpKindButton> button = ActivateItem(i))
        {
            // The place follows the index, so an item that could not be activated leaves its gap.
            // With the default step of 0.12, the button at index 2 sits 0.24 above the template
            // position.
            button->get_transform()->set_position(
                Vector3::op_Addition(start, Vector3::op_Multiply(itemStep, static_cast<float>(i))));
            AssignKind(i);
        }
}

void PowerUpDrawer::RefreshIds()
{
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    itemIds = powerUps ? powerUps->GetAvailableKinds() : nullptr;
    itemCount = itemIds ? std::min(itemIds->GetLength(), capacity) : 0;
    kinds = itemIds;
    if (VelmoEngine::IsSome(backgroundSprite))
        backgroundSprite->set_Texture(VelmoEngine::IsSome(backgroundTexture) ? backgroundTexture : nullptr);
}

void PowerUpDrawer::RefreshButtons()
{
    RefreshIds();
    Relayout();
}

int32_t PowerUpDrawer::UnlockedSlots() const
{
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    return powerUps ? powerUps->get_UnlockedKindCount() : 0;
}

// ---- Subscriptions ----

void PowerUpDrawer::OnEnable()
{
    frozen = false;
    Listen(true);
}

void PowerUpDrawer::OnDisable()
{
    Listen(false);
}

void PowerUpDrawer::Listen(bool on)
{
    // Keeps enable and disable paired: a second call with the same value would otherwise add each
    // handler twice.
    if (on == listening)
        return;
    const Ref<PowerUpDrawer> self(this);
    if (!on || PowerUpManager::get_IsAvailable())
        if (const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>())
            for (int32_t kind = 0; kind < kCapacity; ++kind)
            {
                // The handlers take no argument, so one pair of methods serves kinds 0 to 5,
                // whether available yet or not.
                const Ref<Handler> activated = Handler::Bind<&PowerUpDrawer::OnPowerUpActivated>(self);
                const Ref<Handler> finished = Handler::Bind<&PowerUpDrawer::OnPowerUpFinished>(self);
                if (on)
                {
                    powerUps->AddActivatedHandler(kind, activated);
                    powerUps->AddFinishedHandler(kind, finished);
                }
                else
                {
                    powerUps->RemoveActivatedHandler(kind, activated);
                    powerUps->RemoveFinishedHandler(kind, finished);
                }
            }
    if (VelmoEngine::IsSome(get_gameObject()))
        if (const Ref<TowerPopupMenu> menu = get_gameObject()->GetComponent<TowerPopupMenu>(); VelmoEngine::IsSome(menu))
        {
            if (on)
                menu->add_MenuShown(Handler::Bind<&PowerUpDrawer::OnMenuShown>(self));
            else
                menu->remove_MenuShown(Handler::Bind<&PowerUpDrawer::OnMenuShown>(self));
        }
    // With the game manager gone there is nothing to detach from, but the flag must still fall, or
    // the next OnEnable would return early and add no handlers.
    if (!on && !GameManager::get_Exists())
    {
        listening = false;
        return;
    }
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
        if (on)
        {
            game->add_LevelBegun(Handler::Bind<&PowerUpDrawer::OnLevelBegun>(self));
            game->add_LevelQuit(Handler::Bind<&PowerUpDrawer::OnLevelQuit>(self));
            game->add_OverlayOpened(Handler::Bind<&PowerUpDrawer::OnOverlayOpened>(self));
            game->add_OverlayClosed(Handler::Bind<&PowerUpDrawer::OnOverlayClosed>(self));
            game->add_Resumed(Handler::Bind<&PowerUpDrawer::OnResumed>(self));
        }
        else
        {
            game->remove_LevelBegun(Handler::Bind<&PowerUpDrawer::OnLevelBegun>(self));
            game->remove_LevelQuit(Handler::Bind<&PowerUpDrawer::OnLevelQuit>(self));
            game->remove_OverlayOpened(Handler::Bind<&PowerUpDrawer::OnOverlayOpened>(self));
            game->remove_OverlayClosed(Handler::Bind<&PowerUpDrawer::OnOverlayClosed>(self));
            game->remove_Resumed(Handler::Bind<&PowerUpDrawer::OnResumed>(self));
        }
    }
    listening = on;
}

void PowerUpDrawer::OnPowerUpActivated()
{
    Nudge(true);
}

void PowerUpDrawer::OnPowerUpFinished()
{
    if (UnlockedSlots() > 0)
        RefreshButtons();
    // Brings the strip up from the deep position to its resting place; dropped if a move is still
    // running.
    Lower();
}

void PowerUpDrawer::OnMenuShown()
{
    if (IsOpen())
        Nudge(false);
}

void PowerUpDrawer::OnLevelBegun()
{
    // The background index is the unlocked count less one: 3 unlocked kinds use name 2. lastIndex
    // starts at -1, so with nothing unlocked no texture is loaded, and an unchanged count loads
    // nothing again.
    const int32_t count = UnlockedSlots();
    if (count - 1 == lastIndex)
        return;
    lastIndex = count - 1;
    backgroundTexture = nameSource ? DrawerLoadTexture(nameSource->GetName(lastIndex)) : nullptr;
    if (VelmoEngine::IsSome(backgroundSprite))
        backgroundSprite->set_Texture(backgroundTexture);
}

void PowerUpDrawer::OnLevelQuit()
{
    // Placed directly, without a tween, so raised and closing, which OnMoveDone would settle, are
    // reset by hand.
    get_DrawerTransform()->set_position(loweredPosition);
    raised = false;
    closing = false;
    openedByPlayer = false;
    frozen = false;
}

void PowerUpDrawer::OnOverlayOpened()
{
    if (UnlockedSlots() > 0 && DrawerLevelRunning())
        Nudge(true);
}

void PowerUpDrawer::OnOverlayClosed()
{
    // A game that is still frozen, or no longer there, leaves the strip where it is.
    if (UnlockedSlots() > 0 && DrawerLevelRunning())
        if (const Ref<GameManager> game = GameManager::get_Exists() ? GameManager::get_Instance() : nullptr;
            game && !game->IsFrozen())
            Lower();
}

void PowerUpDrawer::OnResumed()
{
    // Start shows each button's icon again; counts and subscriptions stay as they are.
    if (options)
        for (const Ref<PowerUpKindButton>& button : *options)
            if (VelmoEngine::IsSome(button))
                button->Start();
}

} // namespace Game
