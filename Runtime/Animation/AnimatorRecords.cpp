#include "Runtime/Animation/AnimatorRecords.h"

ValueArrayConstant* CreateValueArrayConstant(UInt32, tavrin::memory::Allocator&) { return nullptr; }
void DestroyValueArrayConstant(ValueArrayConstant*, tavrin::memory::Allocator&) {}
SInt32 FindValueIndex(const ValueArrayConstant*, UInt32) { return -1; }
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant&, UInt32, tavrin::memory::Allocator&) { return nullptr; }
UInt32 GetValueCount(const ValueArrayConstant*) { return 0; }
const ValueConstant* GetValue(const ValueArrayConstant&, UInt32) { return nullptr; }
ValueArray* CreateValueArray(const ValueArrayConstant*, tavrin::memory::Allocator&) { return nullptr; }
void DestroyValueArray(ValueArray*, tavrin::memory::Allocator&) {}
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant*, tavrin::memory::Allocator&) { return nullptr; }
void DestroyValueArrayMask(ValueArrayMask*, tavrin::memory::Allocator&) {}
bool* GetValueMaskEntry(ValueArrayMask&, const ValueArrayConstant&, UInt32) { return nullptr; }
AnimationSet* CreateAnimationSet(const AnimatorControllerConstant*, UInt32, tavrin::memory::Allocator&) { return nullptr; }
void DestroyAnimationSet(AnimationSet*, tavrin::memory::Allocator&) {}
