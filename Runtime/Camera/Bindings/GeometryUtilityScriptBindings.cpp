// The "VelmoEngine.GeometryUtility::..." call: the six frustum planes of a
// matrix written into the caller's plane array.
#include <cstring>
#include "Platform/Managed/Array.h"
#include "Runtime/Camera/Bindings/Internal/CameraBindingsSupport.h"
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Rendering/GeometryUtilityCalls.h"

namespace
{
static_assert(sizeof(VelmoEngine::Plane) == sizeof(Plane));
static_assert(sizeof(VelmoEngine::Matrix4x4) == sizeof(Matrix4x4f));

// The array must be a plane array of six or more: anything shorter would be
// written past its end, so it raises instead.
void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(managed::Object* planes,
                                                          const VelmoEngine::Matrix4x4* matrix)
{
    auto* array = dynamic_cast<managed::ArrayBase*>(CheckNotNull(planes));
    if (array == nullptr || array->HoldsReferences() || array->GetElementSize() != sizeof(Plane))
        RaiseArgumentException("The array's elements are not of the expected type.");
    if (array->GetLength() < 6)
        RaiseArgumentException("The plane array must hold 6 planes.");
    Matrix4x4f engineMatrix;
    std::memcpy(engineMatrix.GetPtr(), CheckNotNull(matrix), sizeof(Matrix4x4f));
    Plane extracted[6];
    FrustumPlanesFromMatrix(engineMatrix, extracted);
    std::memcpy(array->GetData(), extracted, sizeof(extracted));
}
} // namespace

namespace camerabindings
{
void RegisterGeometryUtilityCalls()
{
    VELMO_BIND(GeometryUtility, INTERNAL_CALL_Internal_ExtractPlanes, &GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes);
}
} // namespace camerabindings
