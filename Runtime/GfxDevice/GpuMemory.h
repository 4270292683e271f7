#pragma once
// Memory-profiler bookkeeping of GL objects (bookkeeping only, any thread).
// A key is a GL object name, or a texture identifier tagged in the key's two
// top bits (GetTextureGpuMemoryKey), so the two never collide.
#include <cstdint>
#include "Runtime/Core/Misc/BaseTypes.h"

uintptr_t GetTextureGpuMemoryKey(UInt32 textureID);

// Registering a key that is present reports an error and keeps the first entry.
void RegisterGpuMemory(uintptr_t key, SInt64 bytes, const void* owner, const char* file, int line);
// Absent keys and 0 are ignored.
void UnregisterGpuMemory(uintptr_t key, const char* file, int line);
// A texture upload: its identifier's entry is replaced by the new size.
void RegisterTextureGpuMemory(UInt32 textureID, SInt64 bytes, const void* owner, const char* file, int line);
