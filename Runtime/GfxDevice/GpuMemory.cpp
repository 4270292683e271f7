/*
 * Forwards GL memory bookkeeping to the memory manager's graphics allocation records, filing
 * textures under tagged keys so that a repeated upload replaces its entry.
 */
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/Core/Memory/MemoryManager.h"

uintptr_t GetTextureGpuMemoryKey(UInt32 textureID)
{
    // With 32-bit pointers the shift is 30, so texture 5 gets the key 0xC0000005.
    return uintptr_t(textureID) | (uintptr_t(3) << (sizeof(uintptr_t) * 8 - 2));
}

void RegisterGpuMemory(uintptr_t key, SInt64 bytes, const void* owner, const char* file, int line)
{
    RegisterGfxAllocation(key, bytes, owner, file, line);
}

void UnregisterGpuMemory(uintptr_t key, const char*, int)
{
    UnregisterGfxAllocation(key);
}

void RegisterTextureGpuMemory(UInt32 textureID, SInt64 bytes, const void* owner, const char* file, int line)
{
    const uintptr_t key = GetTextureGpuMemoryKey(textureID);
    UnregisterGfxAllocation(key);
    RegisterGfxAllocation(key, bytes, owner, file, line);
}
