#include "Runtime/Animator/Evaluation/ValueArrayOps.h"

namespace tavrin::animation
{

bool InitValueArrayConstantOfKind(ValueArrayConstant&, UInt32, UInt32, memory::Allocator&) { return false; }
ValueArrayConstant* CreateValueArrayConstantOfKind(UInt32, UInt32, memory::Allocator&) { return nullptr; }
ValueArrayConstant* CreateValueArrayConstant(const UInt32*, UInt32, memory::Allocator&) { return nullptr; }
void SetValueArrayMask(ValueArrayMask&, bool) {}
void CopyValueArrayMask(ValueArrayMask&, const ValueArrayMask&) {}
void OrValueArrayMask(ValueArrayMask&, const ValueArrayMask&) {}
void AndValueArrayMask(ValueArrayMask&, const ValueArrayMask&) {}
void InvertValueArrayMask(ValueArrayMask&) {}
void CopyValueArray(const ValueArray&, ValueArray&) {}
void CopyValuesByDestinationMap(const ValueArrayConstant&, const ValueArray&, const ValueArrayConstant&, ValueArray&,
                                const SInt32*)
{
}
void CopyValuesBySourceMap(const ValueArrayConstant&, const ValueArray&, const ValueArrayConstant&, ValueArray&,
                           const SInt32*)
{
}
void CopyValuesMasked(const ValueArray&, ValueArray&, const ValueArrayMask&) {}
void BlendValueArrays(const ValueArray*, ValueArray&, const ValueArray* const*, const float*, UInt32,
                      const ValueArrayMask&)
{
}
void BlendLayerValues(const ValueArray&, const ValueArray&, const ValueArrayMask&, float, bool, ValueArray&,
                      ValueArrayMask&)
{
}
void SubtractReferenceValues(const ValueArray&, ValueArray&, const ValueArrayMask&) {}
void AddScaledValueDelta(const ValueArray&, const ValueArray&, ValueArray&, float, const ValueArrayMask&) {}

} // namespace tavrin::animation
