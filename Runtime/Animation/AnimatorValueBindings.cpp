/*
 * Connects the values of an animation set to the objects under a root Transform, and later writes
 * evaluated values back through those connections. Binding flattens the hierarchy into path
 * hashes, matches each binding against them, numbers transform values per kind in binding order,
 * and fills default values from the scene or the avatar's default pose. The transform writers
 * repeat that per-kind counting, so both sides must count alike. Each binding record is the user
 * data of destroy callbacks on its targets, so it must keep its address until its listeners are
 * unregistered. Local transform values go through silent setters, with change notices sent
 * separately from a mask.
 */
#include "Runtime/Animation/AnimatorValueBindings.h"
#include <cmath>
#include <cstring>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorAllocation.h"
#include "Runtime/Animation/AnimatorConstantServices.h"
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Scene/Transform.h"

namespace ctrl_anim = tavrin::animation;
namespace ctrl_mem = tavrin::memory;

namespace ctrlbind
{
const ctrl_anim::Skeleton* AvatarSkeleton(const ctrl_anim::AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// Answers 0 for a null skeleton and also for one without an ID array, so a caller that loops up to
// this count may index m_ID without further checks.
UInt32 NodeCount(const ctrl_anim::Skeleton* skeleton)
{
    return skeleton != nullptr && !skeleton->m_ID.IsNull() ? skeleton->nodeCount : 0;
}

// Linear search for a path hash among the skeleton's IDs; the first match wins, and -1 stands for
// a missing skeleton as well as an absent ID.
SInt32 FindNode(const ctrl_anim::Skeleton* skeleton, UInt32 id)
{
    const UInt32 count = NodeCount(skeleton);
    for (UInt32 i = 0; i < count; ++i)
        if (skeleton->m_ID[i] == id)
            return SInt32(i);
    return -1;
}

// Searches the avatar's own name ID array, not the skeleton's m_ID, so the result is a position in
// that array. A null avatar or missing array gives -1.
SInt32 FindNameID(const ctrl_anim::AvatarConstant* avatar, UInt32 id)
{
    if (avatar == nullptr || avatar->m_SkeletonNameIDArray.IsNull())
        return -1;
    for (UInt32 i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray[i] == id)
            return SInt32(i);
    return -1;
}

// A transform without a GameObject contributes an empty name, so its path segment adds no
// characters to the hash.
const char* TransformName(const Transform& transform)
{
    const GameObject* go = transform.GetGameObject();
    return go != nullptr ? go->GetName() : "";
}

// Walks the hierarchy depth first and adds a parent before its children, which fixes the order in
// which later searches find duplicates. runningCRC is the unfinalized state of the path so far:
// each child extends it, and only the stored hash is finalized. For root/a/b, the entry of b
// hashes the text "a/b"; the root's name is not part of it.
void Collect(Transform& transform, UInt32 runningCRC, bool isRoot, const ctrl_anim::AvatarConstant* avatar,
             bool optimized, std::vector<HierarchyPathEntry>& entries)
{
    HierarchyPathEntry entry;
    entry.transform = &transform;
    // The root has the empty path, stored as hash 0. The root motion test in
    // InitializeEvaluationBindings also uses 0 when the avatar names no root motion bone.
    entry.pathHash = isRoot ? 0 : CRC32Final(runningCRC);
    // The index comes from the name ID array in optimized mode and from the skeleton's nodes
    // otherwise; -1 means the avatar does not know this path. The entry is kept even then, because
    // bindings can still find it by hash.
    entry.skeletonIndex = optimized ? FindNameID(avatar, entry.pathHash) : FindNode(AvatarSkeleton(avatar), entry.pathHash);
    entries.push_back(entry);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        if (child == nullptr)
            continue;
        // The root's children start the path; deeper ones continue it with "/".
        UInt32 crc = isRoot ? CRC32Init : ComputeCRC32(runningCRC, "/", 1);
        const char* name = TransformName(*child);
        crc = ComputeCRC32(crc, name, std::strlen(name));
        Collect(*child, crc, false, avatar, optimized, entries);
    }
}

// Siblings with equal names have equal path hashes; the first one in hierarchy order is returned,
// so the later ones cannot be reached through this search.
const HierarchyPathEntry* FindEntry(const std::vector<HierarchyPathEntry>& entries, UInt32 pathHash)
{
    for (const HierarchyPathEntry& entry : entries)
        if (entry.pathHash == pathHash)
            return &entry;
    return nullptr;
}

const HierarchyPathEntry* FindEntryBySkeletonIndex(const std::vector<HierarchyPathEntry>& entries, SInt32 index)
{
    for (const HierarchyPathEntry& entry : entries)
        if (entry.skeletonIndex == index)
            return &entry;
    return nullptr;
}

// Reciprocal square root estimate refined by two Newton steps.
float ReciprocalSqrt(float x)
{
    // Written as a negated comparison so that NaN is caught together with zero and negative input.
    // The 0 returned is the signal Normalized tests for.
    if (!(x > 0.0f))
        return 0.0f;
    float y = 1.0f / std::sqrt(x);
    // The estimate stands in for a hardware one; the steps make it exact enough either way.
    y = y * (1.5f - 0.5f * x * y * y);
    // Each step multiplies by 1.5 - 0.5 * x * y * y, which is 1 once y is exact. For x = 4 and an
    // estimate of 0.4, the first step gives 0.472 and the second about 0.498, close to the exact
    // 0.5.
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}

// Scales by the reciprocal length; a quaternion of length zero has no direction and becomes the
// identity instead of a division by zero.
Quaternionf Normalized(const tavrin::math::float4& q)
{
    const float r = ReciprocalSqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (r == 0.0f)
        return Quaternionf::identity();
    return Quaternionf(q.x * r, q.y * r, q.z * r, q.w * r);
}

// ---- destruction of targets ----
void AvatarTargetEvent(void* userData, Object* sender, int eventType)
{
    // The callback receives other events of the target too; only the destroy event may clear
    // pointers.
    if (eventType != kWillDestroyEvent)
        return;
    AvatarTransformBindings& bindings = *static_cast<AvatarTransformBindings*>(userData);
    // The loops run to the end instead of stopping at the first hit, since nothing stops one
    // transform from standing in several records. The slots become null rather than being removed,
    // so node numbers stay valid, and the pose writers pass over null slots.
    for (UInt32 i = 0; i < bindings.nodeCount; ++i)
        if (bindings.nodeTransforms[i] == sender)
            bindings.nodeTransforms[i] = nullptr;
    for (UInt32 i = 0; i < bindings.exposedCount; ++i)
        if (bindings.exposedTransforms[i].transform == sender)
            bindings.exposedTransforms[i].transform = nullptr;
}

// Counterpart of AvatarTargetEvent for the value bindings. All three lists are searched, because
// one object can be the target of several bindings of different types.
void ValueTargetEvent(void* userData, Object* sender, int eventType)
{
    if (eventType != kWillDestroyEvent)
        return;
    AnimatorBindingConstant& constant = *static_cast<AnimatorBindingConstant*>(userData);
    // Transform records keep their kind so the per-kind positions of the others stay aligned.
    for (UInt32 i = 0; i < constant.transformBindingCount; ++i)
        if (constant.transformBindings[i].targetObject == sender)
            constant.transformBindings[i].targetObject = nullptr;
    // Float and object reference records are addressed by their own array index, so unlike
    // transform records they can be reset whole without moving the others. The result is the same
    // empty record BindProperty leaves for a binding that found no target.
    for (UInt32 i = 0; i < constant.floatBindingCount; ++i)
        if (constant.floatBindings[i].targetObject == sender)
            constant.floatBindings[i] = BoundProperty();
    for (UInt32 i = 0; i < constant.objectReferenceBindingCount; ++i)
        if (constant.objectReferenceBindings[i].targetObject == sender)
            constant.objectReferenceBindings[i] = BoundProperty();
}

// A target bound by several records gets the callback once per owner: the event handler already
// clears all the records that name it, so further registrations would only repeat the work.
void Hook(Object* target, ObjectEventCallback callback, void* owner)
{
    if (target != nullptr && !target->HasEvent(callback, owner))
        target->AddEvent(callback, owner);
}

// The HasEvent test makes repeated calls harmless: when a target appears in three records, the
// first call removes the callback and the other two do nothing.
void Unhook(Object* target, ObjectEventCallback callback, void* owner)
{
    if (target != nullptr && target->HasEvent(callback, owner))
        target->RemoveEvent(callback, owner);
}

// Run this after the arrays are filled, as it registers only the targets present at that moment.
// The address of bindings becomes the callback's user data.
void HookAvatarTargets(AvatarTransformBindings& bindings)
{
    for (UInt32 i = 0; i < bindings.nodeCount; ++i)
        Hook(bindings.nodeTransforms[i], &AvatarTargetEvent, &bindings);
    for (UInt32 i = 0; i < bindings.exposedCount; ++i)
        Hook(bindings.exposedTransforms[i].transform, &AvatarTargetEvent, &bindings);
}

void HookValueTargets(AnimatorBindingConstant& constant)
{
    for (UInt32 i = 0; i < constant.transformBindingCount; ++i)
        Hook(constant.transformBindings[i].targetObject, &ValueTargetEvent, &constant);
    for (UInt32 i = 0; i < constant.floatBindingCount; ++i)
        Hook(constant.floatBindings[i].targetObject, &ValueTargetEvent, &constant);
    for (UInt32 i = 0; i < constant.objectReferenceBindingCount; ++i)
        Hook(constant.objectReferenceBindings[i].targetObject, &ValueTargetEvent, &constant);
}

// ---- binding the set ----
int KindCounterIndex(UInt32 attribute)
{
    // Position, rotation and scale use counters 0, 1 and 2. Binding, default values and writing
    // all number their values through this function, which is what keeps a record and its slot in
    // the value arrays together.
    return attribute == kBoundTransformPosition ? 0 : attribute == kBoundTransformRotation ? 1 : 2;
}

// Number of floats a binding takes in the packed constant values: four for a rotation, three for a
// position or scale.
int ValueSize(UInt32 attribute)
{
    return attribute == kBoundTransformRotation ? 4 : 3;
}

// The reference value of a constant transform binding; false when there is none.
bool SceneValue(const Transform& transform, UInt32 attribute, float out[4])
{
    if (attribute == kBoundTransformPosition)
    {
        // Only the components the attribute has are written; out[3] is touched for rotations
        // alone, so callers pass in a zeroed array.
        const Vector3f& p = transform.GetLocalPosition();
        out[0] = p.x, out[1] = p.y, out[2] = p.z;
    }
    else if (attribute == kBoundTransformRotation)
    {
        const Quaternionf& q = transform.GetLocalRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
    }
    else
    {
        const Vector3f& s = transform.GetLocalScale();
        out[0] = s.x, out[1] = s.y, out[2] = s.z;
    }
    return true;
}

// Takes the reference value from the avatar's default pose, for optimized hierarchies where it is
// not read from a transform. Answers false when the path is no skeleton node or the pose is
// missing or too short to hold it.
bool PoseValue(const ctrl_anim::AvatarConstant* avatar, UInt32 path, UInt32 attribute, float out[4])
{
    const SInt32 node = FindNode(AvatarSkeleton(avatar), path);
    const ctrl_anim::SkeletonPose* pose = avatar != nullptr ? avatar->m_DefaultPose.Get() : nullptr;
    if (node < 0 || pose == nullptr || pose->m_X.IsNull() || UInt32(node) >= pose->count)
        return false;
    const tavrin::math::xform& x = pose->m_X[node];
    const tavrin::math::float4& v = attribute == kBoundTransformPosition ? x.t
                                    : attribute == kBoundTransformRotation ? x.q : x.s;
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
    return true;
}

// How many transform bindings must be kept: every animated one and the constants up to the last that differs.
UInt32 KeptTransformCount(const AnimationSetBindings& set, const std::vector<HierarchyPathEntry>& entries,
                          const ctrl_anim::AvatarConstant* avatar, bool optimized)
{
    // Bindings can only be cut from the end, so an equal constant in front of a differing one
    // stays. With 2 animated bindings followed by three constants of which only the second
    // differs, i is 3 there and the result is 4: the first constant is kept along with it and only
    // the last is dropped.
    UInt32 kept = set.animatedTransformCount;
    // Offset into the packed constant values, advanced by each binding's size. A position, a
    // rotation and a scale in a row start at 0, 3 and 7.
    size_t position = 0;
    for (UInt32 i = set.animatedTransformCount; i < set.transformBindingCount; ++i)
    {
        const TransformBindingPair& pair = set.transformBindings[i];
        const int size = ValueSize(pair.attribute);
        if (position + size_t(size) > set.constantValueCount)
        {
            // Constants missing for this binding: it cannot be proven equal.
            kept = i + 1;
            break;
        }
        float reference[4] = {};
        bool found = false;
        if (optimized)
            found = PoseValue(avatar, pair.path, pair.attribute, reference);
        else if (const HierarchyPathEntry* entry = FindEntry(entries, pair.path))
            found = SceneValue(*entry->transform, pair.attribute, reference);
        // A binding whose reference cannot be found does not raise the count, but its floats are
        // still stepped over below so that the next binding reads its own values.
        if (found)
        {
            // The negated comparison treats NaN as different, so such a binding is kept. Rotations
            // are compared component by component, so q and -q also count as different although
            // they turn alike.
            for (int k = 0; k < size; ++k)
                if (!(std::fabs(reference[k] - set.constantValues[position + size_t(k)]) < 1e-5f))
                {
                    kept = i + 1;
                    break;
                }
        }
        position += size_t(size);
    }
    return kept;
}

// Builds the part of the constant that evaluation reads: value layout, default values, node table
// and root motion flags per layer. Bind calls it before matching transforms, because
// SetNodeBinding needs the node table to exist. The avatar, controller and animation set are only
// pointed to and are not freed with the constant, so they must outlive it.
void InitializeEvaluationBindings(AnimatorBindingConstant& constant, const AnimationSetBindings& set, UInt32 kept,
                                  const ctrl_anim::AvatarConstant* avatar, const AnimatorControllerConstant* controller,
                                  ctrl_mem::Allocator& allocator)
{
    EvaluationBindings& evaluation = constant.evaluationBindings;
    evaluation.avatar = avatar;
    evaluation.controller = controller;
    evaluation.animationSet = set.animationSet;
    if (set.valueLayout != nullptr)
    {
        // Removes the dropped transform bindings from the value count: a layout of 12 entries with
        // 8 transform bindings, 5 of them kept, gives 5 + (12 - 8) = 9. The copy takes leading
        // entries, so it is the layout's last ones that go.
        const UInt32 count = kept + (set.valueLayout->m_Count - set.transformBindingCount);
        evaluation.values = CopyValueArrayConstant(*set.valueLayout, count, allocator);
        if (evaluation.values != nullptr)
            evaluation.defaultValues = CreateValueArray(*evaluation.values, allocator);
    }
    const UInt32 nodeCount = NodeCount(AvatarSkeleton(avatar));
    evaluation.nodeBindings = ctrlmem::NewArray<NodeBinding>(allocator, nodeCount);
    // The count follows the allocation: when the array could not be had it is 0, and loops bounded
    // by it, as well as SetNodeBinding, do nothing. The other arrays here and in Bind follow the
    // same rule.
    evaluation.nodeCount = evaluation.nodeBindings != nullptr ? nodeCount : 0;

    if (controller != nullptr)
    {
        const AnimatorConstantServices& services = GetAnimatorConstantServices();
        const UInt32 layers = services.GetLayerCount(*controller);
        evaluation.layerRootMotion = ctrlmem::NewArray<UInt8>(allocator, layers);
        evaluation.layerCount = evaluation.layerRootMotion != nullptr ? layers : 0;
        // Stays 0, the path hash of the root itself, unless the avatar gives a root motion bone
        // inside the skeleton.
        UInt32 rootMotionID = 0;
        const ctrl_anim::Skeleton* skeleton = AvatarSkeleton(avatar);
        if (avatar != nullptr && avatar->m_RootMotionBoneIndex >= 0 &&
            UInt32(avatar->m_RootMotionBoneIndex) < NodeCount(skeleton))
            rootMotionID = skeleton->m_ID[avatar->m_RootMotionBoneIndex];
        for (UInt32 layer = 0; layer < evaluation.layerCount; ++layer)
        {
            const UInt32 maskCount = services.GetSkeletonMaskCount(*controller, layer);
            for (UInt32 m = 0; m < maskCount; ++m)
            {
                const SkeletonMaskElement element = services.GetSkeletonMaskElement(*controller, layer, m);
                // One mask element with the right path and a positive weight is enough to flag the
                // layer. A layer whose mask lacks the path keeps the value its array was created
                // with.
                if (element.pathHash == rootMotionID && element.weight > 0.0f)
                    evaluation.layerRootMotion[layer] = 1;
            }
        }
    }
}

// Records which slot of the kind's value array feeds a skeleton node. Nodes of -1 or beyond the
// table are ignored, so callers can pass the result of a failed search directly.
void SetNodeBinding(EvaluationBindings& evaluation, SInt32 node, UInt32 attribute, SInt32 index)
{
    if (node < 0 || UInt32(node) >= evaluation.nodeCount)
        return;
    NodeBinding& binding = evaluation.nodeBindings[node];
    (attribute == kBoundTransformPosition ? binding.positionIndex
     : attribute == kBoundTransformRotation ? binding.rotationIndex : binding.scaleIndex) = index;
}

// Picks the array for a kind and reports its length through count. An attribute that is neither
// position nor rotation selects the scales, in line with KindCounterIndex.
tavrin::math::float4* KindValues(ValueArray& values, UInt32 attribute, UInt32& count)
{
    if (attribute == kBoundTransformPosition)
        return count = values.positionCount, values.positionValues;
    if (attribute == kBoundTransformRotation)
        return count = values.rotationCount, values.rotationValues;
    return count = values.scaleCount, values.scaleValues;
}

const tavrin::math::float4* KindValues(const ValueArray& values, UInt32 attribute, UInt32& count)
{
    // The cast only lets both overloads share one selection; the other overload reads the struct,
    // and the result is const again here.
    return KindValues(const_cast<ValueArray&>(values), attribute, count);
}

// Fills the values used where no animation supplies one. It reads the finished records and node
// bindings, so it must be the last step of Bind.
void InitializeDefaultValues(AnimatorBindingConstant& constant, const AnimationSetBindings& set, UInt32 kept,
                             bool optimized)
{
    EvaluationBindings& evaluation = constant.evaluationBindings;
    ValueArray* defaults = evaluation.defaultValues;
    if (defaults == nullptr)
        return;
    if (!optimized)
    {
        int counters[3] = {0, 0, 0};
        for (UInt32 i = 0; i < constant.transformBindingCount; ++i)
        {
            const BoundProperty& record = constant.transformBindings[i];
            const UInt32 attribute = UInt32(record.kind);
            // Counted before the checks below, so a record without a target still uses up its
            // slot. If it did not, the records of the same kind after it would store into the
            // wrong slots.
            const int index = counters[KindCounterIndex(attribute)]++;
            const Transform* transform = static_cast<const Transform*>(record.targetObject);
            UInt32 count = 0;
            tavrin::math::float4* values = KindValues(*defaults, attribute, count);
            if (transform == nullptr || UInt32(index) >= count)
                continue;
            float v[4] = {};
            SceneValue(*transform, attribute, v);
            // Positions keep w 0, scales w 1, as every value array holds them.
            const float w = attribute == kBoundTransformRotation ? v[3] : attribute == kBoundTransformScale ? 1.0f : 0.0f;
            values[index] = tavrin::math::float4(v[0], v[1], v[2], w);
        }
    }
    else if (evaluation.avatar != nullptr)
    {
        // In optimized mode there are no transform records, so the values come from the default
        // pose through the slots SetNodeBinding stored. The loop ends at the shorter of the node
        // table and the pose.
        const ctrl_anim::SkeletonPose* pose = evaluation.avatar->m_DefaultPose.Get();
        for (UInt32 n = 0; pose != nullptr && !pose->m_X.IsNull() && n < evaluation.nodeCount && n < pose->count; ++n)
        {
            const NodeBinding& node = evaluation.nodeBindings[n];
            const tavrin::math::xform& x = pose->m_X[n];
            const SInt32 indices[3] = {node.positionIndex, node.rotationIndex, node.scaleIndex};
            const tavrin::math::float4 sources[3] = {x.t, x.q, x.s};
            for (int k = 0; k < 3; ++k)
            {
                UInt32 count = 0;
                // k + 1 is used as the attribute, which relies on position, rotation and scale
                // being numbered 1, 2 and 3, in the order of the two arrays above.
                // WriteRootTransformValues relies on the same numbering.
                tavrin::math::float4* values = KindValues(*defaults, UInt32(k + 1), count);
                if (indices[k] >= 0 && UInt32(indices[k]) < count)
                    values[indices[k]] = sources[k];
            }
        }
    }
    // Reads the property's present value from the bound object, so the defaults are those of the
    // scene at binding time. Unbound entries keep the neutral value from CreateValueArray.
    for (UInt32 i = 0; i < constant.floatBindingCount && i < defaults->floatCount; ++i)
        if (constant.floatBindings[i].kind != kBoundUnbound)
            defaults->floatValues[i] = GetBoundFloat(constant.floatBindings[i]);
    for (UInt32 i = 0; i < constant.objectReferenceBindingCount && i < defaults->intCount; ++i)
        if (constant.objectReferenceBindings[i].kind != kBoundUnbound)
            defaults->intValues[i] = GetBoundObjectReference(constant.objectReferenceBindings[i]);
    // Parameter defaults go into the same value array and are applied after the scene values, so
    // this call has to stay behind the loops above.
    if (evaluation.controller != nullptr && evaluation.animationSet != nullptr)
        GetAnimatorConstantServices().ApplyParameterDefaults(*evaluation.controller, *evaluation.animationSet, *defaults);
    (void)set;
    (void)kept;
}

// Leaves bound either fully bound or in its default state. The second reset matters because the
// cache is handed the record itself and may have filled part of it before reporting failure.
void BindProperty(const GenericBinding& binding, Transform* transform, bool objectReference, BoundProperty& bound)
{
    bound = BoundProperty();
    if (transform == nullptr)
        return;
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    const int result = objectReference ? cache.BindCustom(binding, *transform, bound)
                                       : cache.BindGeneric(binding, *transform, bound);
    if (result == kAnimationBindingUnbound)
        bound = BoundProperty();
}

// Shared body of both binding functions. Normal mode makes one record per kept transform binding;
// optimized mode makes none and only maps skeleton nodes to value slots. The steps depend on each
// other: evaluation data first, then transforms, then float and reference properties, then
// listeners, then default values. Null is returned only when the constant itself cannot be
// allocated; a failed inner array leaves its count at 0.
AnimatorBindingConstant* Bind(const AnimationSetBindings& set, Transform& root, const ctrl_anim::AvatarConstant* avatar,
                              const AnimatorControllerConstant* controller, bool allowConstantSkipping, bool optimized,
                              ctrl_mem::Allocator& allocator)
{
    std::vector<HierarchyPathEntry> entries;
    CollectHierarchyPaths(root, avatar, optimized, entries);
    AnimatorBindingConstant* constant = ctrlmem::NewObject<AnimatorBindingConstant>(allocator);
    if (constant == nullptr)
        return nullptr;

    const UInt32 kept = allowConstantSkipping ? KeptTransformCount(set, entries, avatar, optimized)
                                              : set.transformBindingCount;
    // True only when skipping was allowed and no constant binding had to be kept, which includes a
    // set that has no constant bindings at all.
    constant->constantsMatch = allowConstantSkipping && kept == set.animatedTransformCount;
    InitializeEvaluationBindings(*constant, set, kept, avatar, controller, allocator);

    const ctrl_anim::Skeleton* skeleton = AvatarSkeleton(avatar);
    if (!optimized)
    {
        constant->transformBindings = ctrlmem::NewArray<BoundProperty>(allocator, kept);
        constant->transformBindingCount = constant->transformBindings != nullptr ? kept : 0;
        int counters[3] = {0, 0, 0};
        for (UInt32 i = 0; i < constant->transformBindingCount; ++i)
        {
            const TransformBindingPair& pair = set.transformBindings[i];
            const HierarchyPathEntry* entry = FindEntry(entries, pair.path);
            BoundProperty& record = constant->transformBindings[i];
            // The kind is stored even when no transform matches the path, and the counter below
            // advances too. The empty record thereby holds its place, and later bindings of the
            // kind keep their slots.
            record.kind = SInt32(pair.attribute);
            record.targetObject = entry != nullptr ? entry->transform : nullptr;
            const int kind = KindCounterIndex(pair.attribute);
            const int index = counters[kind]++;
            if (entry == nullptr)
                continue;
            // 11 contains the bits of 3, so the combined mask is 3 or 11 whatever the order of the
            // bindings, and stays unchanged while no binding finds a transform.
            constant->transformChangeMask |= pair.attribute == kBoundTransformScale ? 11u : 3u;
            // The root's slots are remembered apart because WriteTransformValues passes the root
            // over and WriteRootTransformValues writes it on its own.
            if (entry->transform == &root)
                (kind == 0 ? constant->rootPositionIndex : kind == 1 ? constant->rootRotationIndex
                                                                     : constant->rootScaleIndex) = index;
            SetNodeBinding(constant->evaluationBindings, entry->skeletonIndex, pair.attribute, index);
        }
    }
    else
    {
        int counters[3] = {0, 0, 0};
        // Counts over the kept bindings exactly as the other branch does, so a path that is no
        // skeleton node still takes its slot.
        for (UInt32 i = 0; i < kept; ++i)
        {
            const TransformBindingPair& pair = set.transformBindings[i];
            const int index = counters[KindCounterIndex(pair.attribute)]++;
            SetNodeBinding(constant->evaluationBindings, FindNode(skeleton, pair.path), pair.attribute, index);
        }
    }

    constant->floatBindings = ctrlmem::NewArray<BoundProperty>(allocator, set.floatBindingCount);
    constant->floatBindingCount = constant->floatBindings != nullptr ? set.floatBindingCount : 0;
    constant->objectReferenceBindings = ctrlmem::NewArray<BoundProperty>(allocator, set.objectReferenceBindingCount);
    constant->objectReferenceBindingCount =
        constant->objectReferenceBindings != nullptr ? set.objectReferenceBindingCount : 0;
    // Pass 0 binds the floats and pass 1 the object references; both differ only in the lists they
    // use and in the cache call BindProperty chooses.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool references = pass == 1;
        const UInt32 count = references ? constant->objectReferenceBindingCount : constant->floatBindingCount;
        for (UInt32 i = 0; i < count; ++i)
        {
            const GenericBinding& binding = references ? set.objectReferenceBindings[i] : set.floatBindings[i];
            const HierarchyPathEntry* entry =
                optimized ? FindEntryBySkeletonIndex(entries, FindNode(skeleton, binding.path))
                          : FindEntry(entries, binding.path);
            BindProperty(binding, entry != nullptr ? entry->transform : nullptr, references,
                         references ? constant->objectReferenceBindings[i] : constant->floatBindings[i]);
        }
    }

    HookValueTargets(*constant);
    InitializeDefaultValues(*constant, set, kept, optimized);
    return constant;
}

// Without hierarchy mode the root gets the notice; with it, each direct child gets one and the
// root none. An empty mask sends nothing.
void SendChanged(Transform& root, UInt32 mask, bool hierarchyMode)
{
    if (mask == 0)
        return;
    if (!hierarchyMode)
    {
        root.SendTransformChanged(int(mask));
        return;
    }
    for (int i = 0; i < root.GetChildrenCount(); ++i)
        if (Transform* child = root.GetChild(i))
            child->SendTransformChanged(int(mask));
}
} // namespace ctrlbind

// Replaces the previous content of entries. The entries hold plain transform pointers with no
// destroy listener, so use the list at once, as the binders here do, and do not keep it across
// hierarchy changes.
void CollectHierarchyPaths(Transform& root, const tavrin::animation::AvatarConstant* avatar, bool optimized,
                           std::vector<HierarchyPathEntry>& entries)
{
    entries.clear();
    ctrlbind::Collect(root, CRC32Init, true, avatar, optimized, entries);
}

// Binds only the nodes the human skeleton needs: it marks them by node number first, then gives
// each marked node the first hierarchy entry with that number. Unmarked nodes, and those without a
// matching transform, get none assigned.
AvatarTransformBindings* BindAvatarTransforms(Transform& root, const tavrin::animation::AvatarConstant* avatar,
                                                         ctrl_mem::Allocator& allocator)
{
    std::vector<HierarchyPathEntry> entries;
    CollectHierarchyPaths(root, avatar, false, entries);
    AvatarTransformBindings* bindings = ctrlmem::NewObject<AvatarTransformBindings>(allocator);
    if (bindings == nullptr)
        return nullptr;
    const ctrl_anim::Skeleton* skeleton = ctrlbind::AvatarSkeleton(avatar);
    const UInt32 nodeCount = ctrlbind::NodeCount(skeleton);
    bindings->nodeTransforms = ctrlmem::NewArray<Transform*>(allocator, nodeCount);
    bindings->nodeCount = bindings->nodeTransforms != nullptr ? nodeCount : 0;
    // The avatar can be read here without a null test: a null avatar has no skeleton, so its node
    // count is 0 and the first condition already returns.
    if (bindings->nodeCount == 0 || avatar->m_HumanSkeletonIndexArray.IsNull())
        return bindings;

    // The human bones, and the chain above the first one up to the skeleton root.
    std::vector<UInt8> marked(nodeCount, 0), taken(nodeCount, 0);
    for (UInt32 i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
    {
        const SInt32 node = avatar->m_HumanSkeletonIndexArray[i];
        // Indices outside the node array (a constant made in code) are passed over like -1.
        if (node < 0 || UInt32(node) >= nodeCount)
            continue;
        marked[size_t(node)] = 1;
        if (i != 0 || skeleton->m_Node.IsNull())
            continue;
        // Parents precede their nodes; a chain that does not is cut there.
        SInt32 current = node;
        SInt32 parent = skeleton->m_Node[current].m_ParentId;
        // Requiring a smaller parent index makes the walk end even on bad data, since current
        // falls with every step. With parents 5 to 3, 3 to 1, 1 to 0 and 0 to -1, starting at 5
        // marks 3, 1 and 0; a node that is its own parent stops at once.
        while (parent >= 0 && parent < current)
        {
            marked[size_t(parent)] = 1;
            current = parent;
            parent = skeleton->m_Node[current].m_ParentId;
        }
    }
    for (const HierarchyPathEntry& entry : entries)
    {
        if (entry.skeletonIndex < 0 || UInt32(entry.skeletonIndex) >= nodeCount)
            continue;
        const size_t node = size_t(entry.skeletonIndex);
        // taken lets the first entry in hierarchy order win when two transforms share a path, and
        // so one node number.
        if (!marked[node] || taken[node])
            continue;
        taken[node] = 1;
        bindings->nodeTransforms[node] = entry.transform;
        // Set only once a transform has really been bound; without one, SendBoundTransformChanged
        // has nothing to add for the avatar.
        bindings->transformChangeMask = 3;
    }
    ctrlbind::HookAvatarTargets(*bindings);
    return bindings;
}

// Collects in optimized mode, so indices refer to the avatar's name ID array. The list is built in
// a local vector first because the number of matches must be known before the array is allocated.
AvatarTransformBindings* BindAvatarExposedTransforms(Transform& root,
                                                                  const tavrin::animation::AvatarConstant* avatar,
                                                                  ctrl_mem::Allocator& allocator)
{
    std::vector<HierarchyPathEntry> entries;
    CollectHierarchyPaths(root, avatar, true, entries);
    std::vector<ExposedTransform> exposed;
    for (const HierarchyPathEntry& entry : entries)
    {
        // Only direct children of the root qualify; deeper transforms are passed over even when
        // the avatar knows their path.
        if (entry.transform->GetParent() != &root || entry.skeletonIndex < 0)
            continue;
        ExposedTransform record;
        record.transform = entry.transform;
        record.skeletonIndex = entry.skeletonIndex;
        record.sourceIndex = entry.skeletonIndex;
        exposed.push_back(record);
    }
    AvatarTransformBindings* bindings = ctrlmem::NewObject<AvatarTransformBindings>(allocator);
    if (bindings == nullptr)
        return nullptr;
    bindings->exposedTransforms = ctrlmem::NewArray<ExposedTransform>(allocator, exposed.size());
    bindings->exposedCount = bindings->exposedTransforms != nullptr ? UInt32(exposed.size()) : 0;
    for (UInt32 i = 0; i < bindings->exposedCount; ++i)
        bindings->exposedTransforms[i] = exposed[i];
    ctrlbind::HookAvatarTargets(*bindings);
    return bindings;
}

// Must run while the arrays still exist, since they are the only record of which targets carry the
// callback. Slots already cleared by AvatarTargetEvent are null and are skipped by Unhook.
void UnregisterSkeletonBindingListeners(AvatarTransformBindings& bindings)
{
    for (UInt32 i = 0; i < bindings.nodeCount; ++i)
        ctrlbind::Unhook(bindings.nodeTransforms[i], &ctrlbind::AvatarTargetEvent, &bindings);
    for (UInt32 i = 0; i < bindings.exposedCount; ++i)
        ctrlbind::Unhook(bindings.exposedTransforms[i].transform, &ctrlbind::AvatarTargetEvent, &bindings);
}

void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, ctrl_mem::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Comes before any freeing: a target destroyed later would otherwise call back into released
    // memory.
    UnregisterSkeletonBindingListeners(*bindings);
    // The counts are the ones set at allocation. Destroyed targets only turn slots to null and
    // never lower a count, so the sizes still fit here.
    ctrlmem::DeleteArray(allocator, bindings->nodeTransforms, bindings->nodeCount);
    ctrlmem::DeleteArray(allocator, bindings->exposedTransforms, bindings->exposedCount);
    ctrlmem::DeleteObject(allocator, bindings);
}

AnimatorBindingConstant* BindAnimationSet(const AnimationSetBindings& set, Transform& root,
                                                     const tavrin::animation::AvatarConstant* avatar,
                                                     const AnimatorControllerConstant* controller,
                                                     bool allowConstantSkipping, ctrl_mem::Allocator& allocator)
{
    return ctrlbind::Bind(set, root, avatar, controller, allowConstantSkipping, false, allocator);
}

// Optimized variant: transforms get no records, so WriteTransformValues has nothing to write for
// this constant, and the values reach the skeleton through the node bindings instead.
AnimatorBindingConstant* BindAnimationSetOptimized(const AnimationSetBindings& set, Transform& root,
                                                              const tavrin::animation::AvatarConstant* avatar,
                                                              const AnimatorControllerConstant* controller,
                                                              bool allowConstantSkipping,
                                                              ctrl_mem::Allocator& allocator)
{
    return ctrlbind::Bind(set, root, avatar, controller, allowConstantSkipping, true, allocator);
}

void UnregisterValueBindingListeners(AnimatorBindingConstant& constant)
{
    for (UInt32 i = 0; i < constant.transformBindingCount; ++i)
        ctrlbind::Unhook(constant.transformBindings[i].targetObject, &ctrlbind::ValueTargetEvent, &constant);
    for (UInt32 i = 0; i < constant.floatBindingCount; ++i)
        ctrlbind::Unhook(constant.floatBindings[i].targetObject, &ctrlbind::ValueTargetEvent, &constant);
    for (UInt32 i = 0; i < constant.objectReferenceBindingCount; ++i)
        ctrlbind::Unhook(constant.objectReferenceBindings[i].targetObject, &ctrlbind::ValueTargetEvent, &constant);
}

void DestroyAnimatorBindingConstant(AnimatorBindingConstant* constant, ctrl_mem::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // Unhooking reads the three binding arrays, so it has to precede their release. Pass the same
    // allocator the constant was bound with, as everything below is returned to it.
    UnregisterValueBindingListeners(*constant);
    EvaluationBindings& evaluation = constant->evaluationBindings;
    DestroyValueArray(evaluation.defaultValues, allocator);
    DestroyValueArrayConstant(evaluation.values, allocator);
    ctrlmem::DeleteArray(allocator, evaluation.nodeBindings, evaluation.nodeCount);
    ctrlmem::DeleteArray(allocator, evaluation.layerRootMotion, evaluation.layerCount);
    ctrlmem::DeleteArray(allocator, constant->transformBindings, constant->transformBindingCount);
    ctrlmem::DeleteArray(allocator, constant->floatBindings, constant->floatBindingCount);
    ctrlmem::DeleteArray(allocator, constant->objectReferenceBindings, constant->objectReferenceBindingCount);
    ctrlmem::DeleteObject(allocator, constant);
}

// Writes each bound float and tells field owners about the change once per run instead of once per
// value. For field bindings owned by A, A, B, A the notices are A, B, A: each is sent when the
// owner changes, and the last after the loop.
void WriteFloatValues(const AnimatorBindingConstant& constant, const ValueArray& values)
{
    Object* lastOwner = nullptr;
    for (UInt32 i = 0; i < constant.floatBindingCount && i < values.floatCount; ++i)
    {
        const BoundProperty& bound = constant.floatBindings[i];
        if (bound.kind == kBoundUnbound)
            continue;
        // Other kinds of binding neither start nor end a run, so a value of another kind between
        // two fields of one object does not cause an extra notice.
        if (IsFieldBinding(bound))
        {
            // One notice per run of writes to the same object.
            if (lastOwner != nullptr && bound.targetObject != lastOwner)
                NotifyBoundObjectChanged(lastOwner);
            lastOwner = bound.targetObject;
        }
        SetBoundFloat(bound, values.floatValues[i]);
    }
    if (lastOwner != nullptr)
        NotifyBoundObjectChanged(lastOwner);
}

// The value at i belongs to the binding at i, with the shorter of the two counts as the limit.
// Unbound entries are skipped but keep their index.
void WriteObjectReferenceValues(const AnimatorBindingConstant& constant, const ValueArray& values)
{
    for (UInt32 i = 0; i < constant.objectReferenceBindingCount && i < values.intCount; ++i)
        if (constant.objectReferenceBindings[i].kind != kBoundUnbound)
            SetBoundObjectReference(constant.objectReferenceBindings[i], values.intValues[i]);
}

namespace ctrlbind
{
// Rotations are normalized first because an evaluated quaternion need not have unit length; a zero
// one becomes the identity. The w of positions and scales is dropped. No notice is sent, so the
// caller must see to that.
void WriteValue(Transform& transform, UInt32 attribute, const tavrin::math::float4& v)
{
    if (attribute == kBoundTransformPosition)
        transform.SetLocalPositionSilently(Vector3f(v.x, v.y, v.z));
    else if (attribute == kBoundTransformRotation)
        transform.SetLocalRotationSilently(Normalized(v));
    else
        transform.SetLocalScaleSilently(Vector3f(v.x, v.y, v.z));
}
} // namespace ctrlbind

// Writes local position and rotation of the bound nodes and leaves scale alone. A null pose writes
// nothing, and a pose shorter than the node table covers only the nodes it has. Notices have to
// follow separately, as the setters are the silent ones.
void WriteSkeletonPoseToTransforms(const AvatarTransformBindings& bindings, const tavrin::math::xform* localPose,
                                   UInt32 poseCount)
{
    // Node 0, the skeleton root, is never written.
    for (UInt32 n = 1; localPose != nullptr && n < bindings.nodeCount && n < poseCount; ++n)
    {
        Transform* transform = bindings.nodeTransforms[n];
        if (transform == nullptr)
            continue;
        const tavrin::math::xform& x = localPose[n];
        transform->SetLocalPositionSilently(Vector3f(x.t.x, x.t.y, x.t.z));
        transform->SetLocalRotationSilently(ctrlbind::Normalized(x.q));
    }
}

// Unlike WriteSkeletonPoseToTransforms, this takes a global pose and sets position and rotation
// together through a single call. The entry is looked up by sourceIndex, and records with a
// destroyed transform or an index outside the pose are passed over.
void WriteExposedTransforms(const AvatarTransformBindings& bindings, const tavrin::math::xform* globalPose,
                            UInt32 poseCount)
{
    for (UInt32 i = 0; globalPose != nullptr && i < bindings.exposedCount; ++i)
    {
        const ExposedTransform& exposed = bindings.exposedTransforms[i];
        if (exposed.transform == nullptr || exposed.sourceIndex < 0 || UInt32(exposed.sourceIndex) >= poseCount)
            continue;
        const tavrin::math::xform& x = globalPose[exposed.sourceIndex];
        exposed.transform->SetPositionAndRotation(Vector3f(x.t.x, x.t.y, x.t.z), ctrlbind::Normalized(x.q));
    }
}

// An index of 0 or more marks a bound kind, so a single animated root component is enough.
bool HasRootTransformBindings(const AnimatorBindingConstant& constant)
{
    return constant.rootPositionIndex >= 0 || constant.rootRotationIndex >= 0 || constant.rootScaleIndex >= 0;
}

// Writes the root's values, which WriteTransformValues leaves out, and sends one notice for all of
// them. Only kinds really written enter the mask: with position and scale bound but no rotation,
// the notice carries the position and scale bits.
void WriteRootTransformValues(const AnimatorBindingConstant& constant, const ValueArray& values, Transform& root)
{
    const SInt32 indices[3] = {constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex};
    const int bits[3] = {kPositionChanged, kRotationChanged, kScaleChanged};
    int written = 0;
    for (int k = 0; k < 3; ++k)
    {
        UInt32 count = 0;
        const tavrin::math::float4* kindValues = ctrlbind::KindValues(values, UInt32(k + 1), count);
        if (indices[k] < 0 || UInt32(indices[k]) >= count)
            continue;
        ctrlbind::WriteValue(root, UInt32(k + 1), kindValues[indices[k]]);
        written |= bits[k];
    }
    if (written != 0)
        root.SendTransformChanged(written);
}

// Walks the records in binding order and rebuilds each one's slot by counting per kind, as Bind
// did. No notice is sent here; SendBoundTransformChanged does that from the mask stored at
// binding.
void WriteTransformValues(const AnimatorBindingConstant& constant, const ValueArray& values, Transform& root)
{
    UInt32 counters[3] = {0, 0, 0};
    for (UInt32 i = 0; i < constant.transformBindingCount; ++i)
    {
        const BoundProperty& record = constant.transformBindings[i];
        if (record.kind < kBoundTransformPosition || record.kind > kBoundTransformScale)
            continue;
        const UInt32 attribute = UInt32(record.kind);
        // The counter advances before the root and destroyed targets are skipped. With the root's
        // position first and a child's second, the child reads position 1; counting only written
        // records would give it the root's value.
        const UInt32 index = counters[ctrlbind::KindCounterIndex(attribute)]++;
        Transform* transform = static_cast<Transform*>(record.targetObject);
        UInt32 count = 0;
        const tavrin::math::float4* kindValues = ctrlbind::KindValues(values, attribute, count);
        if (transform == nullptr || transform == &root || index >= count)
            continue;
        ctrlbind::WriteValue(*transform, attribute, kindValues[index]);
    }
}

// The second call sends only what the first did not cover. With an avatar mask of 3 and a binding
// mask of 3 or 11, 3 & ~mask is 0 and no second notice goes out; with a binding mask of 0, the
// avatar's 3 is sent alone.
void SendBoundTransformChanged(Transform& root, const AnimatorBindingConstant& constant,
                               const AvatarTransformBindings* avatarBindings, bool hierarchyMode)
{
    const UInt32 mask = constant.transformChangeMask;
    ctrlbind::SendChanged(root, mask, hierarchyMode);
    if (avatarBindings != nullptr)
        ctrlbind::SendChanged(root, avatarBindings->transformChangeMask & ~mask, hierarchyMode);
}
