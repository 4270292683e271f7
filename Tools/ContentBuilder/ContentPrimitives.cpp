#include "Tools/ContentBuilder/Internal/ContentPrimitives.h"

#include <cmath>
#include <cstring>
#include <utility>
#include "Runtime/Mesh/Mesh.h"

namespace
{
const float kPrimitivePi = 3.14159265358979f;
const int kPrimitiveSegments = 24; // around the y axis
const int kPrimitiveRings = 16;    // pole to pole

// One ring of a shape turned about y: its radius, height, the normal's radial
// and y parts, and its v coordinate.
struct PrimitiveRing
{
    float radius, y, normalRadial, normalY, v;
};

// Appends the triangle so that it winds clockwise seen from the side its
// corners' normals point to; degenerate triangles are left out.
void PrimitiveAddTriangle(ContentPrimitiveGeometry& g, UInt32 a, UInt32 b, UInt32 c)
{
    const Vector3f& pa = g.positions[a];
    const Vector3f face = Cross(g.positions[b] - pa, g.positions[c] - pa);
    if (SqrMagnitude(face) < 1e-12f)
        return;
    const Vector3f normal = g.normals[a] + g.normals[b] + g.normals[c];
    // Clockwise front faces in the engine's left-handed space: the right-handed
    // cross product of the edges points out of the front.
    if (Dot(face, normal) < 0.0f)
        std::swap(b, c);
    g.triangles.insert(g.triangles.end(), {a, b, c});
}

void PrimitiveAddVertex(ContentPrimitiveGeometry& g, const Vector3f& p, const Vector3f& n, const Vector2f& uv)
{
    g.positions.push_back(p);
    g.normals.push_back(n);
    g.uv.push_back(uv);
}

// A band of rings turned about y, seam vertices doubled for the uv wrap.
void PrimitiveAddLathe(ContentPrimitiveGeometry& g, const std::vector<PrimitiveRing>& rings)
{
    const UInt32 first = UInt32(g.positions.size());
    const int columns = kPrimitiveSegments + 1;
    for (const PrimitiveRing& ring : rings)
        for (int s = 0; s < columns; ++s)
        {
            const float u = float(s) / kPrimitiveSegments;
            const float phi = u * 2.0f * kPrimitivePi;
            const float c = std::cos(phi), si = std::sin(phi);
            PrimitiveAddVertex(g, Vector3f(ring.radius * c, ring.y, ring.radius * si),
                               Vector3f(ring.normalRadial * c, ring.normalY, ring.normalRadial * si),
                               Vector2f(u, ring.v));
        }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < kPrimitiveSegments; ++s)
        {
            const UInt32 a = first + UInt32(r * columns + s), b = a + 1;
            const UInt32 c = a + UInt32(columns), d = c + 1;
            PrimitiveAddTriangle(g, a, c, d);
            PrimitiveAddTriangle(g, a, d, b);
        }
}

// Rings of a sphere of radius from polar angle theta0 to theta1, raised by
// yOffset; v runs from vTop to vBottom.
void PrimitiveSphereRings(std::vector<PrimitiveRing>& rings, float radius, float theta0, float theta1, int count,
                          float yOffset, float vTop, float vBottom)
{
    for (int i = 0; i <= count; ++i)
    {
        const float t = float(i) / count;
        const float theta = theta0 + (theta1 - theta0) * t;
        const float s = std::sin(theta), c = std::cos(theta);
        rings.push_back({radius * s, radius * c + yOffset, s, c, vTop + (vBottom - vTop) * t});
    }
}

// A flat disc at height y facing normalY (+1 or -1).
void PrimitiveAddCap(ContentPrimitiveGeometry& g, float radius, float y, float normalY)
{
    const UInt32 centre = UInt32(g.positions.size());
    PrimitiveAddVertex(g, Vector3f(0, y, 0), Vector3f(0, normalY, 0), Vector2f(0.5f, 0.5f));
    for (int s = 0; s <= kPrimitiveSegments; ++s)
    {
        const float phi = float(s) / kPrimitiveSegments * 2.0f * kPrimitivePi;
        const float c = std::cos(phi), si = std::sin(phi);
        PrimitiveAddVertex(g, Vector3f(radius * c, y, radius * si), Vector3f(0, normalY, 0),
                           Vector2f(0.5f + 0.5f * c, 0.5f + 0.5f * si));
    }
    for (int s = 0; s < kPrimitiveSegments; ++s)
        PrimitiveAddTriangle(g, centre, centre + 1 + UInt32(s), centre + 2 + UInt32(s));
}

// A rectangle from origin spanning edges du and dv, cells x cells quads.
void PrimitiveAddGrid(ContentPrimitiveGeometry& g, const Vector3f& origin, const Vector3f& du, const Vector3f& dv,
                      const Vector3f& normal, int cells)
{
    const UInt32 first = UInt32(g.positions.size());
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
        {
            const float u = float(i) / cells, v = float(j) / cells;
            PrimitiveAddVertex(g, origin + du * u + dv * v, normal, Vector2f(u, v));
        }
    const UInt32 row = UInt32(cells + 1);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
        {
            const UInt32 a = first + UInt32(j) * row + UInt32(i);
            PrimitiveAddTriangle(g, a, a + row, a + row + 1);
            PrimitiveAddTriangle(g, a, a + row + 1, a + 1);
        }
}

void PrimitiveMakeCube(ContentPrimitiveGeometry& g)
{
    struct Face
    {
        Vector3f normal, du, dv;
    };
    const Face faces[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},  {Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},  {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1)},
        {Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)}, {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const Face& f : faces)
        PrimitiveAddGrid(g, f.normal * 0.5f - f.du * 0.5f - f.dv * 0.5f, f.du, f.dv, f.normal, 1);
}
} // namespace

bool IsContentPrimitiveKey(const char* key)
{
    return std::strcmp(key, "primitive") == 0;
}

bool MakeContentPrimitiveGeometry(const char* name, ContentPrimitiveGeometry& out)
{
    out = ContentPrimitiveGeometry();
    std::vector<PrimitiveRing> rings;
    if (std::strcmp(name, "Sphere") == 0)
    {
        PrimitiveSphereRings(rings, 0.5f, 0.0f, kPrimitivePi, kPrimitiveRings, 0.0f, 1.0f, 0.0f);
        PrimitiveAddLathe(out, rings);
    }
    else if (std::strcmp(name, "Capsule") == 0)
    {
        // Two hemispheres 1 apart; the equator rings of both bound the straight band.
        PrimitiveSphereRings(rings, 0.5f, 0.0f, kPrimitivePi * 0.5f, kPrimitiveRings / 2, 0.5f, 1.0f, 0.75f);
        PrimitiveSphereRings(rings, 0.5f, kPrimitivePi * 0.5f, kPrimitivePi, kPrimitiveRings / 2, -0.5f, 0.25f,
                             0.0f);
        PrimitiveAddLathe(out, rings);
    }
    else if (std::strcmp(name, "Cylinder") == 0)
    {
        rings.push_back({0.5f, 1.0f, 1.0f, 0.0f, 1.0f});
        rings.push_back({0.5f, -1.0f, 1.0f, 0.0f, 0.0f});
        PrimitiveAddLathe(out, rings);
        PrimitiveAddCap(out, 0.5f, 1.0f, 1.0f);
        PrimitiveAddCap(out, 0.5f, -1.0f, -1.0f);
    }
    else if (std::strcmp(name, "Cube") == 0)
        PrimitiveMakeCube(out);
    else if (std::strcmp(name, "Plane") == 0)
        PrimitiveAddGrid(out, Vector3f(-5, 0, -5), Vector3f(10, 0, 0), Vector3f(0, 0, 10), Vector3f(0, 1, 0), 10);
    else if (std::strcmp(name, "Quad") == 0)
        PrimitiveAddGrid(out, Vector3f(-0.5f, -0.5f, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1), 1);
    else
        return false;
    return true;
}

void ApplyContentPrimitive(Object& object, const rapidjson::Value& value, const EngineString& where,
                           std::vector<EngineString>& errors)
{
    Mesh* mesh = dynamic_cast<Mesh*>(&object);
    if (mesh == nullptr)
    {
        errors.push_back(where + ": \"primitive\" belongs to a Mesh");
        return;
    }
    ContentPrimitiveGeometry geometry;
    if (!value.IsString() || !MakeContentPrimitiveGeometry(value.GetString(), geometry))
    {
        errors.push_back(where + ": \"primitive\" must be one of Sphere, Capsule, Cylinder, Cube, Plane, Quad");
        return;
    }
    if (mesh->GetName()[0] == '\0')
        mesh->SetName(value.GetString());
    mesh->Clear(false);
    mesh->SetVertices(geometry.positions.data(), geometry.positions.size());
    mesh->SetNormals(geometry.normals.data(), geometry.normals.size());
    mesh->SetUv(0, geometry.uv.data(), geometry.uv.size());
    mesh->SetSubMeshCount(1);
    if (!mesh->SetIndices(geometry.triangles.data(), UInt32(geometry.triangles.size()), 0, kMeshTopologyTriangles,
                          kMeshIndicesMarkCollisionStale))
        errors.push_back(where + ": the primitive's triangles were refused");
    mesh->RecalculateBounds();
}
