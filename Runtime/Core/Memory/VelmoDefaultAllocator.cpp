/*
 * Holds the one explicit instantiation that the header's extern declaration refers to.
 */
#include "Runtime/Core/Memory/VelmoDefaultAllocator.h"

template class VelmoDefaultAllocator<LowLevelAllocator>;
