/*
 * Stores a tween as named values in typed arrays that the engine can serialize, and launches it as
 * a coroutine on the component's game object. Reading goes through get_Values, which rebuilds a
 * dictionary from the arrays once and caches it; writing goes through set_Values, which lays the
 * arrays out again. Both directions ask the parameter catalogue for each key's type under the
 * current tween kind, so the kind must be set before values are read or written. Play starts
 * StartEvent, which copies the values into a table, adds a fresh label and calls the operation for
 * the kind. That label and the stopped flag are how Stop reaches a launch, whether running or
 * still delayed.
 */
#include "Tween/TweenerEvent.h"

#include "Tween/EventParamMappings.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenMessages.h"
#include "Tween/TweenNames.h"
#include "Tween/TweenerPath.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Gizmos.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Guid.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/Type.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Array;
using managed::Hashtable;
using managed::Ref;
using managed::String;
using VelmoEngine::Color;
using VelmoEngine::GameObject;
using VelmoEngine::Space;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;
using TweenType = TweenerEvent::TweenType;
using Operation = TweenerEvent::Operation;

namespace {

// Text beyond 511 characters is cut off, since snprintf never writes past the buffer. Arguments go
// through C varargs, so strings must be passed as C strings and must match the format's
// specifiers.
template <class... A>
std::string Format(const char* format, A... arguments)
{
    char text[512];
    std::snprintf(text, sizeof(text), format, arguments...);
    return text;
}

// The position in this list is the numeric value of TweenType, so the two must stay in the same
// order: slot 3 is ScreenFadeFrom, slot 17 is MoveTo, slot 35 is PlayClip. A new kind needs its
// slot, its enumerator and a higher kTweenTypeCount together; a slot left out at the end would be
// a null pointer.
TweenerEvent::OperationTable MakeKitOperations()
{
    using T = Tweener;
    // The parameter type makes the compiler pick the overload with the Operation signature when a
    // Tweener method has several.
    auto op = [](Operation operation) { return operation; };
    return {
        op(&T::SoundFrom),
        op(&T::SoundTo),
        op(&T::SoundStep),
        // The screen fades have no target: they tween the kit's overlay.
        [](Ref<GameObject>, Ref<Hashtable> table) { T::ScreenFadeFrom(table); },
        [](Ref<GameObject>, Ref<Hashtable> table) { T::ScreenFadeTo(table); },
        op(&T::ColorFrom),
        op(&T::ColorTo),
        op(&T::ColorStep),
        op(&T::FadeFrom),
        op(&T::FadeTo),
        op(&T::FadeStep),
        op(&T::FaceFrom),
        op(&T::FaceTo),
        op(&T::FaceStep),
        op(&T::MoveAdd),
        op(&T::MoveBy),
        op(&T::MoveFrom),
        op(&T::MoveTo),
        op(&T::MoveStep),
        op(&T::RecoilPosition),
        op(&T::RecoilRotation),
        op(&T::RecoilScale),
        op(&T::RotateAdd),
        op(&T::RotateBy),
        op(&T::RotateFrom),
        op(&T::RotateTo),
        op(&T::RotateStep),
        op(&T::ScaleAdd),
        op(&T::ScaleBy),
        op(&T::ScaleFrom),
        op(&T::ScaleTo),
        op(&T::ScaleStep),
        op(&T::ShakePosition),
        op(&T::ShakeRotation),
        op(&T::ShakeScale),
        op(&T::PlayClip),
    };
}

// Which typed array holds a value of a declared type.
enum class Store
{
    // No array fits the declared type; both the rebuild and the write leave such a key out.
    None,
    Int,
    Float,
    Bool,
    Text,
    Point,
    Tint,
    Space,
    Ease,
    Loop,
    Object,
    Transform,
    Clip,
    Source,
    // The last two are not tied to one array: the entry's marker in metadatas tells which array
    // its value went to.
    PointOrTransform,
    Path,
};

// Compares classes for identity, so a type derived from a listed one does not match and yields
// None, as does a type without a class.
Store StoreOf(const Ref<managed::Type>& type)
{
    const managed::Class* klass = managed::GetClassFromType(type.Get());
    struct Row
    {
        // A function rather than a class pointer, so each class is looked up when a row is
        // compared, not when the table is built.
        managed::Class* (*klass)();
        Store store;
    };
    static const Row kRows[] = {
        {&managed::ClassOf<int32_t>, Store::Int},
        {&managed::ClassOf<float>, Store::Float},
        {&managed::ClassOf<bool>, Store::Bool},
        {&managed::ClassOf<String>, Store::Text},
        {&managed::ClassOf<Vector3>, Store::Point},
        {&managed::ClassOf<Color>, Store::Tint},
        {&managed::ClassOf<Space>, Store::Space},
        {&managed::ClassOf<Tweener::EaseType>, Store::Ease},
        {&managed::ClassOf<Tweener::LoopType>, Store::Loop},
        {&managed::ClassOf<GameObject>, Store::Object},
        {&managed::ClassOf<Transform>, Store::Transform},
        {&managed::ClassOf<AudioClip>, Store::Clip},
        {&managed::ClassOf<AudioSource>, Store::Source},
        {&managed::ClassOf<PointOrTransform>, Store::PointOrTransform},
        {&managed::ClassOf<PathSpec>, Store::Path},
    };
    for (const Row& row : kRows)
        if (klass && klass == row.klass())
            return row.store;
    return Store::None;
}

// Element index of a stored array; a missing array is an empty one.
template <class T>
const T& At(const Ref<Array<T>>& array, int32_t index)
{
    // Raised here because there is no array to do the bounds check; the length reported is 0.
    if (!array)
        managed::detail::ThrowIndexOutOfRange(index, 0);
    return (*array)[index];
}

// These letters are saved in metadatas with the scene. Changing one makes existing entries
// unrecognized, and the rebuild then drops them.
constexpr const char* kMarkerPoint = "V";
constexpr const char* kMarkerTransform = "T";
constexpr const char* kMarkerPathName = "P";

bool IsMarker(const Ref<String>& marker, const char* expected)
{
    return Table::IsText(marker, expected);
}

// The elements of source at the list's positions, in its order; a missing list gives none.
template <class T>
Ref<Array<T>> Gather(const Ref<Array<T>>& source, const Ref<ArrayIndexes>& list)
{
    // With a count of 0 the source is never touched, so an empty list works even when the source
    // array is missing. Otherwise positions {2, 0} over {a, b, c} give {c, a}.
    const int32_t count = list && list->indexes ? list->indexes->GetLength() : 0;
    Ref<Array<T>> gathered = Array<T>::Create(count);
    for (int32_t j = 0; j < count; ++j)
        (*gathered)[j] = At(source, (*list->indexes)[j]);
    return gathered;
}

// The result refers to the same object, not to a copy.
template <class T>
Ref<managed::Object> AsObject(const Ref<T>& value)
{
    return Ref<managed::Object>(value.Get());
}

// A reference value of class T (or derived), or null; anything else raises InvalidCastException.
template <class T>
Ref<T> ReferenceOf(const Ref<managed::Object>& value)
{
    // Null is a legitimate stored reference, such as an unassigned object, so it passes before the
    // class check.
    if (!value.Get())
        return nullptr;
    // The static_cast below checks nothing itself, so this test has to come first.
    if (!value->GetClass() || !value->GetClass()->IsSubclassOf(managed::ClassOf<T>(), true))
        managed::RaiseInvalidCast(value->GetClass(), managed::ClassOf<T>());
    return Ref<T>(static_cast<T*>(value.Get()));
}

// The lists the arrays are written from, one per array field.
struct StoredLists
{
    // The keys, indexes and metadatas lists grow together, one element per stored entry; the lists
    // after them grow only when a value of their type is stored.
    std::vector<Ref<String>> keys;
    std::vector<int32_t> indexes;
    std::vector<Ref<String>> metadatas;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<bool> bools;
    std::vector<Ref<String>> strings;
    std::vector<Vector3> vector3s;
    std::vector<Color> colors;
    std::vector<Space> spaces;
    std::vector<Tweener::EaseType> easeTypes;
    std::vector<Tweener::LoopType> loopTypes;
    std::vector<Ref<GameObject>> gameObjects;
    std::vector<Ref<Transform>> transforms;
    std::vector<Ref<AudioClip>> audioClips;
    std::vector<Ref<AudioSource>> audioSources;
    // Each element holds positions in vector3s, so the points of paths share that list with single
    // points.
    std::vector<Ref<ArrayIndexes>> vector3Arrays;
    std::vector<Ref<ArrayIndexes>> transformArrays;

    // The one append: the key, the value at the end of its list, its position there and its marker.
    template <class T>
    void Append(const Ref<String>& key, std::vector<T>& list, T value, const char* marker = nullptr)
    {
        keys.push_back(key);
        list.push_back(std::move(value));
        // Taken after the push, so the third float, which brings the size to 3, gets position 2.
        indexes.push_back(static_cast<int32_t>(list.size()) - 1);
        // Entries without a marker still add a null here, which keeps metadatas[i] beside keys[i].
        metadatas.push_back(marker ? Str(marker) : Ref<String>());
    }

    // The positions the points of a list take in store, appended there.
    template <class T>
    static Ref<ArrayIndexes> AppendAll(std::vector<T>& store, const Array<T>& items)
    {
        // Positions are read before each push. Adding two points to a store that already holds
        // three records {3, 4} and leaves five in the store.
        Ref<ArrayIndexes> positions = managed::New<ArrayIndexes>();
        positions->indexes = Array<int32_t>::Create(items.GetLength());
        for (int32_t j = 0; j < items.GetLength(); ++j)
        {
            (*positions->indexes)[j] = static_cast<int32_t>(store.size());
            store.push_back(items[j]);
        }
        return positions;
    }
};

// An empty list becomes an array of length 0, not a null reference.
template <class T>
Ref<Array<T>> ArrayFrom(const std::vector<T>& list)
{
    Ref<Array<T>> array = Array<T>::Create(static_cast<int32_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = list[i];
    return array;
}

} // namespace

// Kept apart from the writable table, so slots replaced there can be restored from here.
const TweenerEvent::OperationTable& TweenerEvent::KitOperations()
{
    static const OperationTable s_Kit = MakeKitOperations();
    return s_Kit;
}

// Starts as a copy of the kit's table on first use. It is shared by all events, so a replaced slot
// affects each later launch of that kind.
TweenerEvent::OperationTable& TweenerEvent::Operations()
{
    static OperationTable s_Operations = KitOperations();
    return s_Operations;
}

TweenerEvent::TweenerEvent() : tweenName(""_s) {}

Ref<TweenerEvent> TweenerEvent::GetEvent(Ref<GameObject> obj, Ref<String> name)
{
    if (!obj)
        managed::Raise(managed::New<managed::ArgumentException>(Messages::kEventObjectNull));
    Ref<VelmoEngine::ObjectArray> events = obj->GetComponents<TweenerEvent>();
    // A missing component array counts as empty and ends in the exception below.
    const int32_t count = events ? events->GetLength() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<TweenerEvent> event(dynamic_cast<TweenerEvent*>(events->GetItemObject(i).Get()));
        // A null name matches no event, so that call also ends in the exception, with an empty
        // text for the name.
        if (event && name && Table::SameText(event->tweenName, name))
            return event;
    }
    Ref<String> objectName = obj->get_name();
    managed::Raise(managed::New<managed::ArgumentException>(Format(
        Messages::kEventNotFound, name ? name->ToUtf8().c_str() : "", objectName ? objectName->ToUtf8().c_str() : "")));
}

void TweenerEvent::Start()
{
    if (playAutomatically)
        Play();
}

void TweenerEvent::OnDrawGizmos()
{
    if (showIcon)
        VelmoEngine::Gizmos::DrawIcon(get_transform()->get_position(), Str(kIconName));
}

void TweenerEvent::Play()
{
    // The name is set only once a launch gets past its delay, so this stops a tween that was
    // really started.
    if (runningName && runningName->GetLength() > 0)
        Stop();
    // Must follow Stop, which sets the flag; in the other order the new routine would find itself
    // stopped and launch nothing.
    stopped = false;
    StartCoroutine(StartEvent());
}

void TweenerEvent::Stop()
{
    // Nothing launched yet (or stopped already): an empty label would match other tweens without a name.
    if (runningName && runningName->GetLength() > 0)
        Tweener::StopByLabel(get_gameObject(), runningName);
    // Forgetting the label makes a second Stop skip the search, and lets Play see that there is
    // nothing to stop.
    runningName = ""_s;
    // Set even when there was no label: a routine still in its delay has none yet, and this flag
    // is what ends it.
    stopped = true;
}

Ref<managed::IEnumerator> TweenerEvent::StartEvent()
{
    // A zero or negative delay adds no wait.
    if (delay > 0.0f)
        co_yield VelmoEngine::WaitForSeconds::Create(delay);
    // Read after the wait, because Stop may have been called during it.
    if (stopped)
        co_return;
    // A new table for each launch keeps the label and the resolved path points out of the stored
    // values.
    Ref<Hashtable> table = managed::New<Hashtable>();
    for (const auto& entry : *get_Values())
    {
        Ref<managed::Object> value = entry.value;
        // Only a string is replaced; waypoints already given as an array of points or transforms
        // pass through as they are.
        if (Table::IsText(entry.key, Params::kWaypoints))
            if (String* pathName = dynamic_cast<String*>(value.Get()))
                value = AsObject(TweenerPath::GetPath(Ref<String>(pathName)));
        table->Set(AsObject(entry.key), value);
    }
    // The identifier makes the label differ between launches, so events sharing a tweenName, or
    // two launches of one event, can be stopped separately. It is stored before the operation
    // runs, so Stop can find the tween from its start.
    runningName = kRunningNamePrefix + tweenName + managed::Guid::NewGuid().ToString();
    Table::Set(table, Params::kLabel, AsObject(runningName));
    const int32_t kind = static_cast<int32_t>(type);
    // The kind comes from serialized data and may hold any int32, while the array access below is
    // unchecked. Kinds 0 to 35 pass; -1 or 36 raises.
    if (kind < 0 || kind >= kTweenTypeCount)
        managed::Raise(managed::New<managed::ArgumentException>(Format(Messages::kEventTypeUnknown, kind)));
    Operation operation = Operations()[static_cast<size_t>(kind)];
    operation(get_gameObject(), table);
}

Ref<TweenerEvent::Values> TweenerEvent::get_Values()
{
    // Later calls return the same dictionary. Changing its contents, or the kind, does not touch
    // the arrays; that takes a call to set_Values.
    if (!values)
        RebuildValues();
    return values;
}

void TweenerEvent::set_Values(Ref<Values> value)
{
    values = value;
    // A null value writes empty arrays, and the next get_Values then rebuilds an empty dictionary.
    WriteValues(value ? *value : *managed::New<Values>());
}

// Reverses WriteValues: the entry number i selects key, position and marker, and the position k
// selects the value in the array of the key's declared type.
void TweenerEvent::RebuildValues()
{
    values = managed::New<Values>();
    // An event whose arrays were never filled has no values, which is not an error.
    if (!keys)
        return;
    for (int32_t i = 0; i < keys->GetLength(); ++i)
    {
        const Ref<String>& key = (*keys)[i];
        // The type comes from the catalogue and not from the stored data, so the same arrays may
        // read differently under another kind.
        const Store store = StoreOf(EventParamMappings::GetParamType(type, key));
        if (store == Store::None)
            continue;
        // Two numberings meet here: i counts entries, k counts within one typed array. Markers are
        // looked up by i, values by k.
        const int32_t k = At(indexes, i);
        Ref<managed::Object> value;
        switch (store)
        {
        case Store::None: break;
        case Store::Int: value = managed::Box(At(ints, k)); break;
        case Store::Float: value = managed::Box(At(floats, k)); break;
        case Store::Bool: value = managed::Box(static_cast<bool>(At(bools, k))); break;
        case Store::Text: value = AsObject(At(strings, k)); break;
        case Store::Point: value = managed::Box(At(vector3s, k)); break;
        case Store::Tint: value = managed::Box(At(colors, k)); break;
        case Store::Space: value = managed::Box(At(spaces, k)); break;
        case Store::Ease: value = managed::Box(At(easeTypes, k)); break;
        case Store::Loop: value = managed::Box(At(loopTypes, k)); break;
        case Store::Object: value = AsObject(At(gameObjects, k)); break;
        case Store::Transform: value = AsObject(At(transforms, k)); break;
        case Store::Clip: value = AsObject(At(audioClips, k)); break;
        case Store::Source: value = AsObject(At(audioSources, k)); break;
        case Store::PointOrTransform:
        {
            const Ref<String>& marker = At(metadatas, i);
            // With an unknown marker the continue leaves the switch and moves the loop on, so the
            // key is not added at all.
            if (IsMarker(marker, kMarkerPoint))
                value = managed::Box(At(vector3s, k));
            else if (IsMarker(marker, kMarkerTransform))
                value = AsObject(At(transforms, k));
            else
                continue;
            break;
        }
        case Store::Path:
        {
            const Ref<String>& marker = At(metadatas, i);
            // For a path, k picks a list of positions, and Gather turns those into the actual
            // points or transforms. A path stored by name stays a string here; StartEvent resolves
            // it at launch.
            if (IsMarker(marker, kMarkerPoint))
                value = AsObject(Gather(vector3s, At(vector3Arrays, k)));
            else if (IsMarker(marker, kMarkerTransform))
                value = AsObject(Gather(transforms, At(transformArrays, k)));
            else if (IsMarker(marker, kMarkerPathName))
                value = AsObject(At(strings, k));
            else
                continue;
            break;
        }
        }
        values->Add(key, value);
    }
}

// Builds the lists first and assigns the fields afterwards. Three entries of types float, Vector3
// and float give indexes {0, 0, 1}: each position counts within its own typed list, not across
// entries.
void TweenerEvent::WriteValues(const Values& written)
{
    StoredLists lists;
    for (const auto& entry : written)
    {
        const Ref<String>& key = entry.key;
        const Ref<managed::Object>& value = entry.value;
        switch (StoreOf(EventParamMappings::GetParamType(type, key)))
        {
        // Nothing is appended, not even the key, so the parallel lists stay aligned.
        case Store::None: break;
        case Store::Int: lists.Append(key, lists.ints, managed::UnboxChecked<int32_t>(value)); break;
        case Store::Float: lists.Append(key, lists.floats, managed::UnboxChecked<float>(value)); break;
        case Store::Bool: lists.Append(key, lists.bools, managed::UnboxChecked<bool>(value)); break;
        case Store::Text: lists.Append(key, lists.strings, ReferenceOf<String>(value)); break;
        case Store::Point: lists.Append(key, lists.vector3s, managed::UnboxChecked<Vector3>(value)); break;
        case Store::Tint: lists.Append(key, lists.colors, managed::UnboxChecked<Color>(value)); break;
        case Store::Space: lists.Append(key, lists.spaces, managed::UnboxChecked<Space>(value)); break;
        case Store::Ease: lists.Append(key, lists.easeTypes, managed::UnboxChecked<Tweener::EaseType>(value)); break;
        case Store::Loop: lists.Append(key, lists.loopTypes, managed::UnboxChecked<Tweener::LoopType>(value)); break;
        case Store::Object: lists.Append(key, lists.gameObjects, ReferenceOf<GameObject>(value)); break;
        case Store::Transform: lists.Append(key, lists.transforms, ReferenceOf<Transform>(value)); break;
        case Store::Clip: lists.Append(key, lists.audioClips, ReferenceOf<AudioClip>(value)); break;
        case Store::Source: lists.Append(key, lists.audioSources, ReferenceOf<AudioSource>(value)); break;
        case Store::PointOrTransform:
            // Tests for exactly Transform; anything else must unbox as a Vector3.
            if (value.Get() && value->GetClass() == managed::ClassOf<Transform>())
                lists.Append(key, lists.transforms, ReferenceOf<Transform>(value), kMarkerTransform);
            else
                lists.Append(key, lists.vector3s, managed::UnboxChecked<Vector3>(value), kMarkerPoint);
            break;
        case Store::Path:
            // A null value fails both array casts and is stored as a null string with the
            // path-name marker, so it comes back as null.
            if (auto* points = dynamic_cast<Tweener::Vector3Array*>(value.Get()))
                lists.Append(key, lists.vector3Arrays, StoredLists::AppendAll(lists.vector3s, *points), kMarkerPoint);
            else if (auto* nodes = dynamic_cast<Tweener::TransformArray*>(value.Get()))
                lists.Append(key, lists.transformArrays, StoredLists::AppendAll(lists.transforms, *nodes),
                             kMarkerTransform);
            else
                lists.Append(key, lists.strings, ReferenceOf<String>(value), kMarkerPathName);
            break;
        }
    }
    // Reached only when each value has been converted, so a value of the wrong type raises while
    // the old arrays are still in place.
    keys = ArrayFrom(lists.keys);
    indexes = ArrayFrom(lists.indexes);
    metadatas = ArrayFrom(lists.metadatas);
    ints = ArrayFrom(lists.ints);
    floats = ArrayFrom(lists.floats);
    bools = ArrayFrom(lists.bools);
    strings = ArrayFrom(lists.strings);
    vector3s = ArrayFrom(lists.vector3s);
    colors = ArrayFrom(lists.colors);
    spaces = ArrayFrom(lists.spaces);
    easeTypes = ArrayFrom(lists.easeTypes);
    loopTypes = ArrayFrom(lists.loopTypes);
    gameObjects = ArrayFrom(lists.gameObjects);
    transforms = ArrayFrom(lists.transforms);
    audioClips = ArrayFrom(lists.audioClips);
    audioSources = ArrayFrom(lists.audioSources);
    vector3Arrays = ArrayFrom(lists.vector3Arrays);
    transformArrays = ArrayFrom(lists.transformArrays);
}


void DeclareTweenerEvent(managed::Image& image)
{
    // Declared first because two fields of the component are arrays of this class.
    managed::ClassBuilder<ArrayIndexes>(image, "", "ArrayIndexes", managed::kClassSerializable).Members();
    managed::DeclareScriptClasses<TweenerEvent>(image);
}

} // namespace Tween
