#pragma once
// The game's button: a mesh sprite that, once its touch picker pressed it, follows the pointer (the mouse on the
// mouse platforms, the first touch on the touch platforms) and raises six events: Hold, Up, Down, Hover, Exit and
// Drag. Each event may play a clip on the sprite, play a sound, show its state texture and send the message
// "<object name><suffix>" with its target object to the picker's game object.
//
// The sprite has one countdown timer: a clip's length, then the state texture's half second, are waited on it, and
// a later event replaces a wait still running (its completion or message is dropped).

#include "Game/Core/CountdownTimer.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace Game {

class TouchPicker;

// "TouchableSprite+TouchEvent": what one event does, stored with the scene.
class TouchEvent final : public managed::Object
{
    VELMO_MEMBERS(TouchEvent)
    VELMO_FIELDS(managed::kFieldPublic, target, targetName, texture, clip, sound, sendMessage)

public:
    managed::Ref<VelmoEngine::GameObject> target;  // the message's argument; found by targetName at start-up
    managed::Ref<managed::String> targetName;      // empty (or none) for no target
    managed::Ref<VelmoEngine::Texture> texture;    // shown when the event completes; none keeps the texture
    managed::Ref<VelmoEngine::AnimationClip> clip;
    managed::Ref<VelmoEngine::AudioClip> sound;
    bool sendMessage = false;
};

// "TouchableSprite+WaitOneSecondRoutine": yields one WaitForSeconds(1) and ends. Not restartable.
class WaitOneSecondRoutine final : public managed::Object, public managed::IEnumerator, public managed::IDisposable
{
    VELMO_MEMBERS(WaitOneSecondRoutine)
    VELMO_INTERFACES(managed::IEnumerator, managed::IDisposable)
    VELMO_FIELDS(0, current, state)
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
    VELMO_METHODS(Reset, Dispose)

public:
    bool MoveNext() override;
    managed::Ref<managed::Object> Current() const override { return current; }
    void Dispose() override { state = kFinished; }
    // Raises NotSupportedException.
    void Reset() override;

    static constexpr int32_t kStart = 0;
    static constexpr int32_t kWaited = 1;
    static constexpr int32_t kFinished = -1;

    managed::Ref<managed::Object> current;
    int32_t state = kStart;
};

class TouchableSprite : public MeshSpriteBase
{
    VELMO_SCRIPT("Game", TouchableSprite, MeshSpriteBase)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, timer)
    VELMO_FIELDS(managed::kFieldPublic, stateName, hold, up, down, hover, exit, drag, pointerState,
        lastPointerPosition, pressed, started)
    VELMO_METHODS(Press, ResetTouchState, ShowStateTexture, CompleteHold, CompleteUp, CompleteDown, CompleteHover,
        CompleteExit, CompleteDrag, SendHold, SendUp, SendDown, SendHover, SendExit, SendDrag, UpdatePointer,
        WaitOneSecond, NoOperation)

public:
    // The events, in the order of their records.
    enum class TouchEventKind : int32_t
    {
        Hold = 0,
        Up = 1,
        Down = 2,
        Hover = 3,
        Exit = 4,
        Drag = 5,
    };
    static constexpr int32_t kEventCount = 6;

    enum PointerState : int32_t
    {
        Idle = 0,
        Armed = 1,
        Holding = 2,
    };

    // Where a pick at a screen point landed.
    enum class PickResult
    {
        None,
        Self,
        Other,
    };

    TouchableSprite();

    // The base's start-up, then not pressed and idle; in play mode the countdown timer, and each event's target
    // by its name.
    void Initialize() override;
    // UpdatePointer.
    void Tick() override;

    void Press() { pressed = true; }
    // Not pressed, not started, idle, and the normal texture back.
    void ResetTouchState();
    // The state texture of the event named by stateName, when it has one.
    void ShowStateTexture();

    void CompleteHold() { Complete(TouchEventKind::Hold); }
    void CompleteUp() { Complete(TouchEventKind::Up); }
    void CompleteDown() { Complete(TouchEventKind::Down); }
    void CompleteHover() { Complete(TouchEventKind::Hover); }
    void CompleteExit() { Complete(TouchEventKind::Exit); }
    void CompleteDrag() { Complete(TouchEventKind::Drag); }
    void SendHold() { Send(TouchEventKind::Hold); }
    void SendUp() { Send(TouchEventKind::Up); }
    void SendDown() { Send(TouchEventKind::Down); }
    void SendHover() { Send(TouchEventKind::Hover); }
    void SendExit() { Send(TouchEventKind::Exit); }
    void SendDrag() { Send(TouchEventKind::Drag); }

    // The pointer state machine, once a frame while pressed.
    void UpdatePointer();
    // A new WaitOneSecondRoutine, not started.
    managed::Ref<managed::IEnumerator> WaitOneSecond();
    void NoOperation() {}

    // The record of an event (created with the sprite; stored data may replace it, never with none).
    const managed::Ref<TouchEvent>& EventRecord(TouchEventKind kind) const;
    // The touchable sprite nearest the sprite camera under the screen point (the smallest world z).
    PickResult Pick(float x, float y, managed::Ref<TouchableSprite>& other);

    // Application.platform's codes.
    static bool IsMousePlatform(int32_t platform);
    static bool IsTouchPlatform(int32_t platform);

    // The clip's completion waits its length; a state texture shows this long before the message.
    static constexpr float kStateTextureSeconds = 0.5f;

    managed::Ref<CountdownTimer> timer;
    managed::Ref<managed::String> stateName;
    managed::Ref<TouchEvent> hold;
    managed::Ref<TouchEvent> up;
    managed::Ref<TouchEvent> down;
    managed::Ref<TouchEvent> hover;
    managed::Ref<TouchEvent> exit;
    managed::Ref<TouchEvent> drag;
    int32_t pointerState = Idle;
    VelmoEngine::Vector3 lastPointerPosition;
    bool pressed = false;
    bool started = false;

private:
    void Fire(TouchEventKind kind);
    void Complete(TouchEventKind kind);
    void Send(TouchEventKind kind);
    // On the timer with restart; at once without a timer.
    void Countdown(float seconds, TouchEventKind kind, bool sending);
    // The press ends: off every sprite, or onto another one.
    void Leave();
    void HandOver(const managed::Ref<TouchableSprite>& other);
    // Picks at the pointer and reacts: no sprite leaves, this one fires onSelf, another takes the press.
    void Follow(float x, float y, TouchEventKind onSelf);
    managed::Ref<TouchPicker> FindPicker();
};

// Declares the touch event record, TouchableSprite and its routine into image.
void DeclareTouchableSprite(managed::Image& image);

} // namespace Game
