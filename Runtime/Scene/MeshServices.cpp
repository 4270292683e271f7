#include "Runtime/Scene/MeshServices.h"

namespace
{
class DefaultMeshServices final : public MeshServices
{
};
DefaultMeshServices s_DefaultMeshServices;
MeshServices* s_MeshServices = &s_DefaultMeshServices;
}

MeshServices& GetMeshServices() { return *s_MeshServices; }

void SetMeshServices(MeshServices* services) { s_MeshServices = services != nullptr ? services : &s_DefaultMeshServices; }

namespace
{
bool IsDegenerate(UInt16 a, UInt16 b, UInt16 c) { return a == b || a == c || b == c; }
}

void StripToTriangleList(const UInt16* strip, UInt32 count, dynamic_array<UInt16>& out)
{
    for (UInt32 i = 0; i + 2 < count; ++i)
    {
        const UInt16 a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (IsDegenerate(a, b, c))
            continue;
        out.push_back(a);
        out.push_back((i & 1) != 0 ? c : b);
        out.push_back((i & 1) != 0 ? b : c);
    }
}

UInt32 CountStripTriangles(const UInt16* strip, UInt32 count)
{
    UInt32 triangles = 0;
    for (UInt32 i = 0; i + 2 < count; ++i)
        if (!IsDegenerate(strip[i], strip[i + 1], strip[i + 2]))
            ++triangles;
    return triangles;
}
