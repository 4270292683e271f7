/*
 * Derives the level file names, level names and numeric version from the stored build description
 * and answers look-ups on them. PostLoad has to run before GetLevelFileName can find anything,
 * since it fills m_LevelFileNames. It also pushes the settings to the modules, and the destructor
 * pushes them again without this object.
 */
#include "Runtime/Player/BuildSettings.h"
#include <algorithm>
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Core/Utilities/VersionUtilities.h"
#include "Runtime/Player/ModuleSettingsPush.h"

IMPLEMENT_OBJECT_CLASS(BuildSettings)

BuildSettings::BuildSettings(MemLabelId label, int mode)
    : GlobalGameManager(label, mode), m_NumericVersion(VersionStringToNumber("1.6.0"))
{
}

BuildSettings::~BuildSettings() { PushModuleSettingsWithout(kBuildSettingsSlot, *this); }

void BuildSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    m_LevelFileNames = m_Levels;
    if (m_Levels.empty())
    {
        // Both lists get one entry, so GetLevelCount gives 1 and index 0 is valid in each.
        m_LevelFileNames.assign(1, "mainData");
        m_Levels.assign(1, "");
    }
    else
    {
        m_LevelFileNames[0] = "mainData";
        // Four stored levels become mainData, level0, level1 and level2.
        for (size_t i = 1; i < m_LevelFileNames.size(); ++i)
            m_LevelFileNames[i] = FormatString("level%d", static_cast<int>(i) - 1);
    }
    m_NumericVersion = VersionStringToNumber(std::string_view(m_Version.c_str(), m_Version.size()));
    PushModuleSettings();
}

EngineString BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_LevelFileNames.size())
        return EngineString();
    return m_LevelFileNames[index];
}

EngineString BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return EngineString();
    return DeletePathNameExtension(GetLastPathNameComponent(m_Levels[index]));
}

int BuildSettings::GetLevelIndexByName(const EngineString& name) const
{
    // When two levels share a name, the lower build index wins.
    for (int i = 0; i < GetLevelCount(); ++i)
        if (StrICmp(GetLevelName(i).c_str(), name.c_str()) == 0)
            return i;
    return -1;
}

UInt32 BuildSettings::GetRuntimeClassHash(int classID) const
{
    // A binary search, so the hashes must be sorted by class ID; otherwise a stored class could be
    // answered with 0.
    auto found = std::lower_bound(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), classID,
                                  [](const std::pair<int, UInt32>& entry, int id) { return entry.first < id; });
    return found != m_RuntimeClassHashes.end() && found->first == classID ? found->second : 0;
}

BuildSettings* GetBuildSettingsPtr() { return static_cast<BuildSettings*>(GetManagerPtrFromContext(kBuildSettingsSlot)); }
BuildSettings& GetBuildSettings() { return *GetBuildSettingsPtr(); }
