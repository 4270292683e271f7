#include "Tools/ContentBuilder/ContentReferenceTable.h"

void ContentReferenceTable::SetFile(const std::vector<EngineString>& externalPaths,
                                    const std::set<SInt32>& localIdentifiers)
{
    m_ExternalPaths = externalPaths;
    m_LocalIdentifiers = localIdentifiers;
}

EngineString ContentReferenceTable::GetExternalPath(SInt32 fileID) const
{
    if (fileID < 1 || fileID > GetExternalCount())
        return EngineString();
    return m_ExternalPaths[static_cast<size_t>(fileID - 1)];
}

SInt32 ContentReferenceTable::FindExternal(const EngineString& path) const
{
    for (size_t i = 0; i < m_ExternalPaths.size(); ++i)
        if (m_ExternalPaths[i] == path)
            return static_cast<SInt32>(i + 1);
    return 0;
}

SInt32 ContentReferenceTable::GetInstanceID(SInt32 fileID, SInt32 pathID)
{
    if (pathID == 0)
        return 0;
    auto key = std::make_pair(fileID, pathID);
    auto it = m_IDs.find(key);
    if (it != m_IDs.end())
        return it->second;
    SInt32 id = m_NextID;
    m_NextID += 2;
    m_IDs.emplace(key, id);
    m_Pairs.emplace(id, key);
    return id;
}

bool ContentReferenceTable::GetLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID) const
{
    auto it = m_Pairs.find(instanceID);
    if (it == m_Pairs.end())
    {
        fileID = 0;
        pathID = 0;
        return false;
    }
    fileID = it->second.first;
    pathID = it->second.second;
    return true;
}

void ContentReferenceTable::AddInstanceID(SInt32 instanceID, SInt32 fileID, SInt32 pathID)
{
    m_IDs[std::make_pair(fileID, pathID)] = instanceID;
    m_Pairs[instanceID] = std::make_pair(fileID, pathID);
}
