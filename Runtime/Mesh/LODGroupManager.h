#pragma once
// The LOD group manager: one compact entry per enabled LOD group (its world
// reference point, the switch distance of each level, the fade band) and the
// per-camera choice of one level mask and one fade value per entry. Entry 0
// belongs to no group and always yields mask 0 (disabled groups point their
// renderers at it). One global instance lives from the LODGroup class's
// initialisation to its clean-up. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class LODGroup;

enum { kMaximumLODLevels = 8 };

// What camera culling passes for LOD selection.
struct LODParameters
{
    Vector3f cameraPosition;
    float fieldOfView = 60.0f;      // vertical, degrees
    float orthoSize = 5.0f;
    bool isOrthographic = false;
};

struct LODGroupEntry
{
    Vector3f worldReferencePoint;
    float maxDistanceSqr = 0.0f;
    float distances[kMaximumLODLevels] = {};
    UInt32 lodCount = 0;
    float fadeDistance = 0.0f;
    LODGroup* group = nullptr;
    UInt32 reserved = 0;
};

class LODGroupManager
{
public:
    LODGroupManager();

    // Appends an entry for the group, stores its index in the group and fills it.
    void AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // Refills entry index from the group's levels (switch distances = worldSize / height).
    void UpdateEntry(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // Only the reference point (the group moved without scaling).
    void UpdateReferencePoint(int index, const Vector3f& worldReferencePoint);
    // The last entry moves into the group's slot; the group's index becomes -1.
    void RemoveLODGroup(LODGroup& group);

    // One mask byte and one fade per entry into the caller's arrays of
    // GetLODGroupCount() elements.
    void ComputeLODMasks(const LODParameters& parameters, UInt8* masks, float* fades) const;

    // Entries including entry 0.
    int GetLODGroupCount() const { return int(m_Entries.size()); }
    const LODGroupEntry& GetEntry(int index) const { return m_Entries[index]; }

    // The quality level's values (the player's quality change sets them
    // through the mesh module's hooks).
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }

private:
    dynamic_array<LODGroupEntry> m_Entries;
    float m_LODBias = 1.0f;
    int m_MaximumLODLevel = 0;
};

// The global manager; null outside the LODGroup class's lifetime.
LODGroupManager* GetLODGroupManager();
// LODGroup's class initialisation / clean-up.
void CreateLODGroupManager();
void DestroyLODGroupManager();
