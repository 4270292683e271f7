#pragma once
// The persistent manager that names serialized files by path: indices are
// given in the order paths are first seen; look-ups ignore letter case and
// keep the case first given.
#include <map>
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Serialize/PersistentManager.h"

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int cachedBlockCount);
    ~PathNamePersistentManager() override;

    SInt32 PathToFileIndex(const EngineString& path, bool create) override;
    EngineString FileIndexToPath(SInt32 index) const override;
    ExternalReference FileIndexToExternalReference(SInt32 index) const override;

private:
    // Paths by index, in the case first given.
    std::vector<EngineString, stl_allocator<EngineString, kMemSerialization>> m_Paths;
    // Lower-cased path -> index.
    std::map<EngineString, SInt32, std::less<EngineString>, stl_allocator<std::pair<const EngineString, SInt32>, kMemSerialization>> m_PathToIndex;
};
