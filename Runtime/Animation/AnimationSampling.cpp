/*
 * Turns animation states, or a single clip, into values written straight into bound targets.
 * SampleAnimationStates validates the bindings, rebinds or sorts when flagged, blends, applies
 * additive states and then reports the changed transforms. One index ties the steps together:
 * entry i of the bound curves, of a state's curve table and of the lookup mean the same curve. The
 * component keeps the active list and the per-curve masks between calls, so whatever changes
 * bindings or state order must set the active count to 0 to have the masks rebuilt.
 */
#include "Runtime/Animation/AnimationSampling.h"

#include <algorithm>
#include <memory>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CurveBinder.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Scene/Transform.h"

namespace animsample
{
// A weight must be strictly above this to count, for a state's own weight and for a blended weight
// in the curve-by-curve path.
constexpr float kActiveWeight = 0.0001f;
// Bit 16 of the change report: the change came from the physics step.
constexpr int kChangedByPhysicsStep = 16;

// One source for WriteBlend. The weight is the final share after layering and normalising, not the
// state's own weight.
struct Contributor
{
    const AnimationState* state;
    float weight;
};

// Null when the state has no table or no usable curve at this index. WriteBlend dereferences the
// result unchecked, so its callers filter on null first.
const void* CurveAt(const AnimationState& state, int index)
{
    AnimationState::Curves curves = state.GetCurves();
    return curves != nullptr ? curves[index] : nullptr;
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    // The negated comparison also catches a NaN length, which then gives identity instead of
    // spreading through the division.
    const float length = Magnitude(q);
    if (!(length >= 0.00001f))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return q / length;
}

// Kinds 5 and 6 tell their object once per run of curves writing to it.
class WriteNotices
{
public:
    // Keeps a pointer into the caller's bound curves, so that vector must not change before
    // Finish. For curves on objects A, A, B, the second A stays silent, B triggers the notice for
    // A, and Finish sends the one for B.
    void Wrote(const BoundCurve& bound)
    {
        const int kind = bound.GetKind();
        if (kind != kBindFloat && kind != kBindFloatToBool)
            return;
        if (m_Last != nullptr && m_Last->targetObject != bound.targetObject)
            CurveBinder::NotifyAfterWrite(*m_Last);
        m_Last = &bound;
    }
    void Finish()
    {
        if (m_Last != nullptr)
            CurveBinder::NotifyAfterWrite(*m_Last);
        m_Last = nullptr;
    }

private:
    const BoundCurve* m_Last = nullptr;
};

// Writes the weighted blend of the contributors' curves at bound index
// into the target.
void WriteBlend(const BoundCurve& bound, int index, const Contributor* contributors, int count, WriteNotices& notices)
{
    // Each contributor must have a curve at index, of the type the kind implies, as the casts are
    // unchecked. An empty list would write zero, or identity for a rotation, so callers pass at
    // least one contributor.
    const int kind = bound.GetKind();
    switch (kind)
    {
        case kUnbound:
            return;
        case kBindTransformPosition:
        case kBindTransformScale:
        {
            Vector3f sum(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < count; ++k)
            {
                const auto* curve = static_cast<const AnimationCurveVec3*>(CurveAt(*contributors[k].state, index));
                sum += curve->EvaluateClamp(contributors[k].state->GetWrappedTime()) * contributors[k].weight;
            }
            *reinterpret_cast<Vector3f*>(bound.target) = sum;
            // The scale was written directly to memory, so the transform has to work out its scale
            // kind again from the new value.
            if (kind == kBindTransformScale)
                static_cast<Transform*>(bound.targetObject)->RecalculateScaleKind();
            return;
        }
        case kBindTransformRotation:
        {
            Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (int k = 0; k < count; ++k)
            {
                const auto* curve = static_cast<const AnimationCurveQuat*>(CurveAt(*contributors[k].state, index));
                Quaternionf q = curve->EvaluateClamp(contributors[k].state->GetWrappedTime());
                // q and -q are the same rotation, but adding opposite signs would cancel out. Each
                // sample is flipped to the side of the running sum; the first meets a zero sum, so
                // its dot product is 0 and it stays as it is.
                if (Dot(q, sum) < 0.0f)
                    q = -q;
                sum = sum + q * contributors[k].weight;
            }
            *reinterpret_cast<Quaternionf*>(bound.target) = NormalizeOrIdentity(sum);
            return;
        }
        // The remaining kinds take one float, and SetFloatValue converts it for the target.
        default:
        {
            float sum = 0.0f;
            for (int k = 0; k < count; ++k)
            {
                const auto* curve = static_cast<const AnimationCurve*>(CurveAt(*contributors[k].state, index));
                sum += curve->EvaluateClamp(contributors[k].state->GetWrappedTime()) * contributors[k].weight;
            }
            CurveBinder::SetFloatValue(bound, sum);
            notices.Wrote(bound);
            return;
        }
    }
}

// The active states in list order, up to 32; false when a 33rd exists.
bool GatherActiveStates(const std::vector<AnimationState*>& states, AnimationState** active, int& count)
{
    // List order matters here: the position a state gets in active becomes its bit number in the
    // curve masks. On false the array holds only the first 32 states, and the caller discards it.
    count = 0;
    for (AnimationState* state : states)
    {
        if (state->GetClip() == nullptr || !state->GetEnabled() || !(state->GetWeight() > kActiveWeight) ||
            state->GetBlendMode() != kAnimationBlend)
            continue;
        // Tested before storing, so exactly 32 active states still succeed and the array cannot
        // overflow.
        if (count == Animation::kMaxActiveStates)
            return false;
        active[count++] = state;
    }
    return true;
}

// Needs stateMask to match the active list: bit k stands for active[k], so mask 5 means states 0
// and 2. Weights are read afresh on each call, so a fade needs no new masks.
void BlendThroughMasks(Animation& animation)
{
    AnimationState** active = animation.GetActiveStates();
    const int count = animation.GetActiveStateCount();
    int layers[Animation::kMaxActiveStates];
    float stateWeights[Animation::kMaxActiveStates];
    bool inMask[Animation::kMaxActiveStates];
    float weights[Animation::kMaxActiveStates];
    for (int k = 0; k < count; ++k)
    {
        layers[k] = active[k]->GetLayer();
        stateWeights[k] = active[k]->GetWeight();
    }
    Contributor contributors[Animation::kMaxActiveStates];
    int contributorCount = 0;
    UInt32 lastMask = 0;
    WriteNotices notices;
    std::vector<BoundCurve>& bound = animation.GetBoundCurves();
    for (size_t i = 0; i < bound.size(); ++i)
    {
        // No active state has a curve here, so the target keeps its value.
        const UInt32 mask = bound[i].stateMask;
        if (mask == 0)
            continue;
        // Within one call the blend weights depend only on the mask, so a run of curves with equal
        // masks shares one contributor list. Zero masks were skipped above, so the initial
        // lastMask of 0 forces the first calculation.
        if (mask != lastMask)
        {
            for (int k = 0; k < count; ++k)
                inMask[k] = (mask & (1u << k)) != 0;
            CalculateLayerBlendWeights(layers, stateWeights, inMask, count, weights);
            contributorCount = 0;
            for (int k = 0; k < count; ++k)
                if (inMask[k] && weights[k] > 0.0f)
                    contributors[contributorCount++] = Contributor{active[k], weights[k]};
            lastMask = mask;
        }
        WriteBlend(bound[i], static_cast<int>(i), contributors, contributorCount, notices);
    }
    notices.Finish();
}

// Handles a state count that does not fit a 32-bit mask by testing every state again for every
// curve. It leaves the stored masks and active list alone.
void BlendCurveByCurve(Animation& animation)
{
    const std::vector<AnimationState*>& states = animation.GetStates();
    const int count = static_cast<int>(states.size());
    std::vector<int> layers(count);
    std::vector<float> stateWeights(count);
    // A plain bool array, because std::vector<bool> packs its bits and cannot supply the const
    // bool* that the weight function takes.
    std::unique_ptr<bool[]> inMask(new bool[count]);
    std::vector<float> weights(count);
    std::vector<Contributor> contributors;
    contributors.reserve(count);
    for (int k = 0; k < count; ++k)
    {
        layers[k] = states[k]->GetLayer();
        stateWeights[k] = states[k]->GetWeight();
    }
    WriteNotices notices;
    std::vector<BoundCurve>& bound = animation.GetBoundCurves();
    for (size_t i = 0; i < bound.size(); ++i)
    {
        if (bound[i].GetKind() == kUnbound)
            continue;
        for (int k = 0; k < count; ++k)
        {
            const AnimationState& state = *states[k];
            inMask[k] = state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kActiveWeight &&
                        CurveAt(state, static_cast<int>(i)) != nullptr && state.GetBlendMode() == kAnimationBlend;
        }
        CalculateLayerBlendWeights(layers.data(), stateWeights.data(), inMask.get(), count, weights.data());
        contributors.clear();
        for (int k = 0; k < count; ++k)
            if (inMask[k] && weights[k] > kActiveWeight)
                contributors.push_back(Contributor{states[k], weights[k]});
        // With many states each normalised share can fall to the threshold or below; the target
        // then keeps its value instead of being set to zero.
        if (!contributors.empty())
            WriteBlend(bound[i], static_cast<int>(i), contributors.data(), static_cast<int>(contributors.size()),
                       notices);
    }
    notices.Finish();
}

// Runs after the blend, because it reads the target's present value as its base. Only position,
// scale and rotation receive additive states; float kinds pass through unchanged.
void ApplyAdditiveStates(Animation& animation)
{
    std::vector<const AnimationState*> additive;
    for (const AnimationState* state : animation.GetStates())
        if (state->GetBlendMode() == kAnimationAdditive && state->GetClip() != nullptr && state->GetEnabled() &&
            state->GetWeight() > kActiveWeight)
            additive.push_back(state);
    if (additive.empty())
        return;
    std::vector<BoundCurve>& bound = animation.GetBoundCurves();
    for (size_t i = 0; i < bound.size(); ++i)
    {
        const int kind = bound[i].GetKind();
        const int index = static_cast<int>(i);
        if (kind == kBindTransformPosition || kind == kBindTransformScale)
        {
            Vector3f value = *reinterpret_cast<Vector3f*>(bound[i].target);
            bool contributed = false;
            for (const AnimationState* state : additive)
            {
                const auto* curve = static_cast<const AnimationCurveVec3*>(CurveAt(*state, index));
                if (curve == nullptr)
                    continue;
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                // Adds the change since the curve's first key, not the value itself. With a first
                // key of 2, a sample of 5 and weight 0.5, it adds 1.5. The clamp makes a weight of
                // 1.7 act as 1.
                value += (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value) * w;
                contributed = true;
            }
            if (!contributed)
                continue;
            *reinterpret_cast<Vector3f*>(bound[i].target) = value;
            if (kind == kBindTransformScale)
                static_cast<Transform*>(bound[i].targetObject)->RecalculateScaleKind();
        }
        else if (kind == kBindTransformRotation)
        {
            Quaternionf value = *reinterpret_cast<Quaternionf*>(bound[i].target);
            bool contributed = false;
            for (const AnimationState* state : additive)
            {
                const auto* curve = static_cast<const AnimationCurveQuat*>(CurveAt(*state, index));
                if (curve == nullptr)
                    continue;
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                const Quaternionf q = curve->EvaluateClamp(state->GetWrappedTime());
                // The rotation from the first key to the current sample. Negating it when w is
                // below 0 picks the shorter way round, so that a partial weight does not swing
                // through the long arc.
                Quaternionf d = Conjugate(curve->GetKey(0).value) * q;
                if (d.w < 0.0f)
                    d = -d;
                // Moves from identity towards d by w: weight 0 gives (0, 0, 0, 1) and weight 1
                // gives d. Values between lose unit length, hence the normalising.
                d = NormalizeOrIdentity(Quaternionf(w * d.x, w * d.y, w * d.z, w * (d.w - 1.0f) + 1.0f));
                // Multiplying on the right applies the change in the frame of the rotation so far,
                // so the order of additive states affects the result.
                value = value * d;
                contributed = true;
            }
            if (contributed)
                *reinterpret_cast<Quaternionf*>(bound[i].target) = NormalizeOrIdentity(value);
        }
    }
}

// Visits the keys of one transform curve list, caching each key's hash in its record.
template<class Records, class Visit>
void VisitTransformCurveKeys(Records& records, const char* attribute, Visit& visit)
{
    for (auto& record : records)
    {
        // A stored hash of 0 means not yet calculated. Later visits pass the cached value in and
        // skip the hashing, so code that edits a record's path must also reset its hash.
        CurveID key(record.path.c_str(), kTransformClassID, attribute, nullptr, record.hash);
        if (key.hash == 0)
        {
            key.CalculateHash();
            record.hash = key.hash;
        }
        visit(key, &record.curve, record.curve.GetKeyCount());
    }
}

// Fills lookup with the binding keys of clip's curves (hashes cached in the records).
template<class Visit>
void ForEachCurveKey(AnimationClip& clip, Visit visit)
{
    // The attribute names are part of the key, so the three lists stay apart even where they share
    // a path.
    VisitTransformCurveKeys(clip.GetRotationCurves(), "m_LocalRotation", visit);
    VisitTransformCurveKeys(clip.GetPositionCurves(), "m_LocalPosition", visit);
    VisitTransformCurveKeys(clip.GetScaleCurves(), "m_LocalScale", visit);
    for (FloatCurve& record : clip.GetFloatCurves())
    {
        // The key compares scripts by identity only.
        MonoScript* script = reinterpret_cast<MonoScript*>(record.script.Dereference());
        CurveID key(record.path.c_str(), record.classID, record.attribute.c_str(), script, record.hash);
        if (key.hash == 0)
        {
            key.CalculateHash();
            record.hash = key.hash;
        }
        visit(key, &record.curve, record.curve.GetKeyCount());
    }
}

// The state's curve table over lookup's indexes: curves of 2 keys or more.
AnimationState::Curves MakeCurveTable(AnimationClip* clip, const CurveIDLookup& lookup, int size)
{
    // The trailing parentheses set every entry to null, which CurveAt's callers read as "no
    // curve". A state without a clip gets such an empty table too.
    AnimationState::Curves table = new AnimationState::Curve[size > 0 ? size : 1]();
    if (clip == nullptr)
        return table;
    ForEachCurveKey(*clip, [&](const CurveID& key, const void* curve, int keyCount) {
        // Shorter curves were still entered in the lookup and may be bound, but with a null entry
        // here they are not sampled and do not drive their target.
        if (keyCount < 2)
            return;
        // The size check matters when binding produced nothing, for example without a root
        // transform: the lookup still finds indexes, but the table has no room for them.
        const int index = lookup.Find(key);
        if (index >= 0 && index < size)
            table[index] = const_cast<void*>(curve);
    });
    return table;
}

// Called after the writes are finished, so a transform's listeners do not see a half-written pose.
void ReportChangedTransforms(const std::vector<Transform*>& transforms, int mask)
{
    for (Transform* transform : transforms)
        transform->SendTransformChanged(mask);
}
} // namespace animsample

// Collects the keys of all states first, so states that animate the same property share one bound
// curve, then binds once and gives each state a table over those indexes. Without a game object or
// transform nothing is bound, and sampling later stops at the empty list.
void RebindAnimationCurves(Animation& animation)
{
    using namespace animsample;
    CurveIDLookup lookup;
    std::vector<AnimationState*>& states = animation.GetStates();
    for (AnimationState* state : states)
        if (AnimationClip* clip = state->GetClip())
            ForEachCurveKey(*clip, [&](const CurveID& key, const void*, int) { lookup.Insert(key); });

    std::vector<BoundCurve>& bound = animation.GetBoundCurves();
    std::vector<Transform*>& affected = animation.GetAffectedTransforms();
    bound.clear();
    affected.clear();
    int changeMask = 0;
    GameObject* go = animation.GetGameObjectOrNull();
    Transform* root = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
    if (root != nullptr)
        GetCurveBinder().BindCurves(lookup, *root, bound, affected, changeMask);
    for (BoundCurve& curve : bound)
        curve.stateMask = 0;
    animation.SetTransformChangeMask(changeMask);

    const int size = static_cast<int>(bound.size());
    for (AnimationState* state : states)
        state->SetCurves(MakeCurveTable(state->GetClip(), lookup, size), true);
    // Forces the next sampling to rebuild the masks just cleared. If the same two states are
    // active again, 2 against a stored 0 counts as a change; without this the masks would stay 0
    // and nothing would blend.
    animation.SetActiveStateCount(0);
    animation.SetDirtyFlags(animation.GetDirtyFlags() & ~Animation::kRebindDirtyMask);
}

// Higher layers come first because the weight calculation serves groups in list order. Within a
// layer "walk" sorts before "idle". Equal pairs return false both ways, as a sort predicate must.
bool AnimationStateSortsBefore(const AnimationState& a, const AnimationState& b)
{
    if (a.GetLayer() != b.GetLayer())
        return a.GetLayer() > b.GetLayer();
    return a.GetName().compare(b.GetName()) > 0;
}

void SortAnimationStates(std::vector<AnimationState*>& states)
{
    // Stable, so states with equal layer and name keep their order, and with it their mask bits.
    std::stable_sort(states.begin(), states.end(), [](const AnimationState* a, const AnimationState* b) {
        return AnimationStateSortsBefore(*a, *b);
    });
}

// The order of steps is fixed: stale targets go before anything is written, tables exist before
// masks are built from them, and sorting precedes gathering because bits follow list positions.
void SampleAnimationStates(Animation& animation)
{
    using namespace animsample;
    std::vector<BoundCurve>& bound = animation.GetBoundCurves();
    for (const BoundCurve& curve : bound)
    {
        // The stored pointer may belong to a destroyed object. Looking up the instance ID and
        // comparing detects that without dereferencing the pointer.
        if (Object::IDToPointer(curve.targetInstanceID) != curve.targetObject)
        {
            animation.ClearBoundCurves();
            // The call above changes the vector being walked, so the loop must not continue.
            break;
        }
    }
    if ((animation.GetDirtyFlags() & Animation::kRebindDirtyMask) != 0)
        RebindAnimationCurves(animation);
    if ((animation.GetDirtyFlags() & Animation::kLayersDirtyMask) != 0)
    {
        SortAnimationStates(animation.GetStates());
        // Sorting can move states to other positions, and old mask bits would then point at the
        // wrong ones.
        animation.SetActiveStateCount(0);
        animation.SetDirtyFlags(animation.GetDirtyFlags() & ~Animation::kLayersDirtyMask);
    }
    if (bound.empty())
        return;

    // Gathered locally first, to compare with the stored list. Masks cost states times curves to
    // build, so they are redone only when the set or order of active states changes.
    AnimationState* gathered[Animation::kMaxActiveStates];
    int count = 0;
    if (GatherActiveStates(animation.GetStates(), gathered, count))
    {
        AnimationState** active = animation.GetActiveStates();
        const bool same = count == animation.GetActiveStateCount() && std::equal(gathered, gathered + count, active);
        if (!same)
        {
            std::copy(gathered, gathered + count, active);
            animation.SetActiveStateCount(count);
            for (size_t i = 0; i < bound.size(); ++i)
            {
                UInt32 mask = 0;
                for (int k = 0; k < count; ++k)
                    if (CurveAt(*active[k], static_cast<int>(i)) != nullptr)
                        mask |= 1u << k;
                bound[i].stateMask = mask;
            }
        }
        // With no active states the blend is skipped and targets keep their values, but additive
        // states may still apply below.
        if (count > 0)
            BlendThroughMasks(animation);
    }
    else
    {
        // The stored list no longer describes what is playing. Zero makes a later return to 32
        // states or fewer build new masks.
        animation.SetActiveStateCount(0);
        BlendCurveByCurve(animation);
    }
    ApplyAdditiveStates(animation);

    int mask = animation.GetTransformChangeMask();
    if (animation.GetAnimatePhysics())
        mask |= kChangedByPhysicsStep;
    ReportChangedTransforms(animation.GetAffectedTransforms(), mask);
}

// States of one layer must be adjacent, highest layer first. Take layers 1, 1, 0 with weights 0.3,
// 0.3, 1, all in the mask: the top group keeps 0.3 and 0.3 and leaves 0.4, so the last state gets
// 0.4.
void CalculateLayerBlendWeights(const int* layers, const float* weights, const bool* inMask, int count,
                                float* outWeights)
{
    if (count <= 0)
        return;
    // Groups from the top, each leaving its remainder to the next.
    float remaining = 1.0f;
    float groupSum = 0.0f;
    int groupStart = 0;
    float total = 0.0f;
    // Runs one step past the end to close the last group. The test for i == count comes first, so
    // layers[count] is not read.
    for (int i = 0; i <= count; ++i)
    {
        const bool groupEnds = i == count || (i > 0 && layers[i] != layers[i - 1]);
        if (groupEnds && i > 0)
        {
            // A group summing to more than 1 is scaled down to fill what remains: two weights of 1
            // become 0.5 each. A smaller sum is not scaled up here.
            const float scale = remaining * (1.0f / std::max(groupSum, 1.0f));
            for (int k = groupStart; k < i; ++k)
            {
                outWeights[k] = inMask[k] ? weights[k] * scale : 0.0f;
                total += outWeights[k];
            }
            // A group sum of 1 or more leaves nothing for lower layers; the max stops the
            // remainder from turning negative.
            remaining = std::max(remaining - remaining * groupSum, 0.0f);
            groupSum = 0.0f;
            groupStart = i;
        }
        // States outside the mask are not counted, so a curve that the top layer lacks goes wholly
        // to the layers below.
        if (i < count && inMask[i])
            groupSum += weights[i];
    }
    // Makes the shares add up to 1. A lone state of weight 0.25 therefore ends at 1 and writes its
    // full value, not a quarter of it.
    if (total > 0.0001f)
    {
        const float inverse = 1.0f / total;
        for (int i = 0; i < count; ++i)
            outWeights[i] *= inverse;
    }
    else
    {
        for (int i = 0; i < count; ++i)
            outWeights[i] = 0.0f;
    }
}

namespace
{
// Null until a function is installed; SampleAnimation then samples the curves itself.
AnimatorSampleClipFunction g_AnimatorSampleClip = nullptr;
}

void SetAnimatorSampleClipFunction(AnimatorSampleClipFunction function)
{
    g_AnimatorSampleClip = function;
}

AnimatorSampleClipFunction GetAnimatorSampleClipFunction()
{
    return g_AnimatorSampleClip;
}

// Builds its own lookup, bindings and temporary state on each call, so it does not touch the
// bindings or masks of an Animation component on the object.
bool SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time)
{
    using namespace animsample;
    Transform* root = static_cast<Transform*>(gameObject.GetTransformComponent());
    if (root == nullptr)
    {
        ErrorStringObject("SampleAnimation needs a game object with a transform.", &gameObject);
        return false;
    }
    // Comes before any binding: when the function reports the clip handled, nothing is written
    // here.
    if (g_AnimatorSampleClip != nullptr && g_AnimatorSampleClip(gameObject, clip, time))
        return true;
    CurveIDLookup lookup;
    ForEachCurveKey(clip, [&](const CurveID& key, const void*, int) { lookup.Insert(key); });
    std::vector<BoundCurve> bound;
    std::vector<Transform*> affected;
    int changeMask = 0;
    GetCurveBinder().BindCurves(lookup, *root, bound, affected, changeMask);

    AnimationState state;
    state.Init(EngineString(clip.GetName()), &clip, 0.0, clip.GetWrapMode(), false);
    state.SetTime(time);
    // Set by hand because WriteBlend evaluates at the wrapped time, and no update pass runs on
    // this temporary state.
    state.SetWrappedTime(state.WrapTime(time));
    state.SetWeight(1.0f);
    state.SetCurves(MakeCurveTable(&clip, lookup, static_cast<int>(bound.size())), true);
    WriteNotices notices;
    for (size_t i = 0; i < bound.size(); ++i)
    {
        // Curves with fewer than two keys have no table entry, and WriteBlend would dereference
        // null.
        if (CurveAt(state, static_cast<int>(i)) == nullptr)
            continue;
        // A single contributor of weight 1 reduces the blend to the curve's own value, so no layer
        // weights are needed.
        const Contributor one{&state, 1.0f};
        WriteBlend(bound[i], static_cast<int>(i), &one, 1, notices);
    }
    notices.Finish();
    ReportChangedTransforms(affected, changeMask);
    return true;
}
