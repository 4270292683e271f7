/*
 * Merges the bindings of a controller's clips into one ordered set of slots and writes the result
 * out as flat arrays. A map keyed by GenericBindingLess collects the distinct bindings and settles
 * whether each is animated or constant; the slots are then ordered, typed and numbered per type.
 * The order of steps matters: the per-clip index maps need the numbers handed out by Classify,
 * while the value layout, layer masks and parameter links are built from the finished arrays. The
 * std containers are scratch, and the returned arrays live in the caller's allocator until
 * DestroyAnimationSetBindings.
 */
#include "Runtime/Animation/AnimationSetBindings.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorAllocation.h"
#include "Runtime/Animation/AnimatorConstantServices.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace ctrl_anim = tavrin::animation;
namespace ctrl_mem = tavrin::memory;

UInt32 GetGravityWeightID()
{
    // The function-local static computes the hash on the first call and keeps it. The builder
    // searches the value layout for this ID, where a float's ID is its binding's attribute.
    static const UInt32 id = CRC32Final(ComputeCRC32(CRC32Init, "GravityWeight", std::strlen("GravityWeight")));
    return id;
}

int GetBindingCurveCount(const GenericBinding& binding)
{
    // Curves outside Transform are scalars here, so a float or an object reference takes one curve
    // whatever its attribute number is.
    if (binding.classID != kTransformClassID)
        return 1;
    // These attribute numbers must agree with the switch in Classify: this count moves the walk
    // over a clip's curves, while slot.size decides how many constants are stored.
    return binding.attribute == 2 ? 4 : (binding.attribute == 1 || binding.attribute == 3) ? 3 : 1;
}

bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    // Mapping Transform to -1 sorts it ahead of the non-negative class IDs.
    const SInt32 classA = a.classID == kTransformClassID ? -1 : SInt32(a.classID);
    const SInt32 classB = b.classID == kTransformClassID ? -1 : SInt32(b.classID);
    // Two Transform bindings compare by attribute and path alone, so a pair that differs just in
    // script or custom type is one key and shares a slot. Comparing the attribute first also
    // groups positions, then rotations, then scales.
    if (classA == -1 && classB == -1)
    {
        if (a.attribute != b.attribute)
            return a.attribute < b.attribute;
        return a.path < b.path;
    }
    if (classA != classB)
        return classA < classB;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return a.attribute < b.attribute;
}

namespace ctrlset
{
// GatherClip moves a slot from kUnseen to kConstant or kAnimated, and from kConstant to kAnimated,
// but never back. The outcome therefore does not depend on the order in which the clips are
// gathered.
enum SlotState
{
    kUnseen = 0,
    kConstant = 2,
    kAnimated = 3,
};

// GatherClip fills state and values; type, index and size keep their defaults until Classify runs.
// The values mean something just while the state is kConstant, and four floats are enough for the
// widest binding, a rotation.
struct Slot
{
    UInt32 type = kAnimatorValueNone;
    SInt32 index = -1;
    SInt32 size = -1;
    int state = kUnseen;
    float values[4] = {};
};

struct BindingLess
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const { return GenericBindingLess(a, b); }
};

// The builder keeps iterators into this map and writes slots through them. std::map leaves
// iterators valid on insertion, and its key order makes the output order depend on the bindings
// alone.
typedef std::map<GenericBinding, Slot, BindingLess> SlotMap;

// Curves of the streamed and dense parts: the constant part starts after them.
UInt32 SampledCurveCount(const ctrl_anim::ClipMuscleConstant& constant)
{
    // Without clip data the constant pointer in GatherClip is null as well, so such a clip's
    // bindings all end up animated.
    if (constant.m_Clip.IsNull())
        return 0;
    return constant.m_Clip->m_StreamedClip.curveCount + constant.m_Clip->m_DenseClip.m_CurveCount;
}

// Walks the clip's bindings in curve order, keeping a running curve number, and merges what it
// finds into the shared slots. A Transform binding stays constant as long as the clips that have
// it hold bit-identical values in their constant parts.
void GatherClip(SlotMap& slots, const AnimationSetClipSource& source)
{
    const UInt32 sampled = SampledCurveCount(*source.constant);
    const tavrin::animation::Clip* clip = source.constant->m_Clip.Get();
    const UInt32 constantCount = clip != nullptr ? clip->m_ConstantClip.dataSize : 0;
    const float* constantData = clip != nullptr ? clip->m_ConstantClip.data.Get() : nullptr;
    size_t curve = 0;
    for (size_t b = 0; b < source.bindingCount; ++b)
    {
        const GenericBinding& binding = source.bindings[b];
        const int n = GetBindingCurveCount(binding);
        Slot& slot = slots[binding];
        // Constants are tracked for Transform bindings alone; any other binding counts as animated
        // wherever its curve lies. The first curve of a binding decides whether it is sampled.
        if (binding.classID != kTransformClassID || curve < sampled)
            slot.state = kAnimated;
        else
        {
            // A binding whose values lie past the constant data cannot be
            // read as a constant: it counts as animated.
            const size_t offset = curve - sampled;
            // With 10 sampled curves and a rotation at curve 13, the offset is 3 and floats 3 to 6
            // are read, so constantCount must be at least 7.
            if (constantData == nullptr || offset + size_t(n) > constantCount)
                slot.state = kAnimated;
            else if (slot.state == kUnseen)
            {
                slot.state = kConstant;
                std::memcpy(slot.values, constantData + offset, sizeof(float) * size_t(n));
            }
            else if (slot.state == kConstant &&
                     std::memcmp(slot.values, constantData + offset, sizeof(float) * size_t(n)) != 0)
                slot.state = kAnimated;
        }
        curve += size_t(n);
    }
}

// Sets type and size from the binding, then numbers the slot within its type. counts is shared
// across calls, so the numbers are dense and follow the call order: since animated slots are
// classified first, they get the lower indices of their type.
void Classify(const GenericBinding& binding, Slot& slot, UInt32 counts[11])
{
    if (binding.classID == kTransformClassID)
    {
        switch (binding.attribute)
        {
        case 1: slot.type = kAnimatorValuePosition; slot.size = 3; break;
        case 2: slot.type = kAnimatorValueRotation; slot.size = 4; break;
        case 3: slot.type = kAnimatorValueScale; slot.size = 3; break;
        // An unknown Transform attribute gets no type and so no place in the outputs, yet its
        // curve is still counted when a clip is walked.
        default: slot.type = kAnimatorValueNone; slot.size = 1; break;
        }
    }
    else if (binding.isPPtrCurve)
    {
        slot.type = kAnimatorValueObjectReference;
        slot.size = 1;
    }
    else if (binding.classID == kAnimatorClassID && binding.customType == kAnimatorInternalCustomType)
    {
        slot.type = kAnimatorValueNone;
        slot.size = 1;
    }
    else
    {
        slot.type = kAnimatorValueFloat;
        slot.size = 1;
    }
    // An untyped slot keeps index -1, which FillClipMaps tests before it writes to a map.
    if (slot.type == kAnimatorValueNone)
        slot.index = -1;
    else
        slot.index = SInt32(counts[slot.type]++);
}

SInt16 CurveIndex(size_t curve)
{
    // Maps hold 16-bit curve numbers; a clip with more curves leaves the rest unmapped.
    return curve <= size_t(std::numeric_limits<SInt16>::max()) ? SInt16(curve) : SInt16(-1);
}

SInt16* NewIndexMap(ctrl_mem::Allocator& allocator, UInt32 count)
{
    // The -1 fill means "no curve in this clip", so FillClipMaps needs to write just the slots the
    // clip really has. A failed allocation gives null, and its callers pass that on.
    SInt16* map = ctrlmem::NewArray<SInt16>(allocator, count);
    for (UInt32 i = 0; map != nullptr && i < count; ++i)
        map[i] = -1;
    return map;
}

// Writes, for one clip, the first curve number of each typed binding under the slot's index.
// Requires that GatherClip has seen this clip and that Classify has run over all slots, because
// both the map sizes and the indices come from there.
void FillClipMaps(const SlotMap& slots, const AnimationSetClipSource& source, const UInt32 counts[11], AnimationSetClip& record,
                  ctrl_mem::Allocator& allocator)
{
    record.positionIndices = NewIndexMap(allocator, counts[kAnimatorValuePosition]);
    record.rotationIndices = NewIndexMap(allocator, counts[kAnimatorValueRotation]);
    record.scaleIndices = NewIndexMap(allocator, counts[kAnimatorValueScale]);
    record.floatIndices = NewIndexMap(allocator, counts[kAnimatorValueFloat]);
    record.intIndices = NewIndexMap(allocator, counts[kAnimatorValueObjectReference]);

    size_t curve = 0;
    size_t lastAnimatedEnd = 0;
    for (size_t b = 0; b < source.bindingCount; ++b)
    {
        const GenericBinding& binding = source.bindings[b];
        const SlotMap::const_iterator found = slots.find(binding);
        // The lookup finds an entry because GatherClip inserted a slot for each binding of this
        // same source.
        const Slot& slot = found->second;
        SInt16* map = nullptr;
        switch (slot.type)
        {
        case kAnimatorValuePosition: map = record.positionIndices; break;
        case kAnimatorValueRotation: map = record.rotationIndices; break;
        case kAnimatorValueScale: map = record.scaleIndices; break;
        case kAnimatorValueFloat: map = record.floatIndices; break;
        case kAnimatorValueObjectReference: map = record.intIndices; break;
        default: break;
        }
        // A multi-curve binding stores its first curve; the rest follow it directly. If a clip
        // lists the same binding twice, the later curve number replaces the earlier one.
        if (map != nullptr && slot.index >= 0)
            map[slot.index] = CurveIndex(curve);
        // Untyped Transform attributes advance by the curves they occupy, as when gathering.
        curve += size_t(GetBindingCurveCount(binding));
        // The state is that of the whole set, so a curve that is constant in this clip still has
        // to be evaluated when another clip animates it. An animated position at curves 0 to 2
        // followed by a constant rotation at 3 to 6 leaves the end at 3.
        if (slot.state == kAnimated)
            lastAnimatedEnd = curve;
    }
    SInt32 largestIndex = -1;
    for (size_t i = 0; i < ctrl_anim::ClipMuscleConstant::kIndexCount; ++i)
        largestIndex = std::max(largestIndex, source.constant->m_IndexArray[i]);
    // The muscle constant's own curve indices may lie past the last animated binding, so the count
    // must cover them too: an animated end of 3 and a largest index of 9 give 10. With no index
    // above -1, the second term is 0.
    record.curveCountToEvaluate = UInt32(std::max<size_t>(lastAnimatedEnd, size_t(largestIndex + 1)));
}

void FillLayerMask(const AnimatorControllerConstant& controller, UInt32 layer, const ctrl_anim::ValueArrayConstant& layout,
                   ValueArrayMask& mask)
{
    const AnimatorConstantServices& services = GetAnimatorConstantServices();
    const UInt32 maskCount = services.GetSkeletonMaskCount(controller, layer);
    for (UInt32 i = 0; i < layout.m_Count; ++i)
    {
        bool* entry = GetValueMaskEntry(mask, layout, i);
        if (entry == nullptr)
            continue;
        const ctrl_anim::ValueConstant& value = layout.m_ValueArray[i];
        // A layer without skeleton masks lets every value through, and floats pass in any layer.
        // Otherwise a transform value passes when a mask element has its path, stored as the
        // value's ID, with a weight above zero.
        bool in = maskCount == 0 || value.m_Type == kAnimatorValueFloat;
        for (UInt32 m = 0; !in && m < maskCount; ++m)
        {
            const SkeletonMaskElement element = services.GetSkeletonMaskElement(controller, layer, m);
            in = element.pathHash == value.m_ID && element.weight > 0.0f;
        }
        *entry = in;
    }
}

template<class T>
T* CopyToAllocator(ctrl_mem::Allocator& allocator, const std::vector<T>& items)
{
    // A null result on a failed allocation makes the caller record a count of 0, so pointer and
    // count stay consistent.
    T* copy = ctrlmem::NewArray<T>(allocator, items.size());
    if (copy != nullptr)
        std::copy(items.begin(), items.end(), copy);
    return copy;
}
} // namespace ctrlset

AnimationSetClipSource GetAnimationSetClipSource(const AnimationClip* clip, std::vector<SInt32>& scratch)
{
    AnimationSetClipSource source;
    const ctrl_anim::ClipMuscleConstant* constant = clip != nullptr ? clip->GetRuntimeAsset() : nullptr;
    if (constant == nullptr)
        return source;
    const AnimationClipBindingConstant& bindings = clip->GetBindingConstant();
    // The bindings and the constant are borrowed from the clip, not copied, so the clip must stay
    // alive and unchanged while the source is in use.
    source.bindings = bindings.genericBindings.data();
    source.bindingCount = bindings.genericBindings.size();
    source.constant = constant;
    scratch.clear();
    for (const PPtr<Object>& reference : bindings.pptrCurveMapping)
        scratch.push_back(reference.GetInstanceID());
    // Taken after the last push_back, since growing the vector could move its storage.
    source.objectReferenceMapping = scratch.data();
    source.objectReferenceMappingCount = scratch.size();
    return source;
}

AnimationSetBindings* BuildAnimationSetBindings(const AnimatorControllerConstant* controller,
                                                 const std::vector<PPtr<AnimationClip>>& clips, ctrl_mem::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    // Sized up front with one vector per slot, because the sources point into these vectors until
    // the build below has copied the mappings into the clip records.
    std::vector<std::vector<SInt32>> mappings(clips.size());
    std::vector<AnimationSetClipSource> sources(clips.size());
    bool mayHaveEvents = false;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        const AnimationClip* clip = clips[i].Dereference();
        sources[i] = GetAnimationSetClipSource(clip, mappings[i]);
        // A slot that does not resolve now may hold a clip with events later.
        if (clip != nullptr ? clip->HasAnimationEvents() : clips[i].GetInstanceID() != 0)
            mayHaveEvents = true;
    }
    // This call leaves mayHaveEvents at its default of true, so callers who use it directly keep
    // the event step.
    AnimationSetBindings* result = BuildAnimationSetBindingsFromSources(controller, sources, allocator);
    if (result != nullptr)
        result->mayHaveEvents = mayHaveEvents;
    return result;
}

// Builds the whole result from sources that are already resolved. Returns null when the controller
// is null or one of the two main allocations fails; a later failed array leaves a null pointer
// with a count of 0.
AnimationSetBindings* BuildAnimationSetBindingsFromSources(const AnimatorControllerConstant* controller,
                                                            const std::vector<AnimationSetClipSource>& sources,
                                                            ctrl_mem::Allocator& allocator)
{
    using namespace ctrlset;
    if (controller == nullptr)
        return nullptr;
    AnimationSetBindings* result = ctrlmem::NewObject<AnimationSetBindings>(allocator);
    if (result == nullptr)
        return nullptr;
    AnimationSet* set = CreateAnimationSet(controller, UInt32(sources.size()), allocator);
    if (set == nullptr)
    {
        ctrlmem::DeleteObject(allocator, result);
        return nullptr;
    }
    result->animationSet = set;
    set->intTableStride = 4;

    // 1. One record per slot; only clips with a muscle constant contribute.
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const AnimationSetClipSource& source = sources[i];
        AnimationSetClip& record = set->clips[i];
        record.clipIndex = SInt32(i);
        // The record of an empty slot keeps its clip number and nothing more, so clip indices
        // still match the controller's slots.
        if (source.constant == nullptr)
            continue;
        // The pointer is stored as it is, so the clip's constant must outlive the animation set.
        record.muscleConstant = source.constant;
        record.intTable = ctrlmem::NewArray<SInt32>(allocator, source.objectReferenceMappingCount);
        record.intTableCount = record.intTable != nullptr ? UInt32(source.objectReferenceMappingCount) : 0;
        for (UInt32 k = 0; k < record.intTableCount; ++k)
            record.intTable[k] = source.objectReferenceMapping[k];
    }

    // 2. Gather every clip's bindings into one slot per binding.
    SlotMap slots;
    for (const AnimationSetClipSource& source : sources)
        if (source.constant != nullptr)
            GatherClip(slots, source);

    // 3. Animated slots first, then the constant ones, each in key order.
    std::vector<SlotMap::iterator> order;
    // The two passes make the animated transforms a prefix of transformBindings, which a single
    // count can describe. Keys keep their order within each pass.
    order.reserve(slots.size());
    for (SlotMap::iterator it = slots.begin(); it != slots.end(); ++it)
        if (it->second.state == kAnimated)
            order.push_back(it);
    for (SlotMap::iterator it = slots.begin(); it != slots.end(); ++it)
        if (it->second.state == kConstant)
            order.push_back(it);

    // 4, 5. Classify and fill the outputs.
    UInt32 counts[11] = {};
    std::vector<GenericBinding> floats, references;
    std::vector<TransformBindingPair> transforms;
    std::vector<float> constants;
    UInt32 animatedTransforms = 0;
    for (SlotMap::iterator it : order)
    {
        Slot& slot = it->second;
        // Writes through to the map entry, which is where FillClipMaps later reads the type and
        // index.
        Classify(it->first, slot, counts);
        if (slot.type == kAnimatorValueFloat)
            floats.push_back(it->first);
        else if (slot.type == kAnimatorValueObjectReference)
            references.push_back(it->first);
        else if (slot.type == kAnimatorValuePosition || slot.type == kAnimatorValueRotation ||
                 slot.type == kAnimatorValueScale)
        {
            TransformBindingPair pair;
            pair.path = it->first.path;
            pair.attribute = it->first.attribute;
            transforms.push_back(pair);
            // Ends up as the length of the animated prefix, as no animated slot follows a constant
            // one. A constant position then adds 3 floats and a constant rotation 4, in the order
            // of their bindings.
            if (slot.state == kAnimated)
                animatedTransforms = UInt32(transforms.size());
            else
                constants.insert(constants.end(), slot.values, slot.values + slot.size);
        }
    }

    // 6. Per clip: its curve numbers of every slot.
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i].constant != nullptr)
            FillClipMaps(slots, sources[i], counts, set->clips[i], allocator);

    // 11. The outputs into the allocator's memory.
    result->floatBindings = CopyToAllocator(allocator, floats);
    result->floatBindingCount = result->floatBindings != nullptr ? UInt32(floats.size()) : 0;
    result->objectReferenceBindings = CopyToAllocator(allocator, references);
    result->objectReferenceBindingCount = result->objectReferenceBindings != nullptr ? UInt32(references.size()) : 0;
    result->transformBindings = CopyToAllocator(allocator, transforms);
    result->transformBindingCount = result->transformBindings != nullptr ? UInt32(transforms.size()) : 0;
    // The clamp matters when the transform copy failed: the binding count is then 0 and the
    // animated count must not exceed it.
    result->animatedTransformCount = std::min(animatedTransforms, result->transformBindingCount);
    result->constantValues = CopyToAllocator(allocator, constants);
    result->constantValueCount = result->constantValues != nullptr ? UInt32(constants.size()) : 0;

    // 7. The value layout: floats, object references, transforms.
    const UInt32 valueCount =
        result->floatBindingCount + result->objectReferenceBindingCount + result->transformBindingCount;
    ctrl_anim::ValueArrayConstant* layout = CreateValueArrayConstant(valueCount, allocator);
    result->valueLayout = layout;
    if (layout != nullptr)
    {
        UInt32 v = 0;
        for (UInt32 i = 0; i < result->floatBindingCount; ++i, ++v)
        {
            layout->m_ValueArray[v].m_ID = result->floatBindings[i].attribute;
            layout->m_ValueArray[v].m_Type = kAnimatorValueFloat;
            // Equals the slot index from Classify, since the floats were pushed in the order in
            // which they were numbered.
            layout->m_ValueArray[v].m_Index = i;
        }
        for (UInt32 i = 0; i < result->objectReferenceBindingCount; ++i, ++v)
        {
            layout->m_ValueArray[v].m_ID = result->objectReferenceBindings[i].attribute;
            layout->m_ValueArray[v].m_Type = kAnimatorValueObjectReference;
            layout->m_ValueArray[v].m_Index = i;
        }
        // Counting again per type over the same order reproduces the slot indices. Two positions
        // followed by a rotation get 0, 1 and 0, so a layout entry and the per-clip map of its
        // type use the same number.
        UInt32 perType[11] = {};
        for (UInt32 i = 0; i < result->transformBindingCount; ++i, ++v)
        {
            const TransformBindingPair& pair = result->transformBindings[i];
            // The last case can only be attribute 3, because untyped Transform attributes never
            // reached this array.
            const UInt32 type = pair.attribute == 1 ? kAnimatorValuePosition
                                : pair.attribute == 2 ? kAnimatorValueRotation : kAnimatorValueScale;
            layout->m_ValueArray[v].m_ID = pair.path;
            layout->m_ValueArray[v].m_Type = type;
            layout->m_ValueArray[v].m_Index = perType[type]++;
        }

        // 8. One mask per layer.
        for (UInt32 layer = 0; layer < set->layerCount; ++layer)
        {
            set->layerMasks[layer] = CreateValueArrayMask(*layout, allocator);
            if (set->layerMasks[layer] != nullptr)
                FillLayerMask(*controller, layer, *layout, *set->layerMasks[layer]);
        }

        // 10. The gravity weight's value.
        set->gravityWeightIndex = FindValueIndex(layout, GetGravityWeightID());
    }

    // 9. Parameter curves: Animator float curves feed the parameter of their ID.
    const ctrl_anim::ValueArrayConstant* parameters = GetAnimatorConstantServices().GetParameterLayout(*controller);
    for (UInt32 i = 0; i < result->floatBindingCount; ++i)
    {
        const GenericBinding& binding = result->floatBindings[i];
        if (binding.classID != kAnimatorClassID)
            continue;
        const SInt32 parameter = FindValueIndex(parameters, binding.attribute);
        // The stored number indexes floatBindings, and also the value layout, as floats come first
        // there. If two Animator floats share an attribute, the later one stays.
        if (parameter >= 0 && UInt32(parameter) < set->parameterCount)
            set->parameterCurveIndices[parameter] = SInt32(i);
    }
    return result;
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, ctrl_mem::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // The same allocator that built the bindings must be passed in. After a failed copy the
    // pointer is null and its count 0.
    ctrlmem::DeleteArray(allocator, bindings->floatBindings, bindings->floatBindingCount);
    ctrlmem::DeleteArray(allocator, bindings->objectReferenceBindings, bindings->objectReferenceBindingCount);
    ctrlmem::DeleteArray(allocator, bindings->transformBindings, bindings->transformBindingCount);
    ctrlmem::DeleteArray(allocator, bindings->constantValues, bindings->constantValueCount);
    DestroyValueArrayConstant(bindings->valueLayout, allocator);
    DestroyAnimationSet(bindings->animationSet, allocator);
    ctrlmem::DeleteObject(allocator, bindings);
}
