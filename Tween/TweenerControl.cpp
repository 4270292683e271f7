// Control of launched tweens: stopping, pausing and resuming them by object, kind or name, counting them, and
// building parameter tables from argument lists.

#include "Tween/Tweener.h"

#include "Tween/TweenNames.h"
#include "Tween/TweenerPath.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"

#include <string>
#include <vector>

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Hashtable;
using managed::Ref;
using managed::String;
using VelmoEngine::GameObject;

namespace {

// What ControlApply does to one accepted tween. Each public Stop, Pause and Resume overload passes
// one of these values down through ControlEveryTarget, ControlTarget or ControlObject, so the walk
// over objects and children is written once for all three.
enum class ControlAction
{
    Dispose,
    Pause,
    Resume,
};

// Turns a parameter name into the object reference that Hashtable::Get takes as its key.
Ref<managed::Object> ControlKey(const char* key)
{
    return Ref<managed::Object>(Str(key));
}

// A string entry of a table, empty when absent; another type raises InvalidCastException, as every table read.
std::u16string ControlTableText(const Hashtable& table, const char* key)
{
    Ref<managed::Object> value = table.Get(ControlKey(key));
    if (!value)
        return {};
    auto* text = dynamic_cast<String*>(value.Get());
    // text is dereferenced right after this check, so the code relies on RaiseInvalidCast not
    // returning.
    if (!text)
        managed::RaiseInvalidCast(value.Get(), managed::ClassOf<String>());
    return text->GetChars();
}

// Joins kind and variant with nothing between them, a null one counting as empty. Count by filter
// joins the two table texts the same way, so one filter means the same for tables and for
// components.
std::u16string ControlJoin(const Ref<String>& kind, const Ref<String>& variant)
{
    std::u16string text = kind ? kind->GetChars() : std::u16string();
    if (variant)
        text += variant->GetChars();
    return text;
}

// Which tweens an operation acts on: all, those whose kind + variant starts with a (lower-cased) filter, or those
// of one name.
struct ControlSelector
{
    // The three factories below set at most one of the two flags. With both false text is ignored
    // and Accepts takes any tween.
    bool byFilter = false;
    bool byName = false;
    std::u16string text;  // the lower-cased filter or the exact name

    static ControlSelector All() { return {}; }
    // The filter is lower-cased once here, so MatchesKind has to lower-case just the tween's side.
    // Name keeps the text as given, which makes the comparison of names case-sensitive.
    static ControlSelector Filter(const String& filter) { return {true, false, LowerPathName(filter)->GetChars()}; }
    static ControlSelector Name(const String& name) { return {false, true, name.GetChars()}; }

    // A case-blind prefix test. With the filter text "ab", a joined "ABcd" is cut to "AB",
    // lower-cased to "ab" and accepted; a joined "a" is too short and is turned down. The argument
    // is taken by value because it is cut in place.
    bool MatchesKind(std::u16string kindAndVariant) const
    {
        // This test has to come before the resize, which would otherwise pad a shorter text with
        // null characters instead of cutting it.
        if (kindAndVariant.size() < text.size())
            return false;
        kindAndVariant.resize(text.size());
        return LowerPathName(*managed::New<String>(std::move(kindAndVariant)))->GetChars() == text;
    }

    bool Accepts(const Tweener& tween) const
    {
        if (byFilter)
            return MatchesKind(ControlJoin(tween.kindName, tween.variantName));
        // The whole name must be equal, not just its beginning, and a tween without a name matches
        // no name at all.
        if (byName)
            return tween.tweenName && tween.tweenName->GetChars() == text;
        return true;
    }
};

// Acts on one component. Only the pause branch looks at the present state first, because its
// change to the delay must not be made twice.
void ControlApply(Tweener& tween, ControlAction action)
{
    switch (action)
    {
    case ControlAction::Dispose:
        tween.Dispose();
        break;
    case ControlAction::Pause:
        // Paused twice: the delay was already shortened.
        if (tween.paused)
            return;
        // A tween still waiting to start keeps just the rest of its wait. With a delay of 2 that
        // began at time 10, a pause at 10.5 leaves 2 - 0.5 = 1.5.
        if (tween.tweenDelay > 0.0f)
        {
            tween.tweenDelay -= VelmoEngine::Time::get_time() - tween.delayBegan;
            // The wait under way was started for the old delay. It is ended here so that it cannot
            // run out while the tween is paused.
            tween.StopCoroutine("DelayRoutine"_s);
        }
        // Set before the component is disabled, so that whatever runs on disabling already sees a
        // paused tween.
        tween.paused = true;
        // A disabled component gets no updates: the tween stands where it is.
        tween.set_enabled(false);
        break;
    case ControlAction::Resume:
        // OnEnable clears paused and waits out what is left of the delay.
        tween.set_enabled(true);
        break;
    }
}

// Applies the action to the accepted tweens of one object and, when asked, to those of its whole
// subtree. The object's own tweens come first, and the children are visited even if the object
// itself has none that match.
void ControlObject(const Ref<GameObject>& target, ControlAction action, const ControlSelector& selector,
                   bool includeChildren)
{
    // A destroyed object has no tweens left to act on.
    if (!VelmoEngine::Object::op_Implicit(target.Get()))
        return;
    Ref<VelmoEngine::ObjectArray> tweens = target->GetComponents<Tweener>();
    const int32_t count = tweens ? tweens->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // An entry that is not a Tweener gives null here and is passed over.
        Ref<Tweener> tween(dynamic_cast<Tweener*>(tweens->GetItemObject(i).Get()));
        if (tween && selector.Accepts(*tween))
            ControlApply(*tween, action);
    }
    if (!includeChildren)
        return;
    Ref<VelmoEngine::Transform> transform = target->get_transform();
    if (!VelmoEngine::Object::op_Implicit(transform.Get()))
        return;
    const int32_t children = transform->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        Ref<VelmoEngine::Transform> child = transform->GetChild(i);
        // The recursion passes true again, so the walk goes down to grandchildren and below, not
        // just one level. The selector stays the same throughout.
        if (VelmoEngine::Object::op_Implicit(child.Get()))
            ControlObject(child->get_gameObject(), action, selector, true);
    }
}

// The targets of the tables in tweenList, in list order, repeats kept: discards change the list under the walk.
std::vector<Ref<GameObject>> ControlTargets()
{
    // Comes first because the lines below dereference tweenList. The callers that go through this
    // function need no registration of their own.
    RegisterTweenImage();
    std::vector<Ref<GameObject>> targets;
    targets.reserve(static_cast<size_t>(Tweener::tweenList->GetCount()));
    for (int32_t i = 0; i < Tweener::tweenList->GetCount(); ++i)
    {
        const Ref<Hashtable>& table = (*Tweener::tweenList)[i];
        if (table)
            targets.push_back(VelmoEngine::Cast<GameObject>(table->Get(ControlKey(Params::kHost))));
    }
    return targets;
}

// Works from the listed objects without descending into children. An object with three listed
// tweens is visited three times, and each visit covers all its accepted components; a repeated
// pause does nothing more, since ControlApply returns on a tween that is already paused.
void ControlEveryTarget(ControlAction action, const ControlSelector& selector)
{
    for (const Ref<GameObject>& target : ControlTargets())
        ControlObject(target, action, selector, false);
}

// Returns true when the argument was null and an error was logged, so callers skip the work on
// true. Pause with a null filter logs "Tweener.Pause: the kind filter is null". Only the pointer
// is tested: a destroyed object passes here and is dropped without a message in ControlObject.
bool ControlRefuseNull(const void* argument, const char* operation, const char* what)
{
    if (argument)
        return false;
    VelmoEngine::Debug::LogError("Tweener."_s + operation + ": the " + what + " is null");
    return true;
}

// The per-object forms: a null target, filter or name is refused.
void ControlTarget(const char* operation, const Ref<GameObject>& target, ControlAction action,
                   const String* filter, const String* name, bool includeChildren)
{
    if (ControlRefuseNull(target.Get(), operation, "target object"))
        return;
    ControlSelector selector = ControlSelector::All();
    // A filter takes precedence over a name, though the callers in this file pass at most one of
    // them. Both null selects all tweens of the object.
    if (filter)
        selector = ControlSelector::Filter(*filter);
    else if (name)
        selector = ControlSelector::Name(*name);
    ControlObject(target, action, selector, includeChildren);
}

} // namespace

// Unlike the filtered forms this one also empties tweenList. The targets are gathered first,
// because they are read from the tables that Clear drops, and gathering them also registers the
// list before it is used here.
void Tweener::Stop()
{
    for (const Ref<GameObject>& target : ControlTargets())
        ControlObject(target, ControlAction::Dispose, ControlSelector::All(), false);
    // Tables whose object is gone, or whose component never found them, go too.
    tweenList->Clear();
}

void Tweener::Stop(Ref<String> filter)
{
    if (!ControlRefuseNull(filter.Get(), "Stop", "kind filter"))
        ControlEveryTarget(ControlAction::Dispose, ControlSelector::Filter(*filter));
}

// Goes by the exact tween name, where Stop with a string goes by the beginning of kind and
// variant.
void Tweener::StopByLabel(Ref<String> name)
{
    if (!ControlRefuseNull(name.Get(), "StopByLabel", "tween name"))
        ControlEveryTarget(ControlAction::Dispose, ControlSelector::Name(*name));
}

void Tweener::Stop(Ref<GameObject> target)
{
    ControlTarget("Stop", target, ControlAction::Dispose, nullptr, nullptr, false);
}

void Tweener::Stop(Ref<GameObject> target, bool includeChildren)
{
    ControlTarget("Stop", target, ControlAction::Dispose, nullptr, nullptr, includeChildren);
}

void Tweener::Stop(Ref<GameObject> target, Ref<String> filter)
{
    // The two-argument forms leave the children alone.
    Stop(std::move(target), std::move(filter), false);
}

void Tweener::StopByLabel(Ref<GameObject> target, Ref<String> name)
{
    StopByLabel(std::move(target), std::move(name), false);
}

void Tweener::Stop(Ref<GameObject> target, Ref<String> filter, bool includeChildren)
{
    // The null filter has to be refused before ControlTarget, which reads a null filter as no
    // filter and would stop all tweens of the object. If both arguments are null, just the filter
    // is reported.
    if (!ControlRefuseNull(filter.Get(), "Stop", "kind filter"))
        ControlTarget("Stop", target, ControlAction::Dispose, filter.Get(), nullptr, includeChildren);
}

void Tweener::StopByLabel(Ref<GameObject> target, Ref<String> name, bool includeChildren)
{
    // Refused here for the same reason: passed on as null, the name would select all tweens.
    if (!ControlRefuseNull(name.Get(), "StopByLabel", "tween name"))
        ControlTarget("StopByLabel", target, ControlAction::Dispose, nullptr, name.Get(), includeChildren);
}

void Tweener::Pause()
{
    ControlEveryTarget(ControlAction::Pause, ControlSelector::All());
}

void Tweener::Pause(Ref<String> filter)
{
    if (!ControlRefuseNull(filter.Get(), "Pause", "kind filter"))
        ControlEveryTarget(ControlAction::Pause, ControlSelector::Filter(*filter));
}

void Tweener::Pause(Ref<GameObject> target)
{
    ControlTarget("Pause", target, ControlAction::Pause, nullptr, nullptr, false);
}

void Tweener::Pause(Ref<GameObject> target, bool includeChildren)
{
    ControlTarget("Pause", target, ControlAction::Pause, nullptr, nullptr, includeChildren);
}

void Tweener::Pause(Ref<GameObject> target, Ref<String> filter)
{
    Pause(std::move(target), std::move(filter), false);
}

void Tweener::Pause(Ref<GameObject> target, Ref<String> filter, bool includeChildren)
{
    if (!ControlRefuseNull(filter.Get(), "Pause", "kind filter"))
        ControlTarget("Pause", target, ControlAction::Pause, filter.Get(), nullptr, includeChildren);
}

void Tweener::Resume()
{
    ControlEveryTarget(ControlAction::Resume, ControlSelector::All());
}

void Tweener::Resume(Ref<String> filter)
{
    if (!ControlRefuseNull(filter.Get(), "Resume", "kind filter"))
        ControlEveryTarget(ControlAction::Resume, ControlSelector::Filter(*filter));
}

void Tweener::Resume(Ref<GameObject> target)
{
    ControlTarget("Resume", target, ControlAction::Resume, nullptr, nullptr, false);
}

void Tweener::Resume(Ref<GameObject> target, bool includeChildren)
{
    ControlTarget("Resume", target, ControlAction::Resume, nullptr, nullptr, includeChildren);
}

void Tweener::Resume(Ref<GameObject> target, Ref<String> filter)
{
    Resume(std::move(target), std::move(filter), false);
}

void Tweener::Resume(Ref<GameObject> target, Ref<String> filter, bool includeChildren)
{
    if (!ControlRefuseNull(filter.Get(), "Resume", "kind filter"))
        ControlTarget("Resume", target, ControlAction::Resume, filter.Get(), nullptr, includeChildren);
}

// Counts the tables in tweenList, whereas the forms that take an object count the Tweener
// components on it.
int32_t Tweener::Count()
{
    RegisterTweenImage();
    return tweenList->GetCount();
}

int32_t Tweener::Count(Ref<String> filter)
{
    RegisterTweenImage();
    if (ControlRefuseNull(filter.Get(), "Count", "kind filter"))
        return 0;
    const ControlSelector selector = ControlSelector::Filter(*filter);
    int32_t count = 0;
    for (int32_t i = 0; i < tweenList->GetCount(); ++i)
    {
        const Ref<Hashtable>& table = (*tweenList)[i];
        // Kind and variant come from the table here, not from a component. A table lacking either
        // entry contributes an empty text; an entry that is not a string raises out of this loop.
        if (table && selector.MatchesKind(ControlTableText(*table, Params::kKind) +
                                          ControlTableText(*table, Params::kVariant)))
            ++count;
    }
    return count;
}

int32_t Tweener::Count(Ref<GameObject> target)
{
    if (ControlRefuseNull(target.Get(), "Count", "target object") ||
        !VelmoEngine::Object::op_Implicit(target.Get()))
        return 0;
    Ref<VelmoEngine::ObjectArray> tweens = target->GetComponents<Tweener>();
    return tweens ? tweens->GetCount() : 0;
}

int32_t Tweener::Count(Ref<GameObject> target, Ref<String> filter)
{
    // The checks stop at the first that fails, so at most one error is logged. A destroyed target
    // gives 0 without any message.
    if (ControlRefuseNull(target.Get(), "Count", "target object") ||
        ControlRefuseNull(filter.Get(), "Count", "kind filter") || !VelmoEngine::Object::op_Implicit(target.Get()))
        return 0;
    const ControlSelector selector = ControlSelector::Filter(*filter);
    Ref<VelmoEngine::ObjectArray> tweens = target->GetComponents<Tweener>();
    const int32_t count = tweens ? tweens->GetCount() : 0;
    int32_t matching = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Tweener> tween(dynamic_cast<Tweener*>(tweens->GetItemObject(i).Get()));
        if (tween && selector.Accepts(*tween))
            ++matching;
    }
    return matching;
}

// Builds a table from alternating keys and values: four values make two entries, while three are
// refused. Each refusal logs an error and returns null, which callers must expect. An empty array
// gives an empty table.
Ref<Hashtable> Tweener::Hash(Ref<HashValues> values)
{
    if (ControlRefuseNull(values.Get(), "Hash", "argument array"))
        return nullptr;
    const int32_t count = values->GetLength();
    if (count % 2 != 0)
    {
        VelmoEngine::Debug::LogError("Tweener.Hash: the arguments must come in key and value pairs; got "_s + count +
                                     " values");
        return nullptr;
    }
    // Every key is checked before the table is made: a refused list builds nothing.
    for (int32_t i = 0; i < count; i += 2)
    {
        // A null key fails this cast as well and is refused with the others. Values are not
        // checked, whatever their type.
        if (!dynamic_cast<String*>((*values)[i].Get()))
        {
            VelmoEngine::Debug::LogError("Tweener.Hash: the key at position "_s + i + " is not a string");
            return nullptr;
        }
    }
    Ref<Hashtable> table = managed::New<Hashtable>();
    for (int32_t i = 0; i < count; i += 2)
        table->Add((*values)[i], (*values)[i + 1]);
    return table;
}

} // namespace Tween
