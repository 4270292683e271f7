/*
 * Passes both calls to the engine's labelled heap, using the label given at construction for
 * taking and returning memory.
 */
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace tavrin::memory
{

void* TavrinAllocator::Allocate(size_t size, size_t alignment)
{
    return MallocWithLabel(size, alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void TavrinAllocator::Deallocate(void* pointer)
{
    FreeWithLabel(pointer, m_Label);
}

} // namespace tavrin::memory
