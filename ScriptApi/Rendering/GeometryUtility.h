#pragma once

// Frustum planes for scripts: a static class. The planes come from the engine (GeometryUtilityCalls.h), always six:
// left, right, bottom, top, near, far, normals pointing inward.

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class GeometryUtility : public managed::Object
{
    VELMO_MEMBERS(GeometryUtility)
    VELMO_OVERLOADS(CalculateFrustumPlanes, managed::Ref<GeometryUtility::PlaneArray>(managed::Ref<Camera>),
        managed::Ref<GeometryUtility::PlaneArray>(Matrix4x4))
public:
    using PlaneArray = managed::Array<Plane>;

    // The planes of the camera's projection times its world-to-camera matrix.
    static managed::Ref<PlaneArray> CalculateFrustumPlanes(managed::Ref<Camera> camera);
    // The planes of a world-to-projection matrix: a new array of six.
    static managed::Ref<PlaneArray> CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix);

private:
    static void Internal_ExtractPlanes(managed::Ref<PlaneArray> planes, Matrix4x4 worldToProjectionMatrix);
};

} // namespace VelmoEngine
