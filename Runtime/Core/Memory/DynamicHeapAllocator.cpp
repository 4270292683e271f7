/*
 * Instantiates the pool allocator for LowLevelAllocator, matching its header's extern declaration.
 */
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

template class DynamicHeapAllocator<LowLevelAllocator>;
