/*
 * Turns each group's level heights into switch distances and, per camera, picks the level to draw
 * by comparing them with a scaled camera distance. Entries sit in one packed array whose slot
 * number is the group's manager index, so removal moves the last entry and tells its group the new
 * number. Slot 0 is created by the constructor and never given to a group, which lets index 0 mean
 * hidden. Distances are computed ahead in UpdateEntry, so ComputeLODMasks reads the entries alone
 * and never touches the groups.
 */
#include "Runtime/Mesh/LODGroupManager.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Mesh/LODGroup.h"

namespace
{
LODGroupManager* g_LODGroupManager = nullptr;

// A level height of 0 or less never switches away (an infinite distance),
// rather than dividing by zero.
float LODSwitchDistance(float worldSize, float height)
{
    // World size 2 and height 0.5 give 4: the level holds while the scaled distance is below 4.
    return height > 0.0f ? worldSize / height : std::numeric_limits<float>::infinity();
}
} // namespace

LODGroupManager::LODGroupManager()
{
    // Takes slot 0, so the first group gets index 1.
    m_Entries.push_back(LODGroupEntry());
}

void LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    const int index = int(m_Entries.size());
    m_Entries.push_back(LODGroupEntry());
    group.SetManagerIndex(index);
    UpdateEntry(index, group, worldReferencePoint, worldSize);
    m_Entries[index].reserved = 0;
}

void LODGroupManager::UpdateEntry(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    // Index 0 and -1 are ignored, so disabled and unregistered groups may call this without a
    // check.
    if (index <= 0 || index >= int(m_Entries.size()))
        return;
    LODGroupEntry& entry = m_Entries[index];
    const dynamic_array<LOD>& lods = group.GetLODs();
    const int count = std::min<int>(int(lods.size()), kMaximumLODLevels);
    entry.worldReferencePoint = worldReferencePoint;
    entry.group = &group;
    entry.lodCount = UInt32(count);
    float maximum = 0.0f;
    for (int i = 0; i < kMaximumLODLevels; ++i)
    {
        entry.distances[i] = i < count ? LODSwitchDistance(worldSize, lods[i].screenRelativeHeight) : 0.0f;
        if (i < count)
            maximum = std::max(maximum, entry.distances[i]);
    }
    // The farthest switch distance, squared, lets ComputeLODMasks reject a group before it
    // searches the levels.
    entry.maxDistanceSqr = maximum * maximum;
    const float transition = group.GetScreenRelativeTransitionHeight();
    entry.fadeDistance = 0.0f;
    if (transition > 0.00001f && count > 0)
    {
        // A band as wide as the first level or wider gives a negative
        // distance: no fade (only the exact width reaches infinity).
        const float bandHeight = lods[0].screenRelativeHeight - transition;
        const float bandStart = bandHeight != 0.0f ? worldSize / bandHeight : std::numeric_limits<float>::infinity();
        // The band is measured on the first level but used for all of them. With world size 1,
        // first height 0.6 and transition 0.1 it is 1 / 0.5 - 1 / 0.6, about 0.33.
        entry.fadeDistance = bandStart - entry.distances[0];
    }
}

void LODGroupManager::UpdateReferencePoint(int index, const Vector3f& worldReferencePoint)
{
    if (index > 0 && index < int(m_Entries.size()))
        m_Entries[index].worldReferencePoint = worldReferencePoint;
}

void LODGroupManager::RemoveLODGroup(LODGroup& group)
{
    const int index = group.GetManagerIndex();
    if (index <= 0 || index >= int(m_Entries.size()))
        return;
    const int last = int(m_Entries.size()) - 1;
    // With entries 0 to 3, removing entry 1 moves entry 3 into slot 1, and its group passes the
    // new index on to its renderers' nodes.
    if (index != last)
    {
        m_Entries[index] = m_Entries[last];
        if (m_Entries[index].group != nullptr)
            m_Entries[index].group->SetManagerIndex(index);
    }
    m_Entries.resize_uninitialized(last);
    group.SetManagerIndex(-1);
}

void LODGroupManager::ComputeLODMasks(const LODParameters& parameters, UInt8* masks, float* fades) const
{
    const float kPi = 3.14159265358979323846f;
    // The view's height at distance 1, so f times the distance is the view's height at the group.
    // A field of view of 60 degrees gives 2 * tan(30 degrees), about 1.155. An orthographic view
    // has the same height at any distance.
    float f = parameters.isOrthographic ? 2.0f * parameters.orthoSize
                                        : 2.0f * std::tan(parameters.fieldOfView / 360.0f * 2.0f * kPi * 0.5f);
    // A larger bias shrinks the scaled distance, so detailed levels last longer: bias 2 doubles
    // the range of each.
    f /= m_LODBias;

    masks[0] = 0;
    fades[0] = 0.0f;
    const int start = m_MaximumLODLevel;
    const UInt32 startBit = start >= 0 && start < kMaximumLODLevels ? 1u << start : 0u;
    for (size_t k = 1; k < m_Entries.size(); ++k)
    {
        const LODGroupEntry& entry = m_Entries[k];
        UInt32 mask = 0;
        float fade = 0.0f;
        float d = f;
        bool culled = false;
        if (!parameters.isOrthographic)
        {
            const float dSqr = f * f * SqrMagnitude(parameters.cameraPosition - entry.worldReferencePoint);
            culled = dSqr > entry.maxDistanceSqr;
            d = std::sqrt(dSqr);
        }
        // The search begins at the maximum level setting, so more detailed levels are not chosen
        // however near the camera is; bit moves along with i.
        UInt32 bit = startBit;
        for (int i = std::max(start, 0); !culled && i < int(entry.lodCount); ++i, bit <<= 1)
        {
            // The first level whose switch distance lies beyond d wins. Written negated so that a
            // NaN distance picks no level.
            if (!(d < entry.distances[i]))
                continue;
            const float r = entry.distances[i] - d;
            // Inside the band before the switch, this level and the next are both set, and the
            // fade falls from 1 to 0. With distance 1.67, band 0.33 and d 1.5, r is 0.17: mask 3
            // and fade about 0.5 for level 0.
            if (entry.fadeDistance != 0.0f && r < entry.fadeDistance)
            {
                mask = bit | (bit << 1);
                fade = r / entry.fadeDistance;
            }
            else
            {
                mask = bit;
                fade = 1.0f;
            }
            break;
        }
        // Eight levels fit the byte; the bit after level 7, set while that level fades, is cut
        // off.
        masks[k] = UInt8(mask & 0xFFu);
        fades[k] = fade;
    }
}

LODGroupManager* GetLODGroupManager()
{
    return g_LODGroupManager;
}

void CreateLODGroupManager()
{
    if (g_LODGroupManager == nullptr)
        g_LODGroupManager = new LODGroupManager();
}

void DestroyLODGroupManager()
{
    delete g_LODGroupManager;
    g_LODGroupManager = nullptr;
}
