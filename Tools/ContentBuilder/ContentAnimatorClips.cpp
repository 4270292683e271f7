// Animator clips in content descriptions: the muscle clip is made from the clip's curves, the way the clip
// would store it, and handed to the clip's own field list as JSON (so the clip reads it as it reads a file).
// Curves whose values never change go into the constant part, the others into the stream: one key block per
// key time, each key the segment's cubic from the core curve's own segment polynomial.
#include "Tools/ContentBuilder/Internal/ContentAnimatorClips.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Animator/Evaluation/HumanClip.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Tools/ContentBuilder/ContentClass.h"
#include "Tools/ContentBuilder/JsonTransferReader.h"
#include "Tools/ContentBuilder/JsonTransferWriter.h"

namespace contentclips
{
using namespace tavrin::animation;

// The members of "m_MuscleClip" the builder makes from the curves (the others are options).
const char* const kBuiltMembers[] = {"m_Clip", "m_StartTime", "m_StopTime", "m_ValueArrayDelta"};

// One key of one scalar curve with the cubic of the segment that starts there. d is the constant
// term, the value at the key itself; a key that only holds its value has a, b and c at 0. In the
// stream a key takes five words: curve, a, b, c, d.
struct StreamKey
{
    float time;
    // Left at 0 when the key is made; StreamWords sets it to the curve's number among the streamed
    // ones.
    UInt32 curve;
    float a, b, c, d;
};

// One binding's curves, one scalar curve per component.
struct BindingCurves
{
    // What the curves animate; kept once for the record, whether it has one component or four.
    GenericBinding binding;
    // Per component: the keys (time, value) and the segment polynomials from each key on.
    std::vector<std::vector<StreamKey>> keys;
    // The values at the clip's start and stop, one per component. They fill m_ValueArrayDelta, and
    // the start values are also the data of a constant binding.
    std::vector<float> startValues, stopValues;
    // Only ever cleared after this. One varying component sends the whole binding to the stream,
    // so a position that moves in x alone still has three streamed curves.
    bool constant = true;
    SInt32 muscle = -1; // the muscle-clip binding an Animator curve feeds

    explicit BindingCurves(const GenericBinding& what) : binding(what) {}
};

// An empty path gets 0 without going through the hash.
UInt32 PathHash(const EngineString& path) { return path.empty() ? 0 : ComputeAnimationHash(path.c_str()); }

// Component c of a curve value (a float has one).
inline float Component(float value, int) { return value; }
// Chosen for vectors and quaternions; a plain float takes the overload above, as it has no
// operator[] to call.
template<class V> float Component(const V& value, int c) { return value[c]; }

// A key's segment up to the next key (the last key holds its value), per component, from the core curve's
// segment polynomial; constant when every key holds the first key's value.
template<class T, int N>
void AddCurve(const AnimationCurveTpl<T>& curve, float start, float stop, BindingCurves& out)
{
    // The lists are sized before the test for keys, so an empty curve leaves N empty lists.
    // BuildContentClipMuscleConstant recognises it by keys[0] being empty and drops the record.
    out.keys.assign(N, {});
    out.startValues.assign(N, 0.0f);
    out.stopValues.assign(N, 0.0f);
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    typename AnimationCurveTpl<T>::Cache cache{};
    for (int i = 0; i < n; ++i)
    {
        const auto& key = curve.GetKey(i);
        // One call gives the coefficients of all components for the segment from key i to key i +
        // 1. The last key has no such segment and must not ask for one.
        if (i + 1 < n)
            curve.CalculateCacheData(cache, i, i + 1, 0.0f);
        for (int c = 0; c < N; ++c)
        {
            // Starts as a key that holds its value, which is what the last key stays.
            StreamKey k{key.time, 0, 0.0f, 0.0f, 0.0f, Component(key.value, c)};
            if (i + 1 < n)
            {
                k.a = Component(cache.coeff[0], c);
                k.b = Component(cache.coeff[1], c);
                k.c = Component(cache.coeff[2], c);
                k.d = Component(cache.coeff[3], c);
            }
            out.keys[c].push_back(k);
            // Equal key values aren't enough to be constant: between two keys of 0 with slopes of
            // 1 the value leaves 0 and comes back, which shows in a non-zero coefficient. The
            // comparison is exact, so the smallest change makes the binding streamed.
            if (Component(key.value, c) != Component(curve.GetKey(0).value, c) || k.a != 0.0f || k.b != 0.0f ||
                k.c != 0.0f)
                out.constant = false;
        }
    }
    // Taken at the ends of the clip's range, not of this curve. A curve keyed from 0.25 to 0.5 in
    // a clip from 0 to 1 is evaluated outside its keys at both ends, hence the clamped evaluation.
    const T first = curve.EvaluateClamp(start), last = curve.EvaluateClamp(stop);
    for (int c = 0; c < N; ++c)
    {
        out.startValues[c] = Component(first, c);
        out.stopValues[c] = Component(last, c);
    }
}

// An object-reference curve: each key holds the index of its object in the clip's mapping until the next key.
void AddReferenceCurve(const PPtrCurve& curve, float start, float stop, std::vector<PPtr<Object>>& mapping,
                       BindingCurves& out)
{
    // An index is one number, so a reference curve has a single component. The mapping is shared
    // by all reference curves of the clip: objects A, B, A get the indices 0, 1, 0, and a later
    // curve that names B gets 1 again and adds nothing.
    out.keys.assign(1, {});
    auto indexOf = [&](const PPtr<Object>& object) {
        auto found = std::find(mapping.begin(), mapping.end(), object);
        if (found != mapping.end())
            return float(found - mapping.begin());
        mapping.push_back(object);
        return float(mapping.size() - 1);
    };
    float startValue = 0.0f, stopValue = 0.0f;
    for (size_t i = 0; i < curve.curve.size(); ++i)
    {
        const float index = indexOf(curve.curve[i].value);
        // Zero a, b and c make the index hold until the next key; a value between two indices
        // would name no object.
        out.keys[0].push_back({curve.curve[i].time, 0, 0.0f, 0.0f, 0.0f, index});
        if (i > 0 && curve.curve[i].value != curve.curve[0].value)
            out.constant = false;
        // The last key at or before each end wins, which relies on keys in time order. Key 0 is
        // taken in any case, so a curve that begins after the start uses its first object there.
        // Keys at 0 and 0.5 in a range of 0 to 0.5 give the first object at the start and the
        // second at the stop.
        if (i == 0 || curve.curve[i].time <= start)
            startValue = index;
        if (i == 0 || curve.curve[i].time <= stop)
            stopValue = index;
    }
    out.startValues.assign(1, startValue);
    out.stopValues.assign(1, stopValue);
}

// The attribute is one of the kBoundTransform numbers, not the hash of a field name as in
// FieldBinding.
GenericBinding TransformBinding(const EngineString& path, UInt32 attribute)
{
    GenericBinding binding;
    binding.path = PathHash(path);
    binding.attribute = attribute;
    binding.classID = UInt16(kTransformClassID);
    return binding;
}

// A template because float and reference curves are different record types that share the members
// read here.
template<class Record>
GenericBinding FieldBinding(const Record& record, bool reference)
{
    GenericBinding binding;
    binding.path = PathHash(record.path);
    binding.attribute = ComputeAnimationHash(record.attribute.c_str());
    binding.script = record.script.GetInstanceID();
    binding.classID = UInt16(record.classID);
    binding.isPPtrCurve = reference ? 1 : 0;
    return binding;
}

// Keeps the bit pattern, as the stream holds words: 1.0f becomes 0x3F800000, where a conversion
// would give 1.
UInt32 FloatBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The key blocks of the streamed curves: a block at the clip's start for curves keyed later, then one block per
// key time in time order (keys of one time in curve order).
std::vector<UInt32> StreamWords(const std::vector<BindingCurves*>& streamed, float start)
{
    std::vector<StreamKey> keys;
    UInt32 curve = 0;
    for (const BindingCurves* binding : streamed)
        for (const std::vector<StreamKey>& component : binding->keys)
        {
            // A curve whose first key is later than start would have no value until then. With
            // start 0 and a first key at 0.25 of value 3, this adds a key at 0 that holds 3.
            if (component.empty() || component.front().time > start)
                keys.push_back({start, curve, 0.0f, 0.0f, 0.0f, component.empty() ? 0.0f : component.front().d});
            for (StreamKey key : component)
            {
                // The number counts components across all streamed bindings: after a position (0
                // to 2) a rotation takes 3 to 6. BuildContentClipMuscleConstant numbers its curves
                // in the same order, and the two must agree.
                key.curve = curve;
                keys.push_back(key);
            }
            ++curve;
        }
    // Keys were added curve by curve, so a stable sort keeps curve order within one time;
    // std::sort could mix them.
    std::stable_sort(keys.begin(), keys.end(), [](const StreamKey& x, const StreamKey& y) { return x.time < y.time; });
    std::vector<UInt32> words;
    // Each block is a time, a key count and five words per key. A rotation keyed at 0 and 1, with
    // start 0, has four curves and gives two blocks of 2 + 4 * 5 = 22 words, 44 in all. Only
    // exactly equal times share a block.
    for (size_t i = 0; i < keys.size();)
    {
        size_t end = i;
        while (end < keys.size() && keys[end].time == keys[i].time)
            ++end;
        words.push_back(FloatBits(keys[i].time));
        words.push_back(UInt32(end - i));
        for (; i < end; ++i)
        {
            words.push_back(keys[i].curve);
            for (float coefficient : {keys[i].a, keys[i].b, keys[i].c, keys[i].d})
                words.push_back(FloatBits(coefficient));
        }
    }
    return words;
}

// The frames the root motion reads, from the curves the muscle bindings name: the motion at the start and the
// stop; for a humanoid clip the root and foot goals at the start and the start relative to the stop.
bool MakeMotionFrames(ClipMuscleConstant& muscle, bool humanoid, tavrin::memory::Allocator& allocator)
{
    // Reads the constant it completes: the clip data, the value deltas and the muscle indices must
    // be filled in before the call, or the frames would be taken from empty curves.
    const UInt32 count = muscle.m_ValueArrayDeltaCount;
    ClipMemory* memory = CreateClipMemory(*muscle.m_Clip, count, allocator);
    if (memory == nullptr)
        return false;
    GetMotionXFromCurves(muscle.m_MotionStartX, muscle, *memory, muscle.m_StartTime);
    GetMotionXFromCurves(muscle.m_MotionStopX, muscle, *memory, muscle.m_StopTime);
    // Only the two samplings above need this memory; the humanoid part below works from the stored
    // start and stop values.
    DestroyClipMemory(memory, allocator);
    if (!humanoid)
        return true;
    HumanPose start, stop;
    HumanPoseFromClipStartValues(muscle, start);
    // HumanPoseFromClipValues takes a plain array of floats, so the stop halves of the deltas are
    // copied out in curve order.
    std::vector<float> stopValues(count);
    for (UInt32 i = 0; i < count; ++i)
        stopValues[i] = muscle.m_ValueArrayDelta[i].m_Stop;
    HumanPoseFromClipValues(muscle, stopValues.data(), count, stop);
    muscle.m_StartX = start.m_RootX;
    muscle.m_LeftFootStartX = start.m_GoalArray[0].m_X;
    muscle.m_RightFootStartX = start.m_GoalArray[1].m_X;
    HumanPoseSub(muscle.m_DeltaPose, start, stop);
    return true;
}

// A clip that leaves out m_AnimationType, or gives it as something other than an integer, isn't
// treated as an Animator clip, and its fields go through unchanged.
bool IsAnimatorClipFields(int classID, const rapidjson::Value* fields)
{
    if (classID != kAnimationClipClassID || fields == nullptr || !fields->IsObject())
        return false;
    auto type = fields->FindMember("m_AnimationType");
    return type != fields->MemberEnd() && type->value.IsInt() &&
           (type->value.GetInt() == AnimationClip::kGeneric || type->value.GetInt() == AnimationClip::kHumanoid);
}

bool IsBuiltMember(const char* name)
{
    for (const char* built : kBuiltMembers)
        if (std::strcmp(built, name) == 0)
            return true;
    return false;
}

// The clip's built fields (m_MuscleClipSize, m_MuscleClip, m_ClipBindingConstant) as the writer shows them.
bool BuiltClipFields(AnimationClip& clip, ContentReferenceTable& references, rapidjson::Value& out,
                     rapidjson::Document::AllocatorType& allocator)
{
    // The constant lives in blocks and goes with it on return. What the caller gets is the JSON in
    // out, whose memory comes from allocator. On false out may be half filled, and both callers
    // drop it.
    tavrin::memory::ChainedAllocator blocks(tavrin::memory::ChainedAllocator::kClipBlockSize);
    AnimationClipBindingConstant bindings;
    UInt32 size = 0;
    ClipMuscleConstant* constant = BuildContentClipMuscleConstant(clip, blocks, bindings, size);
    if (constant == nullptr)
        return false;
    out.SetObject();
    JsonTransferWriter writer(out, allocator, references);
    writer.Transfer(size, "m_MuscleClipSize");
    if (!TransferClipMuscleConstant(writer, *constant, blocks))
        return false;
    writer.Transfer(bindings, "m_ClipBindingConstant");
    return true;
}
} // namespace contentclips

// Works in stages that depend on each other: turn each record into scalar curves, put the varying
// ones first, allocate the arrays for that many curves, fill them, then sample the motion from the
// filled constant. size is set only at the end, so it is 0 after a failure, while bindings may
// already hold entries.
ClipMuscleConstant* BuildContentClipMuscleConstant(AnimationClip& clip, tavrin::memory::Allocator& allocator,
                                                   AnimationClipBindingConstant& bindings, UInt32& size)
{
    using namespace contentclips;
    size = 0;
    bindings = AnimationClipBindingConstant();
    const std::pair<float, float> range = clip.GetRange();
    // What curves.back() returns is used only until the next emplace_back, which may move the
    // elements. Pointers into the vector are taken further down, when it no longer changes.
    std::vector<BindingCurves> curves;
    std::vector<PPtr<Object>> mapping;
    for (const Vector3Curve& record : clip.GetPositionCurves())
    {
        curves.emplace_back(TransformBinding(record.path, kBoundTransformPosition));
        AddCurve<Vector3f, 3>(record.curve, range.first, range.second, curves.back());
    }
    for (const QuaternionCurve& record : clip.GetRotationCurves())
    {
        curves.emplace_back(TransformBinding(record.path, kBoundTransformRotation));
        AddCurve<Quaternionf, 4>(record.curve, range.first, range.second, curves.back());
    }
    for (const Vector3Curve& record : clip.GetScaleCurves())
    {
        curves.emplace_back(TransformBinding(record.path, kBoundTransformScale));
        AddCurve<Vector3f, 3>(record.curve, range.first, range.second, curves.back());
    }
    // FindBindingByHash below depends on these tables, so they must exist before the float curves
    // are read; an empty first name is the sign that they don't.
    if (GetBindingName(0)[0] == '\0')
        BuildBindingNameTables();
    for (const FloatCurve& record : clip.GetFloatCurves())
    {
        curves.emplace_back(FieldBinding(record, false));
        AddCurve<float, 1>(record.curve, range.first, range.second, curves.back());
        // An Animator curve named after a muscle-clip binding (root motion, muscles) feeds that binding.
        BindingCurves& added = curves.back();
        // Asked for Animator curves only: a field of another class with the same name must not
        // drive a muscle. A negative result means the name is no muscle-clip binding, and the
        // curve keeps its plain binding.
        if (record.classID == kAnimatorClassID)
            added.muscle = FindBindingByHash(added.binding.attribute);
        if (added.muscle >= 0)
            added.binding.customType = kAnimatorInternalCustomType;
    }
    for (const PPtrCurve& record : clip.GetPPtrCurves())
    {
        curves.emplace_back(FieldBinding(record, true));
        AddReferenceCurve(record, range.first, range.second, mapping, curves.back());
    }
    // A record without keys animates nothing (and holds no value to keep constant).
    curves.erase(std::remove_if(curves.begin(), curves.end(),
                                [](const BindingCurves& b) { return b.keys.empty() || b.keys[0].empty(); }),
                 curves.end());
    // Curve order: every varying binding, then the constant ones.
    std::vector<BindingCurves*> streamed, constant;
    // Each group keeps the order of the records. The constant curves have to come last, because
    // their numbers start where the streamed ones end.
    for (BindingCurves& binding : curves)
        (binding.constant ? constant : streamed).push_back(&binding);
    std::vector<BindingCurves*> ordered(streamed);
    ordered.insert(ordered.end(), constant.begin(), constant.end());

    // The parts of the constant are requested through this counter, so that size covers the whole
    // of it; a request made straight from allocator would be left out of the count.
    ContentCountingAllocator counting(allocator);
    tavrin::BlobTransferContext memory;
    memory.allocator = &counting;
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(counting);
    Clip* data = muscle != nullptr ? tavrin::BlobNewArray<Clip>(&memory, 1) : nullptr;
    if (muscle == nullptr || data == nullptr)
        return nullptr;
    muscle->m_Clip = data;
    muscle->m_StartTime = range.first;
    muscle->m_StopTime = range.second;
    muscle->m_LoopTime = clip.GetWrapMode() == kWrapModeLoop;

    const std::vector<UInt32> words = StreamWords(streamed, range.first);
    UInt32 streamedCurves = 0, totalCurves = 0;
    // At first totalCurves counts the constant curves alone. A varying rotation and a constant
    // scale give 4 streamed and 3 constant curves, 7 in all once the line below adds them.
    for (const BindingCurves* binding : ordered)
        (binding->constant ? totalCurves : streamedCurves) += UInt32(binding->keys.size());
    totalCurves += streamedCurves;
    // The size is set from the pointer: if the array is null it is 0, so it never stands for
    // memory that isn't there. The arrays below follow the same rule.
    data->m_StreamedClip.data = tavrin::BlobNewArray<UInt32>(&memory, words.size());
    data->m_StreamedClip.dataSize = data->m_StreamedClip.data ? UInt32(words.size()) : 0;
    if (data->m_StreamedClip.data)
        std::copy(words.begin(), words.end(), data->m_StreamedClip.data.Get());
    data->m_StreamedClip.curveCount = streamedCurves;
    data->m_ConstantClip.data = tavrin::BlobNewArray<float>(&memory, totalCurves - streamedCurves);
    data->m_ConstantClip.dataSize = data->m_ConstantClip.data ? totalCurves - streamedCurves : 0;
    muscle->m_ValueArrayDelta = tavrin::BlobNewArray<ValueDelta>(&memory, totalCurves);
    muscle->m_ValueArrayDeltaCount = muscle->m_ValueArrayDelta ? totalCurves : 0;
    ValueArrayConstant* layout = tavrin::BlobNewArray<ValueArrayConstant>(&memory, 1);
    data->m_Binding = layout;
    if (layout != nullptr)
    {
        layout->m_ValueArray = tavrin::BlobNewArray<ValueConstant>(&memory, totalCurves);
        layout->m_Count = layout->m_ValueArray ? totalCurves : 0;
    }
    // The one test for all the array requests above. Past it the arrays are written without
    // further checks, layout included, so a new request belongs before this line.
    if (memory.failed)
        return nullptr;
    UInt32 curve = 0;
    for (const BindingCurves* binding : ordered)
    {
        // One entry per record, while curve goes on per component, so binding numbers and curve
        // numbers part after the first vector or rotation.
        bindings.genericBindings.push_back(binding->binding);
        // Points the muscle-clip binding at this curve's number. When two curves name the same
        // one, the later in curve order wins.
        if (binding->muscle >= 0)
            muscle->m_IndexArray[binding->muscle] = SInt32(curve);
        for (size_t c = 0; c < binding->keys.size(); ++c, ++curve)
        {
            // The constant data starts at 0: with 4 streamed curves, curve 5 is entry 1. The start
            // value serves, as a constant curve has the same value throughout.
            if (binding->constant)
                data->m_ConstantClip.data[curve - streamedCurves] = binding->startValues[c];
            muscle->m_ValueArrayDelta[curve] = {binding->startValues[c], binding->stopValues[c]};
            // Each curve one float value, named by what it animates.
            layout->m_ValueArray[curve] = {binding->binding.attribute, binding->binding.path, kAnimatorValueFloat,
                                           curve};
        }
    }
    for (const PPtr<Object>& object : mapping)
        bindings.pptrCurveMapping.push_back(object);
    // The sampling memory is scratch: the plain allocator, not the constant's.
    tavrin::memory::ChainedAllocator scratch(tavrin::memory::ChainedAllocator::kClipBlockSize);
    if (!MakeMotionFrames(*muscle, clip.GetAnimationType() == AnimationClip::kHumanoid, scratch))
        return nullptr;
    size = UInt32(counting.GetBytes());
    return muscle;
}

// Leaves fields as it is for a clip of another type, for a muscle clip given whole, and after an
// error. On success fields is pointed at copy, which then holds the curves with the built fields
// beside them and must outlive its use. A muscle clip without m_Clip is read as options, and an
// option can't be one of the members the builder makes.
void PrepareContentAnimatorClipFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy,
                                      ContentReferenceTable& references, const EngineString& where,
                                      std::vector<EngineString>& errors)
{
    using namespace contentclips;
    if (!IsAnimatorClipFields(classID, fields))
        return;
    auto given = fields->FindMember("m_MuscleClip");
    if (given != fields->MemberEnd() && given->value.IsObject() && given->value.HasMember("m_Clip"))
        return; // given whole, with its own size and binding table
    for (const char* built : {"m_MuscleClipSize", "m_ClipBindingConstant"})
        if (fields->HasMember(built))
        {
            errors.push_back(where + ": field " + built +
                             " is made from the curves (give \"m_MuscleClip\" with \"m_Clip\" to give it)");
            return;
        }
    if (given != fields->MemberEnd() && given->value.IsObject())
        for (auto member = given->value.MemberBegin(); member != given->value.MemberEnd(); ++member)
            if (IsBuiltMember(member->name.GetString()))
            {
                errors.push_back(where + ": field m_MuscleClip." + member->name.GetString() +
                                 " is made from the curves (give \"m_Clip\" as well to give the muscle clip whole)");
                return;
            }

    // The curves as the clip reads them, from the fields without the options.
    rapidjson::Document curvesOnly;
    // Works on a copy, since fields belongs to the caller and its options are needed again below.
    curvesOnly.CopyFrom(*fields, curvesOnly.GetAllocator());
    curvesOnly.RemoveMember("m_MuscleClip");
    ContentScratchObject<AnimationClip> clip = ProduceContentScratchObject<AnimationClip>();
    if (!clip)
        return;
    std::vector<EngineString> ignored; // the real read reports them
    JsonTransferReader reader(&curvesOnly, references, ignored, where);
    clip->Transfer(reader);
    reader.Finish();
    copy.CopyFrom(*fields, copy.GetAllocator());
    rapidjson::Value built;
    // Built with copy's allocator, so that the values can be moved into copy further down;
    // rapidjson needs both sides of a move to use one allocator.
    const bool made = BuiltClipFields(*clip, references, built, copy.GetAllocator());
    if (!made)
    {
        errors.push_back(where + ": the muscle clip's memory could not be had");
        return;
    }
    // The options the fields name lie over the built constant's.
    rapidjson::Value& muscle = built["m_MuscleClip"];
    if (given != fields->MemberEnd() && given->value.IsObject())
        for (auto member = given->value.MemberBegin(); member != given->value.MemberEnd(); ++member)
        {
            // Copied first, because assigning or adding a rapidjson value moves it and leaves the
            // source null, and the description must stay whole. A given "m_LoopTime": true, for
            // example, replaces the value taken from the wrap mode.
            rapidjson::Value value(member->value, copy.GetAllocator());
            if (muscle.HasMember(member->name.GetString()))
                muscle[member->name.GetString()] = value;
            else // an unknown option: the clip's reader names it
                muscle.AddMember(rapidjson::Value(member->name, copy.GetAllocator()), value, copy.GetAllocator());
        }
    // AddMember doesn't look for a member of the same name, so the given m_MuscleClip must go
    // before the merged one is added. The other two built fields can't be there, as they were
    // refused above.
    copy.RemoveMember("m_MuscleClip");
    for (rapidjson::SizeType i = 0; i < built.MemberCount(); ++i)
    {
        // The name is copied and the value moved, which leaves null behind in built.
        auto& member = *(built.MemberBegin() + i);
        copy.AddMember(rapidjson::Value(member.name, copy.GetAllocator()), member.value, copy.GetAllocator());
    }
    fields = &copy;
}

// The reverse of PrepareContentAnimatorClipFields: takes out of a dump what a build would make
// again. The muscle clip is rebuilt from the clip's curves and compared, and nothing in fields
// changes until the comparisons have passed, so a clip whose built members differ from the stored
// ones keeps its stored data whole.
void FinishContentAnimatorClipDump(Object& object, rapidjson::Value& fields, ContentReferenceTable& references,
                                   rapidjson::Document::AllocatorType& allocator)
{
    using namespace contentclips;
    AnimationClip* clip = dynamic_cast<AnimationClip*>(&object);
    // Build remakes the muscle clip of Animator motions only: any other type keeps its stored one.
    if (clip == nullptr || !clip->IsAnimatorMotion() || !fields.IsObject() || !fields.HasMember("m_MuscleClip"))
        return;
    rapidjson::Value& stored = fields["m_MuscleClip"];
    if (!stored.IsObject())
        return;
    rapidjson::Value built;
    if (!BuiltClipFields(*clip, references, built, allocator))
        return;
    // Only a muscle clip the curves make leaves the dump; of its options those that differ stay.
    const rapidjson::Value& made = built["m_MuscleClip"];
    // Compared as JSON: rapidjson takes objects as equal whatever the order of their members, but
    // arrays element by element. One different number is enough to keep the stored data.
    for (const char* member : {"m_MuscleClipSize", "m_ClipBindingConstant"})
        if (!fields.HasMember(member) || fields[member] != built[member])
            return;
    for (const char* member : kBuiltMembers)
        if (!stored.HasMember(member) || !made.HasMember(member) || stored[member] != made[member])
            return;
    rapidjson::Value options(rapidjson::kObjectType);
    const rapidjson::Value& storedOptions = stored;
    for (const auto& member : storedOptions.GetObject())
    {
        const char* name = member.name.GetString();
        // An option equal to the one the build would choose is dropped. If m_LoopTime agrees with
        // the wrap mode and m_CycleOffset is stored as 0.25 against another value in made, only
        // m_CycleOffset stays of the two.
        if (!IsBuiltMember(name) && (!made.HasMember(name) || made[name] != member.value))
            options.AddMember(rapidjson::Value(member.name, allocator), rapidjson::Value(member.value, allocator),
                              allocator);
    }
    // rapidjson fills the gap of a removed member with the last one, so stored may no longer refer
    // to the muscle clip from here on; the lines below look it up by name again.
    fields.RemoveMember("m_MuscleClipSize");
    fields.RemoveMember("m_ClipBindingConstant");
    // With no option left the member goes altogether. Otherwise what stays has no m_Clip, which is
    // how PrepareContentAnimatorClipFields tells options from a whole muscle clip.
    if (options.MemberCount() == 0)
        fields.RemoveMember("m_MuscleClip");
    else
        fields["m_MuscleClip"] = options;
}

// The motion numbers 10, 11 and 12 are the clips' ids, so an id has to change in both places. Clip
// 10 has a varying rotation and a one-key scale, which gives 4 streamed and 3 constant curves;
// clip 12 has muscle clip options and an infinite slope. The freeform tree has 3 children and so 3
// * 3 = 9 entries in each pair list.
const char* ContentAnimatorSeedDescription()
{
    return R"({"objects": [
        {"class": "GameObject", "id": 1, "fields": {"m_Name": "Walker", "m_Component": [[4, 2], [95, 3]]}},
        {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1, "m_Children": [5]}},
        {"class": "Animator", "id": 3, "fields": {"m_GameObject": 1, "m_Enabled": 1, "m_Controller": 20,
          "m_CullingMode": 0, "m_UpdateMode": 0, "m_ApplyRootMotion": false}},
        {"class": "GameObject", "id": 4, "fields": {"m_Name": "Bone", "m_Component": [[4, 5]]}},
        {"class": "Transform", "id": 5, "fields": {"m_GameObject": 4, "m_Father": 2}},
        {"class": "AnimationClip", "id": 10, "fields": {"m_Name": "idle", "m_AnimationType": 2, "m_WrapMode": 2,
          "m_RotationCurves": [{"path": "Bone", "curve": {"m_Curve": [
            {"time": 0, "value": {"x": 0, "y": 0, "z": 0, "w": 1}},
            {"time": 1, "value": {"x": 0, "y": 0.7071068, "z": 0, "w": 0.7071068}}]}}],
          "m_ScaleCurves": [{"path": "Bone", "curve": {"m_Curve": [{"time": 0, "value": {"x": 1, "y": 2, "z": 1}}]}}]}},
        {"class": "AnimationClip", "id": 11, "fields": {"m_Name": "walk", "m_AnimationType": 2, "m_WrapMode": 2,
          "m_PositionCurves": [{"path": "Bone", "curve": {"m_Curve": [
            {"time": 0, "value": {"x": 0, "y": 0, "z": 0}, "inSlope": {"x": 1, "y": 0, "z": 0}, "outSlope": {"x": 1, "y": 0, "z": 0}},
            {"time": 0.5, "value": {"x": 0.5, "y": 0.25, "z": 0}},
            {"time": 1, "value": {"x": 1, "y": 0, "z": 0}}]}}],
          "m_FloatCurves": [{"path": "", "attribute": "Blend", "classID": 95, "script": null,
            "curve": {"m_Curve": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}}],
          "m_Events": [{"time": 0.5, "functionName": "OnStep", "data": "", "objectReferenceParameter": null,
            "floatParameter": 0, "intParameter": 0, "messageOptions": 0}]}},
        {"class": "AnimationClip", "id": 12, "fields": {"m_Name": "run", "m_AnimationType": 2,
          "m_MuscleClip": {"m_LoopTime": true, "m_CycleOffset": 0.25},
          "m_PositionCurves": [{"path": "Bone", "curve": {"m_Curve": [
            {"time": 0, "value": {"x": 0, "y": 1, "z": 0}, "outSlope": {"x": 0, "y": Infinity, "z": 0}},
            {"time": 0.25, "value": {"x": 2, "y": 0, "z": 0}}]}}]}},
        {"class": "AnimatorController", "id": 20, "fields": {"m_Name": "SeedController",
          "parameters": [{"name": "Speed", "type": "Float", "default": 0.5}, {"name": "Blend", "type": "Float"},
                         {"name": "Turn", "type": "Float"}, {"name": "Gear", "type": "Int", "default": 2},
                         {"name": "Grounded", "type": "Bool", "default": true}, {"name": "Jump", "type": "Trigger"}],
          "layers": [
            {"name": "Base", "stateMachine": {"defaultState": "Idle", "states": [
              {"name": "Idle", "tag": "Rest", "motion": 10, "loop": true, "transitions": [
                {"to": "Move", "duration": 0.25, "conditions": [{"mode": "Greater", "parameter": "Speed", "threshold": 0.1},
                                                                {"mode": "If", "parameter": "Grounded"}]},
                {"to": "Idle", "exitTime": 0.75, "canTransitionToSelf": true, "conditions": [
                  {"mode": "Equals", "parameter": "Gear", "threshold": 0}]}]},
              {"name": "Move", "speed": -1, "blendTree": {"type": "1D", "parameter": "Speed", "children": [
                {"motion": 12, "threshold": 1, "timeScale": 2},
                {"motion": 11, "threshold": 0},
                {"blendTree": {"type": "SimpleDirectional2D", "parameter": "Blend", "parameterY": "Turn", "children": [
                  {"motion": 10, "position": {"x": 0, "y": 0}}, {"motion": 11, "position": {"x": 1, "y": 0}},
                  {"motion": 12, "position": {"x": 0, "y": 1}}]}, "threshold": 0.5}]},
               "transitions": [{"name": "Stop", "to": "Idle", "exitTime": 1.5, "offset": 0.25, "atomic": true, "conditions": [
                 {"mode": "Less", "parameter": "Speed", "threshold": 0.1}, {"mode": "NotEqual", "parameter": "Gear", "threshold": 3},
                 {"mode": "IfNot", "parameter": "Grounded"}]}]}],
              "anyStateTransitions": [{"to": "Idle", "duration": 0, "conditions": [{"mode": "If", "parameter": "Jump"}]}]}},
            {"name": "Upper", "weight": 0.5, "blending": "Additive", "ikPass": true, "stateMachine": {"states": [
              {"name": "Sway", "blendTree": {"type": "FreeformCartesian2D", "parameter": "Blend", "parameterY": "Turn",
                "children": [{"motion": 10, "position": {"x": 0, "y": 0}}, {"motion": 11, "position": {"x": 1, "y": 0}},
                             {"motion": 12, "position": {"x": 0, "y": 1}}],
                "pairVectors": [{"x": 0, "y": 0}, {"x": -1, "y": 0}, {"x": 0, "y": -1}, {"x": 1, "y": 0}, {"x": 0, "y": 0},
                                {"x": 1, "y": -1}, {"x": 0, "y": 1}, {"x": -1, "y": 1}, {"x": 0, "y": 0}],
                "pairAvgMagInv": [0, 1, 1, 1, 0, 0.5, 1, 0.5, 0],
                "neighbors": [[1, 2], [0, 2], [0, 1]]}},
              {"name": "Still"}]}},
            {"name": "Empty"}]}}
    ]})";
}
