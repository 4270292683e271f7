// Provisional pass-through to the C library until the labelled allocators land.
#include "Runtime/Core/Memory/MemoryManager.h"
#include <cstdlib>
#include <cstring>

static size_t RoundAlignment(size_t a) { return ((a - 1) | 15) + 1; }

void* MallocWithLabel(size_t size, size_t alignment, MemLabelId, UInt32, const char*, int)
{
    if (size > 0x7FFFFFFFu)
        return nullptr;
    void* p = nullptr;
    if (posix_memalign(&p, RoundAlignment(alignment), size ? size : 1) != 0)
        return nullptr;
    return p;
}
void* LabelNew(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return MallocWithLabel(size, alignment, label, 0, file, line);
}
void* ReallocWithLabel(void* pointer, size_t size, size_t alignment, MemLabelId, UInt32, const char*, int)
{
    if (size > 0x7FFFFFFFu)
        return nullptr;
    if (RoundAlignment(alignment) <= 16)
        return realloc(pointer, size ? size : 1);
    return nullptr;
}
void FreeWithLabel(void* pointer, MemLabelId) { free(pointer); }
void* GlobalOperatorNew(size_t size) { return MallocWithLabel(size ? size : 4, 16, kMemNewDelete, 0, "Overloaded New", 0); }
void* GlobalOperatorNewArray(size_t size) { return MallocWithLabel(size ? size : 4, 16, kMemNewDelete, 0, "Overloaded New[]", 0); }
void GlobalOperatorDelete(void* pointer) { free(pointer); }
void GlobalOperatorDeleteArray(void* pointer) { free(pointer); }

static const char* const kMemLabelNames[kMemLabelCount] = {
    "Default", "Permanent", "NewDelete", "MallocFree", "Thread", "PVS", "Manager",
    "DynamicGeometry", "VertexData", "ImmediateGeometry", "Geometry", "BatchedGeometry",
    "Particles", "Texture", "Shader", "TextureCache", "GfxDevice", "GfxThread", "Animation",
    "Audio", "AudioData", "AudioProcessing", "FMOD", "FMODStream", "FMODSample",
    "FMODExtraDSP", "Font", "Physics", "Serialization", "Input", "IO", "IO2", "ThreadStack",
    "TextAsset", "GarbageCollector", "GLib", "GLibImage", "Mono", "MonoCode", "BaseObject",
    "Resource", "Renderer", "Transform", "File", "TempOverflow", "Network", "WebCam",
    "Profiler", "MemoryProfiler", "MemoryProfilerString", "Culling", "Skinning", "Terrain",
    "Shadow", "STL", "String", "StaticString", "DynamicArray", "UTF16String", "Utility",
    "Curl", "PoolAlloc", "Navigation", "AssetServerCache", "TypeTree", "ScriptManager",
    "Substance", "Sprites", "ClusterRenderer", "EditorGui", "EditorUtility",
    "VersionControl", "UndoBuffer", "Undo", "AssetDatabase", "PreviewImage",
    "AssetImporter", "FBXImporter", "TempAlloc", "PS3VideoMemory", "PS3RingBuffers",
    "PS3RSXBuffers", "PS3DelayedRelease", "PSP2GXMBuffers", "PSP2GXMVertexData", "WinRTTLS",
};

const char* GetMemLabelName(MemLabelId label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kMemLabelNames[label];
}

void MemoryManager::ThreadInitialize() {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}
MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}
