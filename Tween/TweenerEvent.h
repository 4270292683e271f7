#pragma once
// The tween-event component: a tween description stored with the scene (a kind, a name, a delay and named values
// kept in parallel typed arrays) and started later on its own game object, when it starts or when a script plays
// it. The values are rebuilt from the arrays by the types the parameter catalogue (EventParamMappings.h) declares
// for the kind, and written back into them the same way.

#include "Tween/Tweener.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"

#include <array>
#include <cstdint>

namespace Tween {

// Managed "ArrayIndexes": one stored list (of points or transforms) as positions in the event's array of its type.
class ArrayIndexes : public managed::Object
{
    VELMO_MEMBERS(ArrayIndexes)
    VELMO_FIELDS(managed::kFieldPublic, indexes)

public:
    managed::Ref<managed::Array<int32_t>> indexes;
};

class TweenerEvent : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", TweenerEvent, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, tweenName, keys, indexes, metadatas, ints, floats, bools, strings, vector3s,
        colors, spaces, easeTypes, loopTypes, gameObjects, transforms, audioClips, audioSources, vector3Arrays,
        transformArrays)
    VELMO_FIELDS(managed::kFieldNotSerialized, values, runningName)
    VELMO_FIELDS(managed::kFieldPublic, playAutomatically, delay, type, showIcon)
    VELMO_FIELDS(managed::kFieldNotSerialized, stopped)
    VELMO_METHODS(GetEvent, Play, Stop, StartEvent)
    VELMO_PROPERTIES(Values)

    // Managed "TweenerEvent+TweenType": which of the kit's operations a stored description starts. Serialized as
    // its int32 value.
    enum class TweenType : int32_t
    {
        SoundFrom = 0,
        SoundTo = 1,
        SoundStep = 2,
        ScreenFadeFrom = 3,
        ScreenFadeTo = 4,
        ColorFrom = 5,
        ColorTo = 6,
        ColorStep = 7,
        FadeFrom = 8,
        FadeTo = 9,
        FadeStep = 10,
        FaceFrom = 11,
        FaceTo = 12,
        FaceStep = 13,
        MoveAdd = 14,
        MoveBy = 15,
        MoveFrom = 16,
        MoveTo = 17,
        MoveStep = 18,
        RecoilPosition = 19,
        RecoilRotation = 20,
        RecoilScale = 21,
        RotateAdd = 22,
        RotateBy = 23,
        RotateFrom = 24,
        RotateTo = 25,
        RotateStep = 26,
        ScaleAdd = 27,
        ScaleBy = 28,
        ScaleFrom = 29,
        ScaleTo = 30,
        ScaleStep = 31,
        ShakePosition = 32,
        ShakeRotation = 33,
        ShakeScale = 34,
        PlayClip = 35,
    };
    static constexpr int32_t kTweenTypeCount = 36;

    using Values = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::Object>>;
    template <class T>
    using ArrayOf = managed::Ref<managed::Array<T>>;
    template <class T>
    using RefArrayOf = managed::Ref<managed::Array<managed::Ref<T>>>;

    // The table form of the operation a kind starts, called with the event's game object (the screen fades
    // ignore it). One slot per kind, in kind order; tests may put recorders in the slots.
    using Operation = void (*)(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::Hashtable> table);
    using OperationTable = std::array<Operation, kTweenTypeCount>;
    static OperationTable& Operations();
    // The slots as the kit fills them.
    static const OperationTable& KitOperations();

    TweenerEvent();

    // The first event of obj, in component order, whose tweenName is name (exactly). None (or a null object)
    // raises ArgumentException naming the name and the object.
    static managed::Ref<TweenerEvent> GetEvent(managed::Ref<VelmoEngine::GameObject> obj,
                                               managed::Ref<managed::String> name);
    // Stops the last launch, if any, and starts StartEvent.
    void Play();
    // Stops the tweens of the last launch by their label; a routine still waiting for its delay launches nothing.
    void Stop();

    // The values, rebuilt from the arrays on first use; setting them writes the arrays anew. A key the catalogue
    // does not declare for the kind raises KeyNotFoundException, an index outside its array
    // IndexOutOfRangeException, a value of another type than its key's InvalidCastException.
    managed::Ref<Values> get_Values();
    void set_Values(managed::Ref<Values> value);

    // Messages.
    void Start();
    // The kit's icon at the object, where the engine draws gizmos.
    void OnDrawGizmos();
    static constexpr const char* kIconName = "TweenerEvent.png";

    // Waits the delay, then launches the tween: its table is the values (a path name under "waypoints" becomes
    // the registered path's points) and a label of its own.
    managed::Ref<managed::IEnumerator> StartEvent();

    // Serialized, in this order.
    managed::Ref<managed::String> tweenName;
    RefArrayOf<managed::String> keys;
    ArrayOf<int32_t> indexes;
    RefArrayOf<managed::String> metadatas;
    ArrayOf<int32_t> ints;
    ArrayOf<float> floats;
    ArrayOf<bool> bools;
    RefArrayOf<managed::String> strings;
    ArrayOf<VelmoEngine::Vector3> vector3s;
    ArrayOf<VelmoEngine::Color> colors;
    ArrayOf<VelmoEngine::Space> spaces;
    ArrayOf<Tweener::EaseType> easeTypes;
    ArrayOf<Tweener::LoopType> loopTypes;
    RefArrayOf<VelmoEngine::GameObject> gameObjects;
    RefArrayOf<VelmoEngine::Transform> transforms;
    RefArrayOf<AudioClip> audioClips;
    RefArrayOf<AudioSource> audioSources;
    RefArrayOf<ArrayIndexes> vector3Arrays;
    RefArrayOf<ArrayIndexes> transformArrays;
    // Not serialized.
    managed::Ref<Values> values;
    managed::Ref<managed::String> runningName;
    // Serialized.
    bool playAutomatically = true;
    float delay = 0.0f;
    TweenType type = TweenType::MoveTo;
    bool showIcon = true;
    // Not serialized.
    bool stopped = false;

    // The label of each launch: this text, the event's name, then a new unique identifier.
    static constexpr const char* kRunningNamePrefix = "TweenerEvent:";

private:
    void RebuildValues();
    void WriteValues(const Values& written);
};

// Declares ArrayIndexes and the component in image, after the enumerations their fields name.
void DeclareTweenerEvent(managed::Image& image);

} // namespace Tween
