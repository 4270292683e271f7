// The base control's notifications: events, observer messages by name (with the class-wide method cache), the
// property notifications and raising or clearing events by name.
#include "GuiKit/Controls/dfControl.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/Controls/dfPooledComponentList.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Exception.h"

#include <string>
#include <unordered_map>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::Value;
using managed::ValueKind;

namespace ControlEventsDetail {

// One string object per message text, made on first use. Never destroyed: static destruction runs after the
// memory manager is gone, so the strings stay reachable instead.
const Ref<managed::String>& ControlMessageString(std::string_view text)
{
    // The key is the address of the text, not its characters, so a lookup hashes one pointer.
    // Callers must therefore pass text that lives for the whole run, as the KitTexts constants
    // given here do.
    static auto* const strings = new std::unordered_map<const char*, Ref<managed::String>>();
    // operator[] puts an empty Ref in for an unknown address, which the null test below reads as
    // first use.
    Ref<managed::String>& slot = (*strings)[text.data()];
    if (!slot)
        slot = Str(text);
    // The reference stays good while later messages are added: an unordered_map keeps its elements
    // in place when it rehashes.
    return slot;
}

// A field of a callback type; an event whose delegate type is undeclared is known by the delegate it holds.
bool IsControlCallbackField(const managed::Field& field, managed::Object* instance)
{
    // A static field belongs to the class, so clearing it for one control would clear it for the
    // others too.
    if (field.IsStatic())
        return false;
    const managed::Class* type = field.GetTypeClass();
    if (type)
        return type->IsSubclassOf(managed::ClassOf<managed::Delegate>(), false);
    // With no declared type the current value decides, so such an event counts as a callback field
    // only while it holds a delegate. An empty one answers false, and there is nothing in it to
    // clear.
    const Value value = field.GetValue(instance);
    return value.kind == ValueKind::Object && managed::Is<managed::Delegate>(value.object);
}

// Every instance field of the class and its parents, most derived first.
template <class F>
void ForEachControlField(const managed::Class* klass, F&& visit)
{
    // A false from visit leaves both loops at once. Because the walk starts at the most derived
    // class, a search by name meets a subclass field before a parent's field of the same name.
    for (const managed::Class* c = klass; c; c = c->GetParent())
        for (const managed::Field& field : c->GetFields())
            if (!visit(field))
                return;
}

} // namespace ControlEventsDetail
using namespace ControlEventsDetail;

// ---- dfControl+SignalCacheEntry and dfControl+SignalCache -------------------------------------------------------

dfControl::SignalCacheEntry::SignalCacheEntry(const managed::Class* type, Ref<managed::String> name,
                                              std::span<const Value> arguments)
    : ComponentType(type), MessageName(std::move(name))
{
    const std::string utf8 = Utf8(MessageName);
    // A method that fits the arguments wins. Otherwise an instance method of that name without
    // parameters is taken and later called with none, so an observer may leave the parameters out.
    // If neither exists, Method stays null and the entry records that this type does not answer
    // the message, which spares later calls the search.
    Method = type->FindMethodForArguments(utf8, arguments);
    PassesArguments = Method != nullptr;
    if (!Method)
        Method = type->FindMethod(utf8, 0, managed::kMethodInstanceOnly);
}

// A later message whose arguments do not fit the cached method raises ArgumentException to the raiser, as an
// observer's own exception does.
bool dfControl::SignalCacheEntry::Invoke(managed::Object* component, std::span<const Value> arguments,
                                         Value& result)
{
    // Cleared first, so a false answer cannot leave the caller with the result of an earlier
    // observer.
    result = Value();
    if (!Method)
        return false;
    result = Method->InvokeOrRaise(component, PassesArguments ? arguments : std::span<const Value>());
    return true;
}

std::vector<Ref<dfControl::SignalCacheEntry>>& dfControl::SignalCache::Entries()
{
    // Never destroyed, like the message strings.
    static auto* const entries = new std::vector<Ref<SignalCacheEntry>>();
    return *entries;
}

size_t dfControl::SignalCache::GetEntryCount() { return Entries().size(); }

bool dfControl::SignalCache::TryInvoke(Ref<VelmoEngine::Component> component, Ref<managed::String> name,
                                       std::span<const Value> arguments, Value& result)
{
    result = Value();
    if (!component)
        return false;
    // The runtime class of the component, not MonoBehaviour: a subclass gets its own entry, since
    // its methods may differ from its parent's.
    const managed::Class* type = component->GetClass();
    SignalCacheEntry* entry = nullptr;
    for (const Ref<SignalCacheEntry>& candidate : Entries())
    {
        // Names are compared by characters because the same message can arrive as different string
        // objects, for example one from ControlMessageString and one from a managed caller of
        // SignalObjects.
        if (candidate->ComponentType == type && candidate->MessageName && name &&
            candidate->MessageName->GetChars() == name->GetChars())
        {
            entry = candidate.Get();
            break;
        }
    }
    if (!entry)
    {
        Ref<SignalCacheEntry> created = managed::New<SignalCacheEntry>(type, name, arguments);
        // The plain pointer outlives the move into the list: the list then owns the object, and
        // its growth moves only the references. Entries are only appended, so the pointer also
        // holds while an observer sends further messages from inside Invoke.
        entry = created.Get();
        Entries().push_back(std::move(created));
    }
    return entry->Invoke(component.Get(), arguments, result);
}

// ---- Signal, SignalHierarchy ------------------------------------------------------------------------------------

bool dfControl::Signal(const Ref<managed::String>& message, std::span<const Value> arguments)
{
    return Signal(BoundGameObject(), message, arguments);
}

// target is read before any observer runs (an observer may release what it names).
bool dfControl::Signal(const Ref<VelmoEngine::GameObject>& target, const Ref<managed::String>& message,
                       std::span<const Value> arguments)
{
    // A missing target is no error; it counts as a message nobody handled.
    if (!target)
        return false;
    // No script component but this one (the common case): nothing to tell, so no list and no query by type.
    if (target->CountScriptBehaviours(this) == 0)
        return false;
    PooledComponentList components;
    target->GetComponents<VelmoEngine::MonoBehaviour>(components.Get());
    // The loop runs over this list, so a component that an observer adds to the object meanwhile
    // is not told of the current message.
    const int32_t count = components->GetCount();
    if (count == 0)
        return false;
    if (target == BoundGameObject() && count == 1 && components->begin()[0].Get() == this)
        return false;
    // Held here: an observer may change whatever the caller's reference names.
    const Ref<managed::String> name = message;
    // Observers always receive the sending control first.
    std::vector<Value> withSender;
    // args may come to point into withSender, which is why that vector is declared outside the
    // block below: it has to live until the last observer has run.
    std::span<const Value> args = arguments;
    // Callers may name the sender or leave it out. OnMouseUp passes {args}, which becomes {this,
    // args}; OnControlAdded passes {self, child}, which goes through unchanged instead of turning
    // into {this, self, child}.
    if (arguments.empty() || arguments[0].kind != ValueKind::Object || arguments[0].object.Get() != this)
    {
        withSender.reserve(arguments.size() + 1);
        withSender.push_back(Value::FromObject(Ref<managed::Object>(this)));
        withSender.insert(withSender.end(), arguments.begin(), arguments.end());
        args = withSender;
    }
    bool handled = false;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<VelmoEngine::MonoBehaviour> behaviour = managed::As<VelmoEngine::MonoBehaviour>(components->begin()[i]);
        // The enabled state is read just before each call, so an observer that disables a later
        // one also keeps this message from it.
        if (!behaviour || behaviour.Get() == this || !behaviour->get_enabled())
            continue;
        Value result;
        // An observer without a matching method is passed over. The loop does not stop at the
        // first that answers: the enabled observers behind it are told as well.
        if (!SignalCache::TryInvoke(behaviour, name, args, result))
            continue;
        handled = true;
        if (result.kind == ValueKind::Object)
        {
            // An observer may answer with an enumerator, which is then run as a coroutine on that
            // observer, not on the sender. Other results are dropped.
            if (Ref<managed::IEnumerator> routine = managed::As<managed::IEnumerator>(result.object))
                behaviour->StartCoroutine(routine);
        }
    }
    return handled;
}

bool dfControl::SignalHierarchy(Ref<managed::String> message, std::span<const Value> arguments)
{
    bool handled = false;
    // The climb starts at this control's own object and ends at the first object where some
    // observer has the method, or above the topmost transform. Observers on the same object are
    // all told before it ends.
    Ref<VelmoEngine::Transform> at = get_transform();
    while (at && !handled)
    {
        // Signal still runs on this control, so an observer on an ancestor's object receives this
        // control as the sender, not the ancestor.
        handled = Signal(at->get_gameObject(), message, arguments);
        at = at->get_parent();
    }
    return handled;
}

bool dfControl::SignalMessage(std::string_view message, std::initializer_list<Value> arguments)
{
    // Alone on its game object (as Signal answers it): the message's string is not even looked up.
    const Ref<VelmoEngine::GameObject>& target = BoundGameObject();
    if (!target || target->CountScriptBehaviours(this) == 0)
        return false;
    // The span looks into the caller's initializer list, which lives until the caller's full
    // expression ends. That is long enough because Signal delivers before it returns.
    return Signal(target, ControlMessageString(message), std::span<const Value>(arguments.begin(), arguments.size()));
}

bool dfControl::SignalHierarchyMessage(std::string_view message, std::initializer_list<Value> arguments)
{
    // Unlike SignalMessage, this cannot stop early when the control is alone on its object, since
    // an observer may sit further up.
    return SignalHierarchy(ControlMessageString(message), std::span<const Value>(arguments.begin(), arguments.size()));
}

bool dfControl::SignalObjects(Ref<managed::String> message, Ref<managed::Array<Ref<managed::Object>>> args)
{
    // A null array means no arguments. The elements travel as object values, so a number can only
    // arrive boxed, and Signal still puts the sender in front.
    std::vector<Value> values;
    if (args)
        for (int32_t i = 0; i < args->GetLength(); ++i)
            values.push_back(Value::FromObject((*args)[i]));
    return Signal(std::move(message), values);
}

// ---- Events by name ---------------------------------------------------------------------------------------------

void dfControl::RaiseEvent(Ref<managed::String> eventName, std::span<const Value> arguments)
{
    if (!eventName)
        return;
    const std::string name = eventName->ToUtf8();
    const managed::Field* found = nullptr;
    // The first instance field of that name ends the search, whether or not it is an event.
    // RaiseEvent("zOrder") thus stops at the integer field and ends in the exception below, while
    // an unknown name returns quietly.
    ForEachControlField(GetClass(), [&](const managed::Field& field) {
        if (field.IsStatic() || field.GetName() != name)
            return true;
        found = &field;
        return false;
    });
    if (!found)
        return;
    const Value value = found->GetValue(this);
    if (value.kind == ValueKind::None)
        return;
    Ref<managed::Delegate> handlers =
        value.kind == ValueKind::Object ? managed::As<managed::Delegate>(value.object) : nullptr;
    if (!handlers)
        managed::Throw(managed::New<managed::InvalidCastException>(KitTexts::kEventNotACallbackList));
    // The arguments go through as given. Signal adds the sender, but here the caller has to supply
    // it: a handler of Click needs {control, args}.
    handlers->DynamicInvoke(arguments);
}

void dfControl::RaiseEventObjects(Ref<managed::String> eventName, Ref<managed::Array<Ref<managed::Object>>> args)
{
    std::vector<Value> values;
    if (args)
        for (int32_t i = 0; i < args->GetLength(); ++i)
            values.push_back(Value::FromObject((*args)[i]));
    // No sender is added here either, so the array has to start with it when the event's handlers
    // expect one.
    RaiseEvent(std::move(eventName), values);
}

void dfControl::RemoveEventHandlers(Ref<managed::String> eventName)
{
    if (!eventName)
        return;
    const std::string name = eventName->ToUtf8();
    ForEachControlField(GetClass(), [&](const managed::Field& field) {
        // A field of that name that is no callback is stepped over and the parents are searched
        // on, whereas RaiseEvent settles on the first match of any type.
        if (field.GetName() != name || !IsControlCallbackField(field, this))
            return true;
        // The empty value drops the whole handler list at once. Only the first matching field is
        // cleared.
        field.SetValue(this, Value());
        return false;
    });
}

void dfControl::RemoveAllEventHandlers()
{
    // The visitor returns true throughout, so the walk covers the whole class chain. It clears
    // callback fields declared by subclasses as well as the events of this class.
    ForEachControlField(GetClass(), [&](const managed::Field& field) {
        if (IsControlCallbackField(field, this))
            field.SetValue(this, Value());
        return true;
    });
}

// ---- Property notifications -------------------------------------------------------------------------------------

void dfControl::OnControlAdded(Ref<dfControl> child)
{
    // The control is marked before anyone is told, so a handler that asks for its render data
    // already finds it invalidated.
    Invalidate();
    // This reference also holds the control while handlers run, as one of them may release the
    // last other reference to it.
    Ref<dfControl> self(this);
    ControlAdded.Raise(self, child);
    SignalMessage(KitTexts::kOnControlAdded, {Value::FromObject(self), Value::FromObject(child)});
}

void dfControl::OnControlRemoved(Ref<dfControl> child)
{
    Invalidate();
    Ref<dfControl> self(this);
    ControlRemoved.Raise(self, child);
    SignalMessage(KitTexts::kOnControlRemoved, {Value::FromObject(self), Value::FromObject(child)});
}

void dfControl::OnTabIndexChanged()
{
    Invalidate();
    TabIndexChanged.Raise(Ref<dfControl>(this), tabIndex);
}

void dfControl::OnZOrderChanged()
{
    // The event comes before Invalidate here, so changes that a handler makes to the control are
    // covered by the same invalidation.
    ZOrderChanged.Raise(Ref<dfControl>(this), zOrder);
    Invalidate();
}

void dfControl::OnColorChanged()
{
    Invalidate();
    ColorChanged.Raise(Ref<dfControl>(this), color);
    // Each child is notified although its own color field has not changed, and raises ColorChanged
    // with its own color. The count is read again on every pass, so a handler that removes a child
    // cannot push the index past the end.
    for (int32_t i = 0; i < controls->get_Count(); ++i)
        if (Ref<dfControl> child = controls->get_Item(i))
            child->OnColorChanged();
}

void dfControl::OnOpacityChanged()
{
    Invalidate();
    OpacityChanged.Raise(Ref<dfControl>(this), get_Opacity());
    // The recursion reaches the whole subtree. Each control reports its own get_Opacity(), not the
    // value of the control that changed.
    for (int32_t i = 0; i < controls->get_Count(); ++i)
        if (Ref<dfControl> child = controls->get_Item(i))
            child->OnOpacityChanged();
}

void dfControl::OnIsEnabledChanged()
{
    UpdateCollider();
    // Focus is given up before observers are told, so they do not find it still inside a disabled
    // control.
    if (get_ContainsFocus() && !get_IsEnabled())
        dfGUIManager::SetFocus(nullptr);
    Invalidate();
    Ref<dfControl> self(this);
    // The message carries what get_IsEnabled() answers, the event below the control's own
    // isEnabled field. Do not assume that both kinds of listener see the same value.
    SignalMessage(KitTexts::kOnIsEnabledChanged, {Value::FromObject(self), Value::Boolean(get_IsEnabled())});
    IsEnabledChanged.Raise(self, isEnabled);
    // The child list may not exist yet; the notification then ends with this control.
    if (!controls)
        return;
    for (int32_t i = 0; i < controls->get_Count(); ++i)
        if (Ref<dfControl> child = controls->get_Item(i))
            child->OnIsEnabledChanged();
}

void dfControl::OnIsVisibleChanged()
{
    UpdateCollider();
    // Read once, so the message, the event and the choice between shown and hidden agree even if a
    // handler changes the visibility meanwhile.
    const bool visible = get_IsVisible();
    // Testing this control's own focus is enough: the children run the same test when the loop
    // below reaches them.
    if (get_HasFocus() && !visible)
        dfGUIManager::SetFocus(nullptr);
    Ref<dfControl> self(this);
    SignalMessage(KitTexts::kOnIsVisibleChanged, {Value::FromObject(self), Value::Boolean(visible)});
    IsVisibleChanged.Raise(self, visible);
    // Children finish their whole sequence before this control reports shown or hidden. Hiding a
    // panel with one button raises the panel's IsVisibleChanged, the button's IsVisibleChanged,
    // the button's ControlHidden, then the panel's ControlHidden.
    for (int32_t i = 0; i < controls->get_Count(); ++i)
        if (Ref<dfControl> child = controls->get_Item(i))
            child->OnIsVisibleChanged();
    if (visible)
    {
        ControlShown.Raise(self, true);
        SignalMessage(KitTexts::kOnControlShown, {Value::FromObject(self), Value::Boolean(true)});
    }
    else
    {
        // The event passes true while the message passes false, so a listener moved from one to
        // the other must not rely on the same flag.
        ControlHidden.Raise(self, true);
        SignalMessage(KitTexts::kOnControlHidden, {Value::FromObject(self), Value::Boolean(false)});
    }
    Invalidate();
}

// ---- Input notifications (they bubble: the parent's same operation runs whatever Used says) ------------------

#define GUIKIT_MOUSE_PATTERN(Operation, EventField, Message)                                                      \
    if (!args->Used)                                                                                              \
    {                                                                                                             \
        SignalMessage(Message, {Value::FromObject(args)});                                                        \
        EventField.Raise(Ref<dfControl>(this), args);                                                             \
    }                                                                                                             \
    if (parent)                                                                                                   \
        parent->Operation(args);

// Used is tested again after the message, so an observer that sets it also stops this control's
// own event. In the mouse pattern the event is still raised then and only the ancestors fall
// silent. Both patterns read args without a null test, so callers must pass an object.
#define GUIKIT_DRAG_PATTERN(Operation, EventField, Message)                                                       \
    if (!args->Used)                                                                                              \
    {                                                                                                             \
        SignalMessage(Message, {Value::FromObject(args)});                                                        \
        if (!args->Used)                                                                                          \
            EventField.Raise(Ref<dfControl>(this), args);                                                         \
    }                                                                                                             \
    if (parent)                                                                                                   \
        parent->Operation(args);

void dfControl::OnDragStart(Ref<dfDragEventArgs> args) { GUIKIT_DRAG_PATTERN(OnDragStart, DragStart, KitTexts::kOnDragStart) }
void dfControl::OnDragEnd(Ref<dfDragEventArgs> args) { GUIKIT_DRAG_PATTERN(OnDragEnd, DragEnd, KitTexts::kOnDragEnd) }
void dfControl::OnDragDrop(Ref<dfDragEventArgs> args) { GUIKIT_DRAG_PATTERN(OnDragDrop, DragDrop, KitTexts::kOnDragDrop) }
void dfControl::OnDragEnter(Ref<dfDragEventArgs> args) { GUIKIT_DRAG_PATTERN(OnDragEnter, DragEnter, KitTexts::kOnDragEnter) }
void dfControl::OnDragLeave(Ref<dfDragEventArgs> args) { GUIKIT_DRAG_PATTERN(OnDragLeave, DragLeave, KitTexts::kOnDragLeave) }
void dfControl::OnDragOver(Ref<dfDragEventArgs> args) { GUIKIT_DRAG_PATTERN(OnDragOver, DragOver, KitTexts::kOnDragOver) }

void dfControl::OnMouseEnter(Ref<dfMouseEventArgs> args)
{
    // Set outside the pattern, so it happens even when args is already used. As the call bubbles,
    // the ancestors that run this method are marked as hovered too.
    isMouseHovering = true;
    GUIKIT_MOUSE_PATTERN(OnMouseEnter, MouseEnter, KitTexts::kOnMouseEnter)
}

void dfControl::OnMouseLeave(Ref<dfMouseEventArgs> args)
{
    // The flag is cleared up the parent chain in the same way, again whatever Used says.
    isMouseHovering = false;
    GUIKIT_MOUSE_PATTERN(OnMouseLeave, MouseLeave, KitTexts::kOnMouseLeave)
}

void dfControl::OnMouseMove(Ref<dfMouseEventArgs> args) { GUIKIT_MOUSE_PATTERN(OnMouseMove, MouseMove, KitTexts::kOnMouseMove) }
void dfControl::OnMouseHover(Ref<dfMouseEventArgs> args) { GUIKIT_MOUSE_PATTERN(OnMouseHover, MouseHover, KitTexts::kOnMouseHover) }
void dfControl::OnMouseWheel(Ref<dfMouseEventArgs> args) { GUIKIT_MOUSE_PATTERN(OnMouseWheel, MouseWheel, KitTexts::kOnMouseWheel) }
void dfControl::OnMouseUp(Ref<dfMouseEventArgs> args) { GUIKIT_MOUSE_PATTERN(OnMouseUp, MouseUp, KitTexts::kOnMouseUp) }
void dfControl::OnClick(Ref<dfMouseEventArgs> args) { GUIKIT_MOUSE_PATTERN(OnClick, Click, KitTexts::kOnClick) }
void dfControl::OnDoubleClick(Ref<dfMouseEventArgs> args) { GUIKIT_MOUSE_PATTERN(OnDoubleClick, DoubleClick, KitTexts::kOnDoubleClick) }

void dfControl::OnMouseDown(Ref<dfMouseEventArgs> args)
{
    // The tests run in this order and stop at the first that fails.
    const bool focus = get_IsInteractive() && get_IsEnabled() && get_Opacity() > 0.01f && get_IsVisible() &&
                       get_CanFocus() && !get_ContainsFocus();
    // Focus moves before MouseDown is delivered, and even for a used event. When a child has just
    // taken focus, the bubbled call finds that the parent already contains it, so the parent does
    // not take it away.
    if (focus)
        Focus();
    GUIKIT_MOUSE_PATTERN(OnMouseDown, MouseDown, KitTexts::kOnMouseDown)
}

// The mouse pattern fits touch and focus arguments as well, because all it needs of them is Used.
void dfControl::OnMultiTouch(Ref<dfTouchEventArgs> args) { GUIKIT_MOUSE_PATTERN(OnMultiTouch, MultiTouch, KitTexts::kOnMultiTouch) }

void dfControl::OnMultiTouchEnd()
{
    // There are no arguments and so no Used to stop it: each control up the parent chain that runs
    // this method tells its listeners.
    Ref<dfControl> self(this);
    SignalMessage(KitTexts::kOnMultiTouchEnd, {Value::FromObject(self)});
    MultiTouchEnd.Raise(self);
    if (parent)
        parent->OnMultiTouchEnd();
}

// When this bubbles, the sender is the control whose event is raised, so a handler on an ancestor
// receives the ancestor, not the control that gained focus.
void dfControl::OnGotFocus(Ref<dfFocusEventArgs> args) { GUIKIT_MOUSE_PATTERN(OnGotFocus, GotFocus, KitTexts::kOnGotFocus) }
void dfControl::OnLostFocus(Ref<dfFocusEventArgs> args) { GUIKIT_MOUSE_PATTERN(OnLostFocus, LostFocus, KitTexts::kOnLostFocus) }

void dfControl::OnEnterFocus(Ref<dfFocusEventArgs> args)
{
    // Entering and leaving focus do not bubble and ignore Used; whoever calls this has to call it
    // on each control concerned.
    SignalMessage(KitTexts::kOnEnterFocus, {Value::FromObject(args)});
    EnterFocus.Raise(Ref<dfControl>(this), args);
}

void dfControl::OnLeaveFocus(Ref<dfFocusEventArgs> args)
{
    SignalMessage(KitTexts::kOnLeaveFocus, {Value::FromObject(args)});
    LeaveFocus.Raise(Ref<dfControl>(this), args);
}

void dfControl::OnKeyPress(Ref<dfKeyEventArgs> args)
{
    // A control that is not interactive stays silent but still hands the key to its parent.
    if (get_IsInteractive() && !args->Used)
    {
        SignalMessage(KitTexts::kOnKeyPress, {Value::FromObject(args)});
        KeyPress.Raise(Ref<dfControl>(this), args);
    }
    if (parent)
        parent->OnKeyPress(args);
}

void dfControl::OnKeyDown(Ref<dfKeyEventArgs> args)
{
    if (get_IsInteractive() && !args->Used)
    {
        constexpr int32_t kTabKey = 9;
        // Tab goes to OnTabKeyPressed first. If that marks the key as used, neither the message
        // nor KeyDown follows here, and ancestors running this method skip it too. If not, Tab is
        // reported like other keys and the parent gets its own turn at it.
        if (args->KeyCode == kTabKey)
            OnTabKeyPressed(args);
        if (!args->Used)
        {
            SignalMessage(KitTexts::kOnKeyDown, {Value::FromObject(args)});
            KeyDown.Raise(Ref<dfControl>(this), args);
        }
    }
    if (parent)
        parent->OnKeyDown(args);
}

void dfControl::OnKeyUp(Ref<dfKeyEventArgs> args)
{
    // Used is not consulted for a release, so interactive ancestors hear of it even after a
    // handler further down has used it.
    if (get_IsInteractive())
    {
        SignalMessage(KitTexts::kOnKeyUp, {Value::FromObject(args)});
        KeyUp.Raise(Ref<dfControl>(this), args);
    }
    if (parent)
        parent->OnKeyUp(args);
}

#undef GUIKIT_MOUSE_PATTERN
#undef GUIKIT_DRAG_PATTERN

} // namespace GuiKit
