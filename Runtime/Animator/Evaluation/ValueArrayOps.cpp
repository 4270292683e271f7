/*
 * Copies, masks and blends animation value records, which keep a separate array and count for each
 * storage class. A layout (ValueArrayConstant) gives each entry a kind and an index into the array
 * of its class, and the map-driven copies go through it; the masks, blends and deltas work on the
 * arrays directly by position. Loops stop at the smallest count among the records they touch, so
 * entries past that point keep what they held. Masks carry no flags for bools, so only the
 * unmasked and map-driven copies move those. SubtractReferenceValues produces the kind of
 * difference that BlendLayerValues applies in its additive mode, and the two must keep the same
 * order of multiplication for rotations.
 */
#include "Runtime/Animator/Evaluation/ValueArrayOps.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/AnimatorAllocation.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

// Maps a kind to the number of the array that stores it. Bool and trigger share class 2, so they
// draw their indices from one sequence. The numbers 0 to 5 also index the counters in
// CreateValueArrayConstant and select the case in CopyEntry, so a new class has to be added in all
// three places; -1 marks a kind without storage.
int StorageClassOfKind(UInt32 kind)
{
    switch (kind)
    {
    case kAnimatorValueFloat: return 0;
    case kAnimatorValueInt: return 1;
    case kAnimatorValueBool:
    case kAnimatorValueTrigger: return 2;
    case kAnimatorValuePosition: return 3;
    case kAnimatorValueQuaternion: return 4;
    case kAnimatorValueScale: return 5;
    default: return -1;
    }
}

namespace
{
using math::float4;

// Elements of one storage class of a record, or of several records at once:
// the loops below run over the smallest of the counts they touch.
template<class... Counts>
UInt32 Least(UInt32 first, Counts... rest)
{
    UInt32 least = first;
    ((least = std::min<UInt32>(least, rest)), ...);
    return least;
}

// Plain element-by-element assignment, used by CopyValueArray for values of every class, not just
// for flags.
template<class T>
void CopyFlags(UInt32 count, T* destination, const T* source)
{
    for (UInt32 i = 0; i < count; ++i)
        destination[i] = source[i];
}

// Applies op(destinationFlag, sourceFlag) over the five masked classes.
template<class Op>
void CombineMasks(ValueArrayMask& destination, const ValueArrayMask& source, Op op)
{
    auto combine = [&](UInt32 dCount, bool* d, UInt32 sCount, const bool* s) {
        const UInt32 n = std::min(dCount, sCount);
        for (UInt32 i = 0; i < n; ++i)
            d[i] = op(d[i], s[i]);
    };
    combine(destination.intCount, destination.intValues, source.intCount, source.intValues);
    combine(destination.floatCount, destination.floatValues, source.floatCount, source.floatValues);
    combine(destination.positionCount, destination.positionValues, source.positionCount,
            source.positionValues);
    combine(destination.rotationCount, destination.rotationValues, source.rotationCount,
            source.rotationValues);
    combine(destination.scaleCount, destination.scaleValues, source.scaleCount,
            source.scaleValues);
}

template<class T>
void CopyElement(UInt32 s, UInt32 sourceCount, const T* source, UInt32 d, UInt32 destinationCount, T* destination)
{
    if (s < sourceCount && d < destinationCount)
        destination[d] = source[s];
}

// One entry's element from source to destination, by its kind and indices; nothing when the kinds differ.
void CopyEntry(const ValueConstant& sourceEntry, const ValueArray& source, const ValueConstant& destinationEntry,
               ValueArray& destination)
{
    // The kinds themselves are compared, not their classes: a bool entry is not copied to a
    // trigger entry, although both live in the bool array. Past this test one class number is
    // valid for both sides.
    if (sourceEntry.m_Type != destinationEntry.m_Type)
        return;
    const UInt32 s = sourceEntry.m_Index, d = destinationEntry.m_Index;
    switch (StorageClassOfKind(sourceEntry.m_Type))
    {
    case 0: CopyElement(s, source.floatCount, source.floatValues, d, destination.floatCount, destination.floatValues); break;
    case 1: CopyElement(s, source.intCount, source.intValues, d, destination.intCount, destination.intValues); break;
    case 2: CopyElement(s, source.boolCount, source.boolValues, d, destination.boolCount, destination.boolValues); break;
    case 3:
        CopyElement(s, source.positionCount, source.positionValues, d, destination.positionCount,
                    destination.positionValues);
        break;
    case 4:
        CopyElement(s, source.rotationCount, source.rotationValues, d, destination.rotationCount,
                    destination.rotationValues);
        break;
    case 5: CopyElement(s, source.scaleCount, source.scaleValues, d, destination.scaleCount, destination.scaleValues); break;
    default: break;
    }
}

// Turns division by a scale into multiplication for the two delta functions below. A zero
// component has no finite reciprocal, so each result goes through ClampEstimate before it is used.
float4 ClampedReciprocal(const float4& v)
{
    const float4 r = xmath::Rcp(v);
    return float4(xmath::ClampEstimate(r.x), xmath::ClampEstimate(r.y), xmath::ClampEstimate(r.z),
                  xmath::ClampEstimate(r.w));
}
} // namespace

// ---- layouts ----

bool InitValueArrayConstantOfKind(ValueArrayConstant& constant, UInt32 kind, UInt32 count,
                                  memory::Allocator& allocator)
{
    // The layout is emptied first and the count is set only once the array exists, so a failed
    // allocation leaves an empty layout rather than a count without entries. A count of zero
    // succeeds with no array.
    constant.m_Count = 0;
    constant.m_ValueArray.Reset();
    if (count == 0)
        return true;
    ValueConstant* entries = ctrlmem::NewArray<ValueConstant>(allocator, count);
    if (entries == nullptr)
        return false;
    for (UInt32 i = 0; i < count; ++i)
    {
        entries[i].m_Type = kind;
        // With a single kind all entries share one storage class, so the position in the layout is
        // also the index in the value array.
        entries[i].m_Index = i;
    }
    constant.m_Count = count;
    constant.m_ValueArray = entries;
    return true;
}

ValueArrayConstant* CreateValueArrayConstantOfKind(UInt32 kind, UInt32 count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = ctrlmem::NewObject<ValueArrayConstant>(allocator);
    if (constant != nullptr && !InitValueArrayConstantOfKind(*constant, kind, count, allocator))
    {
        // The header was allocated before its entries; when the entries fail it is given back, and
        // the caller sees only null.
        ctrlmem::DeleteObject(allocator, constant);
        return nullptr;
    }
    return constant;
}

// Builds a layout for mixed kinds, numbering the entries separately within each storage class.
// Kinds float, position, float, bool, trigger get the indices 0, 0, 1, 0, 1. A null kinds pointer
// gives a layout of zero entries, and null is returned when allocation fails.
ValueArrayConstant* CreateValueArrayConstant(const UInt32* kinds, UInt32 count, memory::Allocator& allocator)
{
    if (kinds == nullptr)
        count = 0;
    ValueArrayConstant* constant = ::CreateValueArrayConstant(count, allocator);
    if (constant == nullptr)
        return nullptr;
    UInt32 counters[6] = {};
    for (UInt32 j = 0; j < count; ++j)
    {
        ValueConstant& entry = constant->m_ValueArray[j];
        entry.m_Type = kinds[j];
        const int storageClass = StorageClassOfKind(kinds[j]);
        // A kind without storage must not touch the counters, since -1 would index before the
        // array; the entry still records its kind.
        if (storageClass >= 0)
            entry.m_Index = counters[storageClass]++;
    }
    return constant;
}

// ---- masks ----

void SetValueArrayMask(ValueArrayMask& mask, bool flag)
{
    std::fill_n(mask.intValues, mask.intCount, flag);
    std::fill_n(mask.floatValues, mask.floatCount, flag);
    std::fill_n(mask.positionValues, mask.positionCount, flag);
    std::fill_n(mask.rotationValues, mask.rotationCount, flag);
    std::fill_n(mask.scaleValues, mask.scaleCount, flag);
}

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool, bool s) { return s; });
}

void OrValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool d, bool s) { return d || s; });
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool d, bool s) { return d && s; });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    // The mask stands in for both operands so that the counts match and every flag is visited; op
    // ignores the second argument, which makes the aliasing harmless.
    CombineMasks(mask, mask, [](bool d, bool) { return !d; });
}

// ---- copies ----

void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    CopyFlags(Least(source.boolCount, destination.boolCount), destination.boolValues,
              source.boolValues);
    CopyFlags(Least(source.intCount, destination.intCount), destination.intValues,
              source.intValues);
    CopyFlags(Least(source.floatCount, destination.floatCount), destination.floatValues,
              source.floatValues);
    CopyFlags(Least(source.positionCount, destination.positionCount), destination.positionValues,
              source.positionValues);
    CopyFlags(Least(source.rotationCount, destination.rotationCount), destination.rotationValues,
              source.rotationValues);
    CopyFlags(Least(source.scaleCount, destination.scaleCount), destination.scaleValues,
              source.scaleValues);
}

// The map holds one source entry number for each destination entry, so it needs at least
// destinationConstant.m_Count elements. A negative or too large number leaves that destination
// value as it was, and one source entry may feed several destinations.
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                                const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                                const SInt32* map)
{
    if (map == nullptr)
        return;
    for (UInt32 i = 0; i < destinationConstant.m_Count; ++i)
    {
        const SInt32 s = map[i];
        if (s >= 0 && UInt32(s) < sourceConstant.m_Count)
            CopyEntry(sourceConstant.m_ValueArray[s], sourceValues, destinationConstant.m_ValueArray[i],
                      destinationValues);
    }
}

void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                           const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                           const SInt32* map)
{
    if (map == nullptr)
        return;
    for (UInt32 i = 0; i < sourceConstant.m_Count; ++i)
    {
        const SInt32 d = map[i];
        if (d >= 0 && UInt32(d) < destinationConstant.m_Count)
            CopyEntry(sourceConstant.m_ValueArray[i], sourceValues, destinationConstant.m_ValueArray[d],
                      destinationValues);
    }
}

void CopyValuesMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    // One generic lambda serves the five classes; n already takes in the mask's count, so m[i] is
    // in range as well.
    auto copy = [](UInt32 n, auto* d, const auto* s, const bool* m) {
        for (UInt32 i = 0; i < n; ++i)
            if (m[i])
                d[i] = s[i];
    };
    copy(Least(destination.intCount, source.intCount, mask.intCount), destination.intValues,
         source.intValues, mask.intValues);
    copy(Least(destination.floatCount, source.floatCount, mask.floatCount), destination.floatValues,
         source.floatValues, mask.floatValues);
    copy(Least(destination.positionCount, source.positionCount, mask.positionCount),
         destination.positionValues, source.positionValues, mask.positionValues);
    copy(Least(destination.rotationCount, source.rotationCount, mask.rotationCount),
         destination.rotationValues, source.rotationValues, mask.rotationValues);
    copy(Least(destination.scaleCount, source.scaleCount, mask.scaleCount), destination.scaleValues,
         source.scaleValues, mask.scaleValues);
}

// ---- blends ----

void BlendValueArrays(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                      const float* weights, UInt32 count, const ValueArrayMask& mask)
{
    // Missing inputs or weights act like an empty list: the total stays 0 and, where defaults are
    // given, they receive the full weight.
    if (inputs == nullptr || weights == nullptr)
        count = 0;
    float total = 0.0f;
    for (UInt32 k = 0; k < count; ++k)
        total += weights[k];
    // Defaults make up whatever weight the inputs leave open. Weights 0.5 and 0.25 total 0.75, so
    // the defaults enter with 0.25; at a total of 1 or more they are left out, and the sum is not
    // scaled back to 1.
    const bool fill = defaults != nullptr && total < 1.0f;
    const float rest = 1.0f - total;

    // Every class runs over the entries all records share.
    auto shared = [&](UInt32 ValueArray::*counter, UInt32 maskCount) {
        UInt32 n = std::min(output.*counter, maskCount);
        for (UInt32 k = 0; k < count; ++k)
            n = std::min(n, inputs[k]->*counter);
        // The defaults are read only when they take part. This guards the null case and also keeps
        // a short defaults record from limiting a blend that does not use it.
        if (fill)
            n = std::min(n, defaults->*counter);
        return n;
    };

    for (UInt32 i = 0, n = shared(&ValueArray::positionCount, mask.positionCount); i < n; ++i)
    {
        if (!mask.positionValues[i])
            continue;
        float4 sum;
        for (UInt32 k = 0; k < count; ++k)
            sum = xmath::Add(sum, xmath::Scale(inputs[k]->positionValues[i], weights[k]));
        if (fill)
            sum = xmath::Add(sum, xmath::Scale(defaults->positionValues[i], rest));
        output.positionValues[i] = sum;
    }

    for (UInt32 i = 0, n = shared(&ValueArray::rotationCount, mask.rotationCount); i < n; ++i)
    {
        if (!mask.rotationValues[i])
            continue;
        float4 sum(0.0f, 0.0f, 0.0f, 0.0f);
        auto accumulate = [&sum](const float4& q, float w) {
            // q and -q are the same rotation, so a term pointing away from the running sum is
            // added negated. Without this, q and -q at 0.5 each would cancel to zero instead of
            // giving q. The first term meets a zero sum, gives a dot product of 0 and keeps its
            // sign.
            sum = xmath::Add(sum, xmath::Scale(q, xmath::Dot(sum, q) < 0.0f ? -w : w));
        };
        for (UInt32 k = 0; k < count; ++k)
            accumulate(inputs[k]->rotationValues[i], weights[k]);
        if (fill)
            accumulate(defaults->rotationValues[i], rest);
        // A weighted sum of unit quaternions is generally shorter than 1, so the length is
        // restored here.
        output.rotationValues[i] = xmath::Normalize(sum);
    }

    for (UInt32 i = 0, n = shared(&ValueArray::scaleCount, mask.scaleCount); i < n; ++i)
    {
        if (!mask.scaleValues[i])
            continue;
        // Scales combine as a product of powers, so the start value is 1 and not 0. Magnitudes 4
        // and 9 at weight 0.5 each give 2 * 3 = 6, where a plain average would give 6.5.
        float4 magnitude(1.0f, 1.0f, 1.0f, 1.0f);
        float4 signs(1.0f, 1.0f, 1.0f, 1.0f);
        auto accumulate = [&](const float4& s, float w) {
            magnitude = xmath::Mul(magnitude, xmath::Power(s, w));
            signs = xmath::Signs(s);
        };
        for (UInt32 k = 0; k < count; ++k)
            accumulate(inputs[k]->scaleValues[i], weights[k]);
        if (fill)
            accumulate(defaults->scaleValues[i], rest);
        output.scaleValues[i] = xmath::Mul(magnitude, signs);
    }

    for (UInt32 i = 0, n = shared(&ValueArray::floatCount, mask.floatCount); i < n; ++i)
    {
        if (!mask.floatValues[i])
            continue;
        float sum = 0.0f;
        for (UInt32 k = 0; k < count; ++k)
            sum += weights[k] * inputs[k]->floatValues[i];
        if (fill)
            sum += rest * defaults->floatValues[i];
        output.floatValues[i] = sum;
    }

    for (UInt32 i = 0, n = shared(&ValueArray::intCount, mask.intCount); i < n; ++i)
    {
        // Ints take the value of one input instead of a mix, so with no inputs there is nothing to
        // pick and the output stays untouched, even when defaults are given.
        if (!mask.intValues[i] || count == 0)
            continue;
        UInt32 best = 0;
        for (UInt32 k = 1; k < count; ++k)
            if (weights[k] > weights[best])
                best = k;
        output.intValues[i] = inputs[best]->intValues[i];
    }
}

// Folds one layer into output; call it once per layer, in order, with the same output and
// pendingDefaults. A pending flag means no layer has written that entry yet, so its base is the
// default instead of the output. With default 2, layer value 6 and weight 0.25, a pending float
// becomes 2 + 0.25 * 4 = 3, and the next layer starts from that 3.
void BlendLayerValues(const ValueArray& defaults, const ValueArray& layerValues, const ValueArrayMask& layerMask,
                      float weight, bool additive, ValueArray& output, ValueArrayMask& pendingDefaults)
{
    // A full-weight override copies the layer value as it is, with no base and no rounding from
    // interpolation. Additive layers always need their base, whatever the weight.
    const bool whole = !additive && weight >= 1.0f;
    // Runs body(i, base) over the entries set in the layer mask, then clears their pending flag.
    auto fold = [&](UInt32 ValueArray::*counter, auto ValueArray::*storage, UInt32 maskCount, const bool* flags,
                    UInt32 pendingCount, bool* pending, auto body) {
        const UInt32 n = Least(output.*counter, layerValues.*counter, defaults.*counter, maskCount, pendingCount);
        for (UInt32 i = 0; i < n; ++i)
        {
            if (!flags[i])
                continue;
            const auto& v = (layerValues.*storage)[i];
            if (whole)
                (output.*storage)[i] = v;
            else
                (output.*storage)[i] = body(v, pending[i] ? (defaults.*storage)[i] : (output.*storage)[i]);
            // Cleared only after the base was chosen. If it stayed set, the next layer would start
            // from the default again and drop this layer's result.
            pending[i] = false;
        }
    };

    fold(&ValueArray::positionCount, &ValueArray::positionValues, layerMask.positionCount,
         layerMask.positionValues, pendingDefaults.positionCount, pendingDefaults.positionValues,
         [&](const float4& v, const float4& base) {
             return additive ? xmath::Add(base, xmath::Scale(v, weight)) : xmath::Lerp(base, v, weight);
         });
    fold(&ValueArray::floatCount, &ValueArray::floatValues, layerMask.floatCount, layerMask.floatValues,
         pendingDefaults.floatCount, pendingDefaults.floatValues, [&](float v, float base) {
             return additive ? base + weight * v : base + weight * (v - base);
         });
    fold(&ValueArray::rotationCount, &ValueArray::rotationValues, layerMask.rotationCount,
         layerMask.rotationValues, pendingDefaults.rotationCount,
         pendingDefaults.rotationValues, [&](const float4& v, const float4& base) {
             if (additive)
                 return xmath::QuatMul(base, xmath::ScaleRotation(v, weight));
             // Takes the sign of v that lies on the base's side, so the interpolation follows the
             // shorter arc; the normalize then makes up for the length lost by going straight.
             const float4 near = xmath::Dot(base, v) < 0.0f ? xmath::Neg(v) : v;
             return xmath::Normalize(xmath::Lerp(base, near, weight));
         });
    fold(&ValueArray::scaleCount, &ValueArray::scaleValues, layerMask.scaleCount, layerMask.scaleValues,
         pendingDefaults.scaleCount, pendingDefaults.scaleValues, [&](const float4& v, const float4& base) {
             if (additive)
                 return xmath::Mul(base, xmath::SignedPower(v, weight));
             return xmath::GeometricBlend(base, v, weight);
         });
    // Ints have no additive form: the layer's value wins above half weight.
    fold(&ValueArray::intCount, &ValueArray::intValues, layerMask.intCount, layerMask.intValues,
         pendingDefaults.intCount, pendingDefaults.intValues,
         [&](SInt32 v, SInt32 base) { return weight > 0.5f ? v : base; });
}

// Rewrites values in place as differences from the reference, for the masked entries only.
// Positions and floats subtract, rotations take conj(reference) * value, and scales divide: a
// float of 5 against 2 leaves 3, a scale of 6 against 2 leaves a factor of 3. Running it twice
// would subtract the reference twice.
void SubtractReferenceValues(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    for (UInt32 i = 0, n = Least(values.positionCount, reference.positionCount, mask.positionCount); i < n; ++i)
        if (mask.positionValues[i])
            values.positionValues[i] = xmath::Sub(values.positionValues[i], reference.positionValues[i]);
    for (UInt32 i = 0, n = Least(values.floatCount, reference.floatCount, mask.floatCount); i < n; ++i)
        if (mask.floatValues[i])
            values.floatValues[i] -= reference.floatValues[i];
    for (UInt32 i = 0, n = Least(values.rotationCount, reference.rotationCount, mask.rotationCount);
         i < n; ++i)
        if (mask.rotationValues[i])
            values.rotationValues[i] = xmath::Normalize(
                xmath::QuatMul(xmath::QuatConj(reference.rotationValues[i]), values.rotationValues[i]));
    for (UInt32 i = 0, n = Least(values.scaleCount, reference.scaleCount, mask.scaleCount); i < n; ++i)
        if (mask.scaleValues[i])
            values.scaleValues[i] = xmath::Mul(values.scaleValues[i], ClampedReciprocal(reference.scaleValues[i]));
}

// Adds k times the change from b to a onto values, leaving a and b as they are. For a float value
// of 10 with a = 5, b = 3 and k = 0.5 the result is 10 + 0.5 * 2 = 11.
void AddScaledValueDelta(const ValueArray& a, const ValueArray& b, ValueArray& values, float k,
                         const ValueArrayMask& mask)
{
    for (UInt32 i = 0, n = Least(values.positionCount, a.positionCount, b.positionCount, mask.positionCount);
         i < n; ++i)
        if (mask.positionValues[i])
            values.positionValues[i] = xmath::Add(
                values.positionValues[i], xmath::Scale(xmath::Sub(a.positionValues[i], b.positionValues[i]), k));
    for (UInt32 i = 0, n = Least(values.floatCount, a.floatCount, b.floatCount, mask.floatCount); i < n; ++i)
        if (mask.floatValues[i])
            values.floatValues[i] += k * (a.floatValues[i] - b.floatValues[i]);
    for (UInt32 i = 0, n = Least(values.rotationCount, a.rotationCount, b.rotationCount,
                                 mask.rotationCount);
         i < n; ++i)
    {
        if (!mask.rotationValues[i])
            continue;
        // b to a, applied after the value: at k = 1 a value equal to b becomes a.
        const float4 delta =
            xmath::Normalize(xmath::QuatMul(xmath::QuatConj(b.rotationValues[i]), a.rotationValues[i]));
        values.rotationValues[i] = xmath::QuatMul(values.rotationValues[i], xmath::ScaleRotation(delta, k));
    }
    for (UInt32 i = 0, n = Least(values.scaleCount, a.scaleCount, b.scaleCount, mask.scaleCount); i < n; ++i)
    {
        if (!mask.scaleValues[i])
            continue;
        // For scales the change is a ratio and k becomes its exponent. With a = 6 and b = 2 the
        // ratio is 3, so k = 1 turns a value of 2 into 6, and k = 0 gives a factor of 1.
        const float4 ratio = xmath::Mul(a.scaleValues[i], ClampedReciprocal(b.scaleValues[i]));
        values.scaleValues[i] =
            xmath::Mul(values.scaleValues[i], xmath::Power(ratio, k));
    }
}

} // namespace tavrin::animation
