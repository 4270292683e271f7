/*
 * Carries a button sprite from press to message. While pressed is set, each Tick runs a pointer
 * state machine that picks under the pointer and fires events. An event passes through Fire,
 * Complete and Send: a clip's length is waited between the first two and the state texture's time
 * between the last two, both on the sprite's single timer. The numeric order of TouchEventKind
 * indexes the text, member and binder tables, so these must change together. The picker gets ready
 * back when the pointer leaves all sprites or the touch ends.
 */
#include "Game/Sprites/MeshSprites/TouchableSprite.h"

#include "Game/Core/SoundManager.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"
#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <array>
#include <string>
#include <string_view>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Object;
using TouchKind = TouchableSprite::TouchEventKind;

namespace {

// Ties the literal to the name the script class carries, so renaming only one of them stops the
// build.
static_assert(SpriteStrings::kTouchableSpriteClassName == std::string_view(TouchableSprite::kScriptName));

// Complete writes the key into stateName; Send appends the suffix to the object's name.
struct TouchEventTexts
{
    std::u16string_view key;
    std::u16string_view suffix;
};

// In event order; the state keys are the table every sprite looks stateName up in.
constexpr std::array<TouchEventTexts, TouchableSprite::kEventCount> kTouchEventTexts = {{
    {SpriteStrings::kTouchHoldKey, SpriteStrings::kTouchHoldSuffix},
    {SpriteStrings::kTouchUpKey, SpriteStrings::kTouchUpSuffix},
    {SpriteStrings::kTouchDownKey, SpriteStrings::kTouchDownSuffix},
    {SpriteStrings::kTouchHoverKey, SpriteStrings::kTouchHoverSuffix},
    {SpriteStrings::kTouchExitKey, SpriteStrings::kTouchExitSuffix},
    {SpriteStrings::kTouchDragKey, SpriteStrings::kTouchDragSuffix},
}};

// The index is not range-checked, so kind must be one of the six events: Down is 2 and gives
// "down" with "_Down".
const TouchEventTexts& TouchTextsOf(TouchKind kind)
{
    return kTouchEventTexts[static_cast<size_t>(kind)];
}

// The event a state key names; false for none and unknown keys.
bool TouchEventOfKey(const String* key, TouchKind& kind)
{
    if (!key)
        return false;
    // Keys must match exactly, letter case included; "exit" is found at index 4 and gives Exit.
    // With no match, kind keeps the caller's value.
    for (size_t i = 0; i < kTouchEventTexts.size(); ++i)
        if (key->GetChars() == kTouchEventTexts[i].key)
        {
            kind = static_cast<TouchKind>(i);
            return true;
        }
    return false;
}

using TouchCompletion = void (TouchableSprite::*)();
// Called directly when there is no timer. Entries follow the event order; a swapped pair would
// complete the wrong event.
constexpr std::array<TouchCompletion, TouchableSprite::kEventCount> kCompletions = {
    &TouchableSprite::CompleteHold,  &TouchableSprite::CompleteUp,   &TouchableSprite::CompleteDown,
    &TouchableSprite::CompleteHover, &TouchableSprite::CompleteExit, &TouchableSprite::CompleteDrag,
};
constexpr std::array<TouchCompletion, TouchableSprite::kEventCount> kSends = {
    &TouchableSprite::SendHold,  &TouchableSprite::SendUp,   &TouchableSprite::SendDown,
    &TouchableSprite::SendHover, &TouchableSprite::SendExit, &TouchableSprite::SendDrag,
};

// The delegate a countdown calls: a member bound to the sprite.
template <TouchCompletion F>
Ref<CountdownTimer::Callback> TouchBindCompletion(TouchableSprite* sprite)
{
    return CountdownTimer::Callback::Bind<F>(Ref<TouchableSprite>(sprite));
}

using TouchBinder = Ref<CountdownTimer::Callback> (*)(TouchableSprite*);
// Bind takes the member as a template argument, so a kind known only at run time has to choose
// among ready-made instantiations.
constexpr std::array<TouchBinder, TouchableSprite::kEventCount> kCompletionBinders = {
    &TouchBindCompletion<&TouchableSprite::CompleteHold>,  &TouchBindCompletion<&TouchableSprite::CompleteUp>,
    &TouchBindCompletion<&TouchableSprite::CompleteDown>,  &TouchBindCompletion<&TouchableSprite::CompleteHover>,
    &TouchBindCompletion<&TouchableSprite::CompleteExit>,  &TouchBindCompletion<&TouchableSprite::CompleteDrag>,
};
constexpr std::array<TouchBinder, TouchableSprite::kEventCount> kSendBinders = {
    &TouchBindCompletion<&TouchableSprite::SendHold>,  &TouchBindCompletion<&TouchableSprite::SendUp>,
    &TouchBindCompletion<&TouchableSprite::SendDown>,  &TouchBindCompletion<&TouchableSprite::SendHover>,
    &TouchBindCompletion<&TouchableSprite::SendExit>,  &TouchBindCompletion<&TouchableSprite::SendDrag>,
};

} // namespace

// The first call goes from kStart to kWaited and returns true with the wait in current; the second
// finds kWaited, ends in kFinished and returns false, as does every later call.
bool WaitOneSecondRoutine::MoveNext()
{
    const int32_t was = state;
    // Marked finished before the wait is created, so an exception there leaves the routine ended
    // instead of ready to run again.
    state = kFinished;
    if (was != kStart)
        return false;
    current = VelmoEngine::WaitForSeconds::Create(1.0f);
    state = kWaited;
    return true;
}

void WaitOneSecondRoutine::Reset()
{
    managed::Throw(managed::New<managed::NotSupportedException>("Specified method is not supported."));
}

TouchableSprite::TouchableSprite()
    : stateName(""_s),
      hold(managed::New<TouchEvent>()),
      up(managed::New<TouchEvent>()),
      down(managed::New<TouchEvent>()),
      hover(managed::New<TouchEvent>()),
      exit(managed::New<TouchEvent>()),
      drag(managed::New<TouchEvent>())
{
}

// A code in neither this list nor the touch list, such as 4, leaves a pressed sprite idle without
// firing anything.
bool TouchableSprite::IsMousePlatform(int32_t platform)
{
    switch (platform)
    {
    case 0: case 1: case 2: case 3: case 5: case 7:
        return true;
    default:
        return false;
    }
}

bool TouchableSprite::IsTouchPlatform(int32_t platform)
{
    return platform == 8 || platform == 11 || platform == 22;
}

// Returns a reference to the member itself, so a caller that goes on using the record after
// running message receivers takes its own Ref. Drag leaves the switch to share the final return.
const Ref<TouchEvent>& TouchableSprite::EventRecord(TouchKind kind) const
{
    switch (kind)
    {
    case TouchKind::Hold: return hold;
    case TouchKind::Up: return up;
    case TouchKind::Down: return down;
    case TouchKind::Hover: return hover;
    case TouchKind::Exit: return exit;
    case TouchKind::Drag: break;
    }
    return drag;
}

void TouchableSprite::Initialize()
{
    MeshSpriteBase::Initialize();
    // Both fields are stored with the scene, so a saved value could otherwise start the sprite in
    // the middle of a press.
    pressed = false;
    pointerState = Idle;
    if (VelmoEngine::Application::get_isPlaying())
    {
        timer = GetComponent<CountdownTimer>();
        if (IsNone(timer))
        {
            // Turns whatever IsNone accepts into a plain null reference.
            timer.Reset();
            Ref<String> name = get_gameObject()->get_name();
            VelmoEngine::Debug::LogWarning(SpriteStrings::kTouchNoTimerWarning + name);
        }
    }
    // Runs outside play mode too. A nonempty targetName replaces the stored target with the result
    // of the search; without a name the stored target stays.
    for (int32_t i = 0; i < kEventCount; ++i)
    {
        const Ref<TouchEvent>& record = EventRecord(static_cast<TouchKind>(i));
        if (record && record->targetName && record->targetName->GetLength() > 0)
            record->target = VelmoEngine::GameObject::Find(record->targetName);
    }
}

void TouchableSprite::Tick()
{
    UpdatePointer();
}

// Fires no event, so no Exit message goes out, and stateName keeps its last key.
void TouchableSprite::ResetTouchState()
{
    pressed = false;
    started = false;
    pointerState = Idle;
    if (IsSome(normalTexture))
        set_Texture(normalTexture);
}

// Works from stateName, not from a parameter, so Complete must set the key first. A state without
// a texture leaves the one on show.
void TouchableSprite::ShowStateTexture()
{
    TouchKind kind = TouchKind::Hold;
    if (!TouchEventOfKey(stateName.Get(), kind))
        return;
    const Ref<TouchEvent>& record = EventRecord(kind);
    if (!record || IsNone(record->texture))
        return;
    set_Texture(record->texture);
    ApplyTexture();
}

// sending selects the step after the wait: false goes on to Complete, true to Send. With a timer,
// Countdown(0.5, Down, true) binds entry 2 of the send table, SendDown.
void TouchableSprite::Countdown(float seconds, TouchKind kind, bool sending)
{
    const size_t index = static_cast<size_t>(kind);
    if (IsNone(timer))
    {
        // No timer to wait on: the completion comes at once.
        (this->*(sending ? kSends : kCompletions)[index])();
        return;
    }
    timer->StartCountdownForced(seconds, (sending ? kSendBinders : kCompletionBinders)[index](this), true);
}

// With a timer, a 1.2 second clip and a state texture, Complete runs after 1.2 seconds and Send
// after 1.7. With neither clip nor texture, both run inside this call, before the sound starts.
void TouchableSprite::Fire(TouchKind kind)
{
    // An own Ref, because Complete can reach message receivers before the sound is read from the
    // record.
    const Ref<TouchEvent> record = EventRecord(kind);
    if (!record)
        return;
    if (IsSome(record->clip))
    {
        Ref<VelmoEngine::GameObject> self = get_gameObject();
        Ref<VelmoEngine::Animation> animation = self->GetComponent<VelmoEngine::Animation>();
        if (IsNone(animation))
            animation = self->AddComponent<VelmoEngine::Animation>();
        Ref<String> clipName = record->clip->get_name();
        if (!animation)
            VelmoEngine::Debug::LogError(SpriteStrings::kTouchNoAnimationError + clipName);
        else
        {
            // Clips are looked up by name: if the component already has one under this name, that
            // one plays and this clip is not added.
            if (IsNone(animation->GetClip(clipName)))
                animation->AddClip(record->clip, clipName);
            animation->Play(clipName);
        }
        // Counted even when no Animation could be had, so the event still completes.
        Countdown(record->clip->get_length(), kind, false);
    }
    else
        Complete(kind);
    if (IsSome(record->sound))
        if (Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->PlayOneShotDefault(record->sound);
}

void TouchableSprite::Complete(TouchKind kind)
{
    // Must come before ShowStateTexture, which finds the record through this key.
    stateName = Str(TouchTextsOf(kind).key);
    ShowStateTexture();
    const Ref<TouchEvent>& record = EventRecord(kind);
    if (record && IsSome(record->texture))
        Countdown(kStateTextureSeconds, kind, true);
    else
        Send(kind);
}

// Does nothing unless the record asks for a message and a picker is found. A sprite named Door
// calls Door_Up on the picker's object for Up.
void TouchableSprite::Send(TouchKind kind)
{
    const Ref<TouchEvent> record = EventRecord(kind);
    if (!record || !record->sendMessage)
        return;
    Ref<TouchPicker> picker = FindPicker();
    if (!picker)
        return;
    Ref<String> name = get_gameObject()->get_name();
    Ref<managed::Object> argument = IsNone(record->target) ? Ref<managed::Object>() : record->target;
    // No receiver is required, so a group may handle just the events it needs.
    picker->SendMessage(name + TouchTextsOf(kind).suffix, argument,
                        VelmoEngine::SendMessageOptions::DontRequireReceiver);
}

// Returns plain null for a picker that IsNone rejects, so callers can test the Ref directly.
Ref<TouchPicker> TouchableSprite::FindPicker()
{
    Ref<TouchPicker> found = PickerAs<TouchPicker>();
    return IsNone(found) ? Ref<TouchPicker>() : found;
}

TouchableSprite::PickResult TouchableSprite::Pick(float x, float y, Ref<TouchableSprite>& other)
{
    // Cleared first, so other is set only when the result is Other.
    other.Reset();
    Ref<VelmoEngine::Camera> camera = SpriteCamera();
    // Without the sprite camera nothing is under the pointer.
    if (IsNone(camera))
        return PickResult::None;
    Ref<TouchableSprite> best = TouchPicker::NearestTouchable(*camera, x, y).sprite;
    if (!best)
        return PickResult::None;
    // Compares game objects, not components.
    if (Object::op_Equality(best->get_gameObject().Get(), get_gameObject().Get()))
        return PickResult::Self;
    other = best;
    return PickResult::Other;
}

void TouchableSprite::Leave()
{
    Fire(TouchKind::Exit);
    started = false;
    // Lets the picker pick again; while ready is false it takes no new press.
    if (Ref<TouchPicker> picker = FindPicker())
        picker->ready = true;
    pressed = false;
    pointerState = Idle;
}

// The press moves on instead of ending, so the picker does not get ready back. It must hold the
// new sprite, since its Release resets the held one. Press only sets a flag; the other sprite
// fires Down from its own Tick.
void TouchableSprite::HandOver(const Ref<TouchableSprite>& other)
{
    if (Ref<TouchPicker> picker = FindPicker())
        picker->set_PickedObject(other->get_gameObject());
    Fire(TouchKind::Exit);
    started = false;
    pressed = false;
    pointerState = Idle;
    other->Press();
}

// onSelf is Hover while Armed and Drag while Holding. After None or Other this sprite is unpressed
// and Idle, so a caller must check pressed before it sets pointerState again.
void TouchableSprite::Follow(float x, float y, TouchKind onSelf)
{
    Ref<TouchableSprite> other;
    switch (Pick(x, y, other))
    {
    case PickResult::None: Leave(); break;
    case PickResult::Self: Fire(onSelf); break;
    case PickResult::Other: HandOver(other); break;
    }
}

// With the mouse the states run Idle, Armed, Holding and back to Armed on release; with touch they
// run Idle, Holding, Idle.
void TouchableSprite::UpdatePointer()
{
    if (!pressed)
        return;
    const int32_t platform = VelmoEngine::Application::get_platform();
    const bool mouse = IsMousePlatform(platform);
    const bool touch = IsTouchPlatform(platform);
    // The switch below then sees Holding in the same call, so a tap whose touch has already ended
    // gives Down, Hold and Up in one frame. started keeps Down and Hold from firing again on each
    // Tick.
    if (touch && !started)
    {
        started = true;
        Fire(TouchKind::Down);
        Fire(TouchKind::Hold);
        pointerState = Holding;
    }
    switch (pointerState)
    {
    case Idle:
        if (mouse)
        {
            Fire(TouchKind::Down);
            pointerState = Armed;
        }
        break;
    case Armed:
        if (!mouse)
            break;
        {
            const VelmoEngine::Vector3 position = VelmoEngine::Input::get_mousePosition();
            Follow(position.x, position.y, TouchKind::Hover);
        }
        // Also accepts a button that is already held, since the frame in which it went down may
        // have passed while the sprite was Idle.
        if (VelmoEngine::Input::GetMouseButtonDown(0) || VelmoEngine::Input::GetMouseButton(0))
        {
            Fire(TouchKind::Hold);
            // The position Holding compares the pointer with to detect a drag.
            lastPointerPosition = VelmoEngine::Input::get_mousePosition();
            // A press that just ended (left or handed over) stays idle, so its next press starts with Down.
            if (pressed)
                pointerState = Holding;
        }
        break;
    case Holding:
        if (mouse)
        {
            const VelmoEngine::Vector3 position = VelmoEngine::Input::get_mousePosition();
            if (VelmoEngine::Input::GetMouseButton(0) &&
                VelmoEngine::Vector3::op_Inequality(position, lastPointerPosition))
                Follow(position.x, position.y, TouchKind::Drag);
            else if (VelmoEngine::Input::GetMouseButtonUp(0))
            {
                Fire(TouchKind::Up);
                // The mouse still hovers after a release, so the sprite stays pressed and can be
                // held again without a new Down.
                pointerState = Armed;
            }
        }
        else if (touch && VelmoEngine::Input::get_touchCount() > 0)
        {
            const VelmoEngine::Touch first = VelmoEngine::Input::GetTouch(0);
            if (first.get_phase() == VelmoEngine::TouchPhase::Moved)
                Follow(first.get_position().x, first.get_position().y, TouchKind::Drag);
            else if (first.get_phase() == VelmoEngine::TouchPhase::Ended)
            {
                // A lifted finger cannot hover, so Up ends the whole press; clearing started lets
                // the next press fire Down again.
                Fire(TouchKind::Up);
                started = false;
                if (Ref<TouchPicker> picker = FindPicker())
                    picker->ready = true;
                pressed = false;
                pointerState = Idle;
            }
        }
        break;
    default:
        break;
    }
}

Ref<managed::IEnumerator> TouchableSprite::WaitOneSecond()
{
    return managed::New<WaitOneSecondRoutine>();
}

void DeclareTouchableSprite(managed::Image& image)
{
    using E = TouchEvent;
    // Serializable because the sprite's six event records are stored with the scene; the routine
    // below is only sealed.
    managed::ClassBuilder<E>(image, kSpritesNamespace, SpriteStrings::kTouchEventClassName,
                             managed::kClassSerializable | managed::kClassSealed).Members();
    using W = WaitOneSecondRoutine;
    managed::ClassBuilder<W>(image, kSpritesNamespace, SpriteStrings::kWaitOneSecondClassName, managed::kClassSealed).Members();
    managed::DeclareScriptClasses<TouchableSprite>(image);
}

} // namespace Game
