#pragma once
// Bulk operations on value arrays and masks: layouts by kind, copies between
// layouts, masked copies, N-way blends, layer folding and additive
// differences. The records themselves (ValueArray, ValueArrayMask and their
// create and destroy functions, FindValueIndex, CopyValueArrayConstant) are
// the animation module's (AnimatorRecords.h). Nothing here allocates except
// the layout builders; the loops run over the destination's counts.
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Constant/ValueArrayConstant.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

// The module's records and their functions, visible beside the overloads below.
using ::ValueArray;
using ::ValueArrayMask;
using ::CreateValueArrayConstant;
using ::DestroyValueArrayConstant;
using ::CopyValueArrayConstant;
using ::FindValueIndex;
using ::CreateValueArray;
using ::DestroyValueArray;
using ::CreateValueArrayMask;
using ::DestroyValueArrayMask;

// ---- layouts ----
// The storage class counter a kind advances (0 float, 1 int, 2 bool and
// trigger, 3 position, 4 quaternion, 5 scale); -1 for kinds without storage.
int StorageClassOfKind(UInt32 kind);
// count entries of kind, entry i at index i; false when the memory cannot be had.
bool InitValueArrayConstantOfKind(ValueArrayConstant& constant, UInt32 kind, UInt32 count,
                                  memory::Allocator& allocator);
ValueArrayConstant* CreateValueArrayConstantOfKind(UInt32 kind, UInt32 count, memory::Allocator& allocator);
// Entry j of kind kinds[j], indexed by the running counter of its storage
// class (4 and 9 count together); entries without storage keep index 0.
ValueArrayConstant* CreateValueArrayConstant(const UInt32* kinds, UInt32 count, memory::Allocator& allocator);

// ---- masks ----
void SetValueArrayMask(ValueArrayMask& mask, bool flag);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void OrValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);

// ---- copies ----
// Per storage class, min(source count, destination count) elements.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// map[i]: the source entry of destination entry i (-1 none); kinds must match.
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                                const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                                const SInt32* map);
// map[i]: the destination entry of source entry i (-1 none); kinds must match.
void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                           const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                           const SInt32* map);
// Where the mask is set (bools untouched).
void CopyValuesMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// ---- blends (entries whose flag is clear are not touched) ----
// count inputs by weights; defaults (may be null) fill the weight missing below 1.
void BlendValueArrays(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                      const float* weights, UInt32 count, const ValueArrayMask& mask);
// Folds one layer into output; base is the default where pendingDefaults is
// set, else the output. Written entries leave pendingDefaults.
void BlendLayerValues(const ValueArray& defaults, const ValueArray& layerValues, const ValueArrayMask& layerMask,
                      float weight, bool additive, ValueArray& output, ValueArrayMask& pendingDefaults);
// values become differences from reference.
void SubtractReferenceValues(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// values gain k × (a − b).
void AddScaledValueDelta(const ValueArray& a, const ValueArray& b, ValueArray& values, float k,
                         const ValueArrayMask& mask);

} // namespace tavrin::animation
