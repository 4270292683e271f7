#pragma once
// The terrain module as the camera and the navigation module see it. Its
// operations come with the module; the defaults answer as without it. The
// module installs it at start-up and clears it at shutdown, on the main
// thread.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Camera;
class Object;
struct SceneNode;

class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
    // The height of the terrain data object (placed at terrainPosition) under
    // worldPosition's x and z: false for anything but terrain data and outside
    // its extent, the out height then untouched. Any thread: it only reads.
    virtual bool GetInterpolatedHeight(const Object* /*object*/, const Vector3f& /*terrainPosition*/,
                                       const Vector3f& /*worldPosition*/, float& /*height*/) const
    {
        return false;
    }
    // Culls and prepares every terrain for the camera and its culling mask.
    virtual void CullAllTerrains(Camera& /*camera*/, UInt32 /*cullingMask*/) {}
    // Appends the terrains' renderer nodes and their world bounds, one each:
    // the camera's terrain culling list. (The node array's alignment is
    // spelled out: the node type is only declared here.)
    virtual void CollectTerrainNodes(dynamic_array<SceneNode, 16>& /*nodes*/, dynamic_array<AABB>& /*bounds*/) {}
};

// The installed interface or null; the setter stores its argument as it is
// (null clears). The slot does not own the object: the installer does.
ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* terrain);
