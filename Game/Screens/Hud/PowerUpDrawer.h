#pragma once
// The HUD's power-up drawer: its buttons (one per available kind) on a strip that rests lowered and slides up
// when the player opens it. A running power-up pushes it further down; a touch elsewhere, the tower menu opening
// or a power-up's end lowers it again. Opened follows every opening (the slot controllers then clear their
// selection, the tower menu closes).

#include "Game/Core/CountdownTimer.h"
#include "Game/Screens/Hud/PowerUpKindButton.h"
#include "Game/Screens/Hud/ResourceNameList.h"
#include "Game/Screens/Widgets/MenuPanelBase.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class PowerUpDrawer : public MenuPanelBase<PowerUpKindButton>
{
    VELMO_SCRIPT("Game", PowerUpDrawer, MenuPanelBase<PowerUpKindButton>)
    VELMO_FIELDS(managed::kFieldPublic, root, backgroundSprite, moveDuration, itemStep)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, countdown, nameSource, backgroundTexture,
                 nudgeTween, lowerTween, raiseTween, Opened, homePosition, loweredPosition, lastIndex, blocked,
                 openedByPlayer, frozen, moving, itemIds, itemCount, listening, raised, closing)
    VELMO_EVENTS(Opened)
    VELMO_METHODS(Awake, Start, OnEnable, OnDisable, Update, Raise, Lower, Nudge, Toggle, OnMoveDone, RefreshIds,
                  IsOpenedByPlayer, IsFrozen, IsOpen, SetOpen, Open, Close, RefreshButtons, RaiseScreenEvent,
                  OnCountdownDone, OnPowerUpActivated, OnPowerUpFinished, OnMenuShown, OnLevelBegun, OnLevelQuit,
                  OnOverlayOpened, OnOverlayClosed, OnResumed, SetBlocked, IsBlocked, IsMoving)
    VELMO_GETTERS(DrawerTransform)

public:
    using Handler = managed::Func<void()>;
    using KindArray = managed::Array<int32_t>;
    using Base = MenuPanelBase<PowerUpKindButton>;

    // How far below its home the drawer rests, and how much further a running power-up pushes it.
    static constexpr float kLoweredDrop = 0.215f;
    static constexpr float kNudgeDrop = 0.13f;
    // One button per power-up kind.
    static constexpr int32_t kCapacity = 6;
    static constexpr int32_t kEaseKind = 16;
    // The screen's fractions that never close it: the drawer's strip, and the top-right corner.
    static constexpr float kStripRight = 0.16f;
    static constexpr float kCornerLeft = 0.7f;
    static constexpr float kCornerBottom = 0.94f;

    // ---- Engine messages ----
    // Lowered at once, the three move tables made.
    void Awake();
    // The buttons made from the template and shown for the available kinds.
    void Start();
    void OnEnable();
    void OnDisable();
    // A touch outside the open drawer lowers it.
    void Update();

    // ---- Moves ----
    // Each is ignored while a move runs.
    void Raise();
    void Lower();
    // Back to the resting place, 0.13 lower still when deep; ignored before a level's content starts.
    void Nudge(bool deep);
    // The drawer's button: lowered when open, else opened; ignored while a tile turns, blocked or moving.
    void Toggle();
    // Every move's finish.
    void OnMoveDone();

    // ---- The panel ----
    // The buttons for the available kinds, shown; Opened follows.
    void Open();
    void Close() { Hide(); }
    // Shown and raised: the panel's container alone stays on once the buttons were first shown.
    bool IsOpen() { return raised && (VelmoEngine::IsNone(container) || Base::IsOpen()); }
    // Shown and raised, or lowered, at once (no move); Opened raised by hand.
    void SetOpen(bool isOpen);
    void RaiseScreenEvent() { Opened.Raise(); }
    // The available kinds as item ids; the background takes its texture.
    void RefreshIds();
    // The laid-out buttons brought up to date.
    void RefreshButtons();
    // The first itemCount buttons on, a step apart from the template, each with its kind.
    void Layout() override;

    bool IsOpenedByPlayer() const { return openedByPlayer; }
    bool IsFrozen() const { return frozen; }
    bool IsMoving() const { return moving; }
    // The tutorial's lock: a blocked drawer is never moved by touches or its button.
    void SetBlocked(bool value) { blocked = value; }
    bool IsBlocked() const { return blocked; }
    // The moving strip: root's parent (the drawer's own transform without a root).
    managed::Ref<VelmoEngine::Transform> get_DrawerTransform();

    void add_Opened(managed::Ref<Handler> handler) { Opened.Add(handler); }
    void remove_Opened(managed::Ref<Handler> handler) { Opened.Remove(handler); }
    // Opened's older name.
    void add_ScreenEvent(managed::Ref<Handler> handler) { Opened.Add(handler); }
    void remove_ScreenEvent(managed::Ref<Handler> handler) { Opened.Remove(handler); }

    // ---- Handlers ----
    void OnCountdownDone();
    void OnPowerUpActivated();
    void OnPowerUpFinished();
    void OnMenuShown();
    void OnLevelBegun();
    void OnLevelQuit();
    void OnOverlayOpened();
    void OnOverlayClosed();
    void OnResumed();

    managed::Ref<VelmoEngine::Component> root;
    managed::Ref<MeshSpriteBase> backgroundSprite;
    float moveDuration = 0.3f;
    // The world offset from one button to the next.
    VelmoEngine::Vector3 itemStep{0.0f, 0.12f, 0.0f};
    managed::Ref<CountdownTimer> countdown;
    managed::Ref<ResourceNameList> nameSource;
    managed::Ref<VelmoEngine::Texture> backgroundTexture;
    managed::Ref<managed::Hashtable> nudgeTween;
    managed::Ref<managed::Hashtable> lowerTween;
    managed::Ref<managed::Hashtable> raiseTween;
    managed::EventField<void()> Opened;
    VelmoEngine::Vector3 homePosition;
    VelmoEngine::Vector3 loweredPosition;
    int32_t lastIndex = -1;
    bool blocked = false;
    bool openedByPlayer = false;
    bool frozen = false;
    bool moving = false;
    managed::Ref<KindArray> itemIds;
    int32_t itemCount = 0;
    bool listening = false;
    // Open: from a raise until a lowering move has ended (a tap during the way down still meets an open drawer).
    bool raised = false;
    bool closing = false;

private:
    void Listen(bool on);
    void Move(const managed::Ref<managed::Hashtable>& table);
    int32_t UnlockedSlots() const;
};

} // namespace Game
