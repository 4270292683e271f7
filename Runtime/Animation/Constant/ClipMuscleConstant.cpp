/*
 * Builds a clip's muscle constant in place in the caller's allocator, passing on null when memory
 * runs out and starting each index at -1.
 */
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include <new>

namespace tavrin::animation
{

ClipMuscleConstant::ClipMuscleConstant()
{
    for (SInt32& index : m_IndexArray)
        index = -1;
}

ClipMuscleConstant* CreateClipMuscleConstant(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), alignof(ClipMuscleConstant));
    return memory != nullptr ? new (memory) ClipMuscleConstant() : nullptr;
}

} // namespace tavrin::animation
