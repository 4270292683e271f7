/*
 * Turns a camera or a matrix into an array of six frustum planes. The camera overload multiplies
 * the camera's two matrices and gives the product to the matrix overload, which creates the array
 * and has the engine fill it.
 */
#include "ScriptApi/Rendering/GeometryUtility.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/GeometryUtilityCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;

static_assert(sizeof(Plane) == 16);

Ref<GeometryUtility::PlaneArray> GeometryUtility::CalculateFrustumPlanes(Ref<Camera> camera)
{
    if (!camera)
        ThrowNullReference();
    // With column vectors the right-hand factor applies first: world to camera space, then
    // projection.
    return CalculateFrustumPlanes(
        Matrix4x4::op_Multiply(camera->get_projectionMatrix(), camera->get_worldToCameraMatrix()));
}

Ref<GeometryUtility::PlaneArray> GeometryUtility::CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
{
    Ref<PlaneArray> planes = PlaneArray::Create(6);
    // The call returns nothing, so the engine needs the six slots to exist beforehand.
    Internal_ExtractPlanes(planes, worldToProjectionMatrix);
    return planes;
}

void GeometryUtility::Internal_ExtractPlanes(Ref<PlaneArray> planes, Matrix4x4 worldToProjectionMatrix)
{
    ec::GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(planes.Get(), &worldToProjectionMatrix);
}

void DeclareGeometryUtility(managed::Image& image)
{
    using G = GeometryUtility;
    managed::ClassBuilder<G>(image, kNs, "GeometryUtility", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
