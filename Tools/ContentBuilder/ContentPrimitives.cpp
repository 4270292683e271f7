/*
 * Builds the vertices and triangles of a fixed set of named shapes and loads them into a Mesh.
 * ApplyContentPrimitive checks the JSON value and has MakeContentPrimitiveGeometry choose the
 * builder; the result is gathered in a ContentPrimitiveGeometry and only then copied to the mesh.
 * Round shapes are described as rings and turned about y, flat ones are grids or fans, and the
 * light volumes start from an icosahedron or a pyramid. The builders append to the same geometry,
 * so those that can run after another one offset their indices by the vertex count they find.
 * Winding is settled in one place, PrimitiveAddTriangle, from the vertex normals, so builders may
 * list corners in either order.
 */
#include "Tools/ContentBuilder/Internal/ContentPrimitives.h"

#include <cmath>
#include <cstring>
#include <utility>
#include "Runtime/Mesh/Mesh.h"

namespace
{
const float kPrimitivePi = 3.14159265358979f;
// The seam column is added on top of this, so a full ring has 25 vertices.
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
    // The cross product is twice the triangle's area, so this drops areas below about 5e-7. Sphere
    // poles depend on it: a ring of radius 0 puts its vertices in one spot, and one triangle of
    // each quad touching it collapses to a line.
    if (SqrMagnitude(face) < 1e-12f)
        return;
    // Only the sign of the dot product is used, so the sum needs no normalizing. The normals must
    // already be stored and point outwards, or the triangle is turned the wrong way.
    const Vector3f normal = g.normals[a] + g.normals[b] + g.normals[c];
    // Clockwise front faces in the engine's left-handed space: the right-handed
    // cross product of the edges points out of the front.
    if (Dot(face, normal) < 0.0f)
        std::swap(b, c);
    g.triangles.insert(g.triangles.end(), {a, b, c});
}

// The three arrays grow together here, which keeps them the same length and lets one index address
// position, normal and uv.
void PrimitiveAddVertex(ContentPrimitiveGeometry& g, const Vector3f& p, const Vector3f& n, const Vector2f& uv)
{
    g.positions.push_back(p);
    g.normals.push_back(n);
    g.uv.push_back(uv);
}

// A band of rings turned about y, seam vertices doubled for the uv wrap.
void PrimitiveAddLathe(ContentPrimitiveGeometry& g, const std::vector<PrimitiveRing>& rings)
{
    // Taken before any vertex is added, so the indices stay right when the geometry already holds
    // other parts.
    const UInt32 first = UInt32(g.positions.size());
    const int columns = kPrimitiveSegments + 1;
    for (const PrimitiveRing& ring : rings)
        for (int s = 0; s < columns; ++s)
        {
            // The last column has u = 1 and lands where column 0 does, but with its own uv;
            // sharing column 0 would squeeze the whole texture backwards into the last segment.
            // Column 6 has u = 0.25 and phi of a quarter turn, which is the +z side.
            const float u = float(s) / kPrimitiveSegments;
            const float phi = u * 2.0f * kPrimitivePi;
            const float c = std::cos(phi), si = std::sin(phi);
            PrimitiveAddVertex(g, Vector3f(ring.radius * c, ring.y, ring.radius * si),
                               Vector3f(ring.normalRadial * c, ring.normalY, ring.normalRadial * si),
                               Vector2f(u, ring.v));
        }
    // Joins each ring to the next one, so the rings must be listed in order along the outline.
    // Fewer than two rings give no triangles.
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < kPrimitiveSegments; ++s)
        {
            // With first = 0, ring 1 and segment 2 give a = 1 * 25 + 2 = 27, b = 28, and on the
            // following ring c = 52 and d = 53. The quad is cut along the diagonal from a to d.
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
    // Both ends are included, so count steps give count + 1 rings; count must be above 0 because
    // it divides.
    for (int i = 0; i <= count; ++i)
    {
        const float t = float(i) / count;
        // The angle is measured from +y, so 0 is the top pole and pi the bottom one.
        const float theta = theta0 + (theta1 - theta0) * t;
        const float s = std::sin(theta), c = std::cos(theta);
        // Sine and cosine serve as the unit normal as they are, since yOffset moves the ring
        // without tilting it. Halfway down the capsule's upper half, t = 0.5 gives theta = pi / 4,
        // y = 0.5 * 0.707 + 0.5 = 0.854 and v = 0.875.
        rings.push_back({radius * s, radius * c + yOffset, s, c, vTop + (vBottom - vTop) * t});
    }
}

// A flat disc at height y facing normalY (+1 or -1).
void PrimitiveAddCap(ContentPrimitiveGeometry& g, float radius, float y, float normalY)
{
    // The disc gets vertices of its own even where a side wall has the same rim, because the
    // normals differ and sharing them would round off the edge.
    const UInt32 centre = UInt32(g.positions.size());
    PrimitiveAddVertex(g, Vector3f(0, y, 0), Vector3f(0, normalY, 0), Vector2f(0.5f, 0.5f));
    for (int s = 0; s <= kPrimitiveSegments; ++s)
    {
        const float phi = float(s) / kPrimitiveSegments * 2.0f * kPrimitivePi;
        const float c = std::cos(phi), si = std::sin(phi);
        PrimitiveAddVertex(g, Vector3f(radius * c, y, radius * si), Vector3f(0, normalY, 0),
                           Vector2f(0.5f + 0.5f * c, 0.5f + 0.5f * si));
    }
    // The rim starts at centre + 1 and has 25 vertices, the last repeating the first position, so
    // segment 23 ends at centre + 25 with no wrap-around. The same fan serves both facings, as the
    // winding follows normalY.
    for (int s = 0; s < kPrimitiveSegments; ++s)
        PrimitiveAddTriangle(g, centre, centre + 1 + UInt32(s), centre + 2 + UInt32(s));
}

// A rectangle from origin spanning edges du and dv, cells x cells quads.
void PrimitiveAddGrid(ContentPrimitiveGeometry& g, const Vector3f& origin, const Vector3f& du, const Vector3f& dv,
                      const Vector3f& normal, int cells)
{
    // The edges du and dv span the whole rectangle, not one cell. The grid has (cells + 1) squared
    // vertices, so the Plane with 10 cells has 121 vertices and 200 triangles; cells must be above
    // 0.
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
            // With 10 cells a row holds 11 vertices, so cell i = 3, j = 2 starts at first + 25 and
            // the vertex one row on is first + 36.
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
    // The dv of the four side faces is +y, so v runs upwards on them. Corners are not shared
    // between faces, which gives 24 vertices and keeps the edges hard.
    const Face faces[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},  {Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},  {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1)},
        {Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)}, {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
    };
    // The face's centre less half of each edge is its starting corner: for +x that is (0.5, -0.5,
    // -0.5), and the edges then reach (0.5, 0.5, 0.5).
    for (const Face& f : faces)
        PrimitiveAddGrid(g, f.normal * 0.5f - f.du * 0.5f - f.dv * 0.5f, f.du, f.dv, f.normal, 1);
}
// The icosahedron's twelve corners (on a sphere) and twenty faces.
void PrimitiveIcosahedron(std::vector<Vector3f>& corners, std::vector<UInt32>& faces)
{
    // The golden ratio, about 1.618. The corners below all lie at distance sqrt(1 + t * t), about
    // 1.902, and are then brought to length 1, which the subdivision and the icosphere's normals
    // rely on.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    corners = {Vector3f(-1, t, 0), Vector3f(1, t, 0),   Vector3f(-1, -t, 0), Vector3f(1, -t, 0),
               Vector3f(0, -1, t), Vector3f(0, 1, t),   Vector3f(0, -1, -t), Vector3f(0, 1, -t),
               Vector3f(t, 0, -1), Vector3f(t, 0, 1),   Vector3f(-t, 0, -1), Vector3f(-t, 0, 1)};
    for (Vector3f& c : corners)
        c = Normalize(c);
    faces = {0, 11, 5, 0, 5, 1,  0, 1, 7,   0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2, 10, 7, 6, 7, 1, 8,
             3, 9, 4, 3, 4, 2,   3, 2, 6,   3, 6, 8,  3, 8, 9,   4, 9, 5, 2, 4, 11,  6, 2, 10,  8, 6, 7, 9, 8, 1};
}

// Each triangle split in four, the new corners pushed out onto the unit sphere.
void PrimitiveSubdivideSphere(std::vector<Vector3f>& corners, std::vector<UInt32>& faces)
{
    std::vector<UInt32> out;
    // Neighbouring triangles share an edge, so its middle is remembered and made only once;
    // otherwise the surface would come apart into unconnected corners. The search is linear, which
    // is fine for the 30 edges of the first pass and the 120 of the second.
    std::vector<std::pair<std::pair<UInt32, UInt32>, UInt32>> middles;
    auto middle = [&](UInt32 a, UInt32 b) {
        // Sorted, because the two triangles at an edge may name its ends in opposite order.
        const std::pair<UInt32, UInt32> key(std::min(a, b), std::max(a, b));
        for (const auto& entry : middles)
            if (entry.first == key)
                return entry.second;
        // New corners go to the end, so the indices already held in faces stay valid. The counts
        // go from 12 to 42 and then to 162.
        corners.push_back(Normalize(corners[a] + corners[b]));
        middles.push_back({key, UInt32(corners.size() - 1)});
        return UInt32(corners.size() - 1);
    };
    for (size_t i = 0; i < faces.size(); i += 3)
    {
        const UInt32 a = faces[i], b = faces[i + 1], c = faces[i + 2];
        const UInt32 ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three triangles at the old corners and one in the middle, so 20 faces become 80 and then
        // 320.
        out.insert(out.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    faces = out;
}

// Grows the shape about the origin until no face plane passes closer than 1:
// a light volume scaled by the range then holds the whole sphere of light.
void PrimitiveEncloseUnitSphere(ContentPrimitiveGeometry& g)
{
    // Run this after the last vertex and triangle are in place: it measures the triangles present
    // and scales all positions at once. It needs at least one triangle to measure.
    float nearest = 1e30f;
    for (size_t i = 0; i < g.triangles.size(); i += 3)
    {
        const Vector3f& a = g.positions[g.triangles[i]];
        // The distance from the origin to the face's plane. The absolute value makes the result
        // independent of the winding.
        const Vector3f n = Normalize(Cross(g.positions[g.triangles[i + 1]] - a, g.positions[g.triangles[i + 2]] - a));
        nearest = std::fmin(nearest, std::fabs(Dot(n, a)));
    }
    // For the icosahedron with corners at distance 1 the faces pass at about 0.795, so it grows by
    // about 1.258; the last factor leaves a small margin for rounding. Scaling evenly leaves the
    // normals correct.
    const float scale = 1.0f / nearest * 1.0001f;
    for (Vector3f& p : g.positions)
        p = p * scale;
}

void PrimitiveMakeIcosahedron(ContentPrimitiveGeometry& g)
{
    std::vector<Vector3f> corners;
    std::vector<UInt32> faces;
    PrimitiveIcosahedron(corners, faces);
    // Flat faces: three corners of its own per face.
    for (size_t i = 0; i < faces.size(); i += 3)
    {
        const Vector3f a = corners[faces[i]], b = corners[faces[i + 1]], c = corners[faces[i + 2]];
        // The corners are equally far from the origin and from each other, so the direction to
        // their middle is also the face's normal.
        const Vector3f normal = Normalize(a + b + c);
        const UInt32 first = UInt32(g.positions.size());
        PrimitiveAddVertex(g, a, normal, Vector2f(0, 0));
        PrimitiveAddVertex(g, b, normal, Vector2f(1, 0));
        PrimitiveAddVertex(g, c, normal, Vector2f(0, 1));
        PrimitiveAddTriangle(g, first, first + 1, first + 2);
    }
    PrimitiveEncloseUnitSphere(g);
}

void PrimitiveMakeIcosphere(ContentPrimitiveGeometry& g)
{
    std::vector<Vector3f> corners;
    std::vector<UInt32> faces;
    PrimitiveIcosahedron(corners, faces);
    PrimitiveSubdivideSphere(corners, faces);
    PrimitiveSubdivideSphere(corners, faces);
    // A corner on the unit sphere is its own normal. The uv comes from longitude and height: (1,
    // 0, 0) maps to (0.5, 0.5).
    for (const Vector3f& c : corners)
        PrimitiveAddVertex(g, c, c, Vector2f(0.5f + std::atan2(c.z, c.x) / (2.0f * kPrimitivePi), 0.5f + c.y * 0.5f));
    // Vertices were added in the order of the corners to an empty geometry, so the face indices
    // can be used without an offset.
    for (size_t i = 0; i < faces.size(); i += 3)
        PrimitiveAddTriangle(g, faces[i], faces[i + 1], faces[i + 2]);
    PrimitiveEncloseUnitSphere(g);
}

// Apex at the origin, square base at z = 1 with corners at x, y = -1 and 1:
// a spot light's volume along +z.
void PrimitiveMakePyramid(ContentPrimitiveGeometry& g)
{
    const Vector3f apex(0, 0, 0);
    const Vector3f base[4] = {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    for (int side = 0; side < 4; ++side)
    {
        const Vector3f& a = base[side];
        const Vector3f& b = base[(side + 1) % 4];
        Vector3f normal = Normalize(Cross(a - apex, b - apex));
        // Compares the normal with the direction from the base's centre to the middle of this
        // edge. For side 0 the cross product is (0, 2, 2) and that direction is (0, -1, 0); the
        // dot product is negative, so the normal is flipped to point out and down.
        if (Dot(normal, (a + b) * 0.5f - Vector3f(0, 0, 1)) < 0.0f)
            normal = -normal;
        const UInt32 first = UInt32(g.positions.size());
        PrimitiveAddVertex(g, apex, normal, Vector2f(0.5f, 1));
        PrimitiveAddVertex(g, a, normal, Vector2f(0, 0));
        PrimitiveAddVertex(g, b, normal, Vector2f(1, 0));
        PrimitiveAddTriangle(g, first, first + 1, first + 2);
    }
    // The base has four vertices of its own facing +z, making 16 vertices and 6 triangles with the
    // sides.
    const UInt32 first = UInt32(g.positions.size());
    for (int corner = 0; corner < 4; ++corner)
        PrimitiveAddVertex(g, base[corner], Vector3f(0, 0, 1),
                           Vector2f(base[corner].x * 0.5f + 0.5f, base[corner].y * 0.5f + 0.5f));
    PrimitiveAddTriangle(g, first, first + 1, first + 2);
    PrimitiveAddTriangle(g, first, first + 2, first + 3);
}
} // namespace

bool IsContentPrimitiveKey(const char* key)
{
    return std::strcmp(key, "primitive") == 0;
}

bool MakeContentPrimitiveGeometry(const char* name, ContentPrimitiveGeometry& out)
{
    // Starts from an empty geometry, which the icosphere's indices depend on. An unknown name
    // returns false and leaves it empty; names are matched exactly, including case.
    out = ContentPrimitiveGeometry();
    std::vector<PrimitiveRing> rings;
    if (std::strcmp(name, "Sphere") == 0)
    {
        // A diameter of 1 from 17 rings, with v = 1 at the top pole.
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
        // The side wall needs only two rings, 2 apart in height, with level normals; the caps
        // close it with their own.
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
    else if (std::strcmp(name, "Icosphere") == 0)
        PrimitiveMakeIcosphere(out);
    else if (std::strcmp(name, "Icosahedron") == 0)
        PrimitiveMakeIcosahedron(out);
    else if (std::strcmp(name, "Pyramid") == 0)
        PrimitiveMakePyramid(out);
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
    // The string check has to come first, since GetString may only be called on a string value.
    if (!value.IsString() || !MakeContentPrimitiveGeometry(value.GetString(), geometry))
    {
        errors.push_back(where + ": \"primitive\" must be one of Sphere, Capsule, Cylinder, Cube, Plane, Quad, "
                                 "Icosphere, Icosahedron, Pyramid");
        return;
    }
    // A name the mesh already has is kept; only an unnamed mesh takes the shape's name.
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
    // Done last, so that the bounds are taken from the new vertices.
    mesh->RecalculateBounds();
}
