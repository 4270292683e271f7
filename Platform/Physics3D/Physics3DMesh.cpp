/*
 * Turns raw points and triangles into a checked binary mesh format, loads that format back, and
 * lets the physics core use the result as Bullet shapes and ray targets. Cooking validates the
 * input, builds a hull for convex meshes and writes a header and payload to a stream; creation
 * reads the stream back, repeats the checks and prepares bounds plus either a tree or a set of
 * hull planes. The prepared data sits in one shared record, held by the mesh object and by each
 * Bullet shape made from it, and that count decides whether a mesh may be released. Creating a
 * mesh also installs the hooks through which the core makes shapes, casts rays and asks for
 * volume.
 */
#include "Platform/Physics3D/Physics3DMesh.h"

#include "Platform/Physics3D/Physics3DInternal.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace physics3d
{
// Shared through a shared_ptr, so its address stays fixed. Once the array and tree are built, the
// two vectors must not be resized, because Bullet reads them through raw pointers.
struct CookedMeshData
{
    // Chooses between hull and tree, both in makeMeshShape and in raycastMesh.
    bool convex = false;
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    // Triangle meshes: one tree for every shape of the mesh.
    std::unique_ptr<btTriangleIndexVertexArray> array;
    // Points at the array, which points into the vectors. Members are destroyed in reverse order,
    // so the tree goes first and the vectors last; keep the declarations in this order.
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    // Convex meshes: the outward plane of each hull triangle (n . x <= d inside).
    std::vector<btVector4> planes;
    btVector3 lo, hi;  // bounds
    // Stays 0 for triangle meshes, which hookVolume also reports as 0.
    float volume = 0;  // convex: for mass from density
};

namespace meshfile
{
constexpr char kMagic[4] = {'V', 'M', 'S', 'H'};
constexpr uint32_t kKindTriangles = 1, kKindConvex = 2;
// Magic 4 bytes, then version, kind, payload size and checksum at 4 bytes each: 4 + 4 * 4 = 20.
constexpr uint32_t kHeaderBytes = 20;
// No real collision mesh comes near this; a larger claim is corrupt data.
constexpr uint32_t kMaxPayload = 1u << 28;
constexpr uint32_t kReadChunk = 1u << 16;

// 32-bit FNV-1a: each byte is xored in before the multiply, and the product wraps modulo 2^32.
// Cooked data stores the result, so a changed hash would make existing meshes fail to load.
uint32_t fnv1a(const uint8_t* p, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Cooking runs without an SDK object, so its messages go to the caller's stream, or to stderr when
// that is null.
struct Errors
{
    OutputStream* out;
    void operator()(const std::string& m) const
    {
        if (out)
            out->reportError(m.c_str());
        else
            std::fprintf(stderr, "physics3d: %s\n", m.c_str());
    }
};

// Appends the value in the machine's own byte order; loadCooked copies it back the same way, so
// cooked data suits machines of the same endianness.
void put32(std::vector<uint8_t>& b, uint32_t v)
{
    uint8_t x[4];
    std::memcpy(x, &v, 4);
    b.insert(b.end(), x, x + 4);
}

bool finite3(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Gathers points that may be interleaved with other data. memcpy copes with unaligned sources, and
// the offset is widened first: 20,000,000 points at a stride of 256 reach 5.12e9 bytes, past 32
// bits. Vec3 must be three packed floats.
std::vector<Vec3> readPoints(const void* points, uint32_t count, uint32_t stride)
{
    std::vector<Vec3> out(count);
    auto* p = static_cast<const uint8_t*>(points);
    for (uint32_t i = 0; i < count; ++i) std::memcpy(&out[i], p + size_t(i) * stride, 12);
    return out;
}

// Vertices and triangles (uint32) as one payload, then header + payload to the stream.
void storeCooked(Stream& out, uint32_t kind, const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices)
{
    std::vector<uint8_t> payload;
    // Two counts, 12 bytes per vertex and 4 per index. A box with 8 vertices and 12 triangles
    // takes 8 + 96 + 144 = 248 bytes.
    payload.reserve(8 + vertices.size() * 12 + indices.size() * 4);
    put32(payload, uint32_t(vertices.size()));
    put32(payload, uint32_t(indices.size() / 3));
    const auto* v = reinterpret_cast<const uint8_t*>(vertices.data());
    payload.insert(payload.end(), v, v + vertices.size() * 12);
    const auto* t = reinterpret_cast<const uint8_t*>(indices.data());
    payload.insert(payload.end(), t, t + indices.size() * 4);
    std::vector<uint8_t> header(kMagic, kMagic + 4);
    put32(header, kCookedMeshVersion);
    put32(header, kind);
    put32(header, uint32_t(payload.size()));
    // The checksum covers the payload alone; the header fields are checked one by one on loading.
    put32(header, fnv1a(payload.data(), payload.size()));
    out.storeBuffer(header.data(), uint32_t(header.size()));
    out.storeBuffer(payload.data(), uint32_t(payload.size()));
}

// Reads and checks one cooked mesh of the given kind; on any fault reports
// why and answers false. Reads are chunked, so a corrupt size cannot make us
// allocate more than the stream really holds plus one chunk.
bool loadCooked(Stream& in, uint32_t kind, const char* op, SDK& sdk, CookedMeshData& mesh)
{
    // Reports with the caller's operation name in front and returns false, so each check below can
    // leave in one statement.
    auto fail = [&](const std::string& why) {
        sdk.error((std::string(op) + ": " + why).c_str());
        return false;
    };
    uint8_t header[kHeaderBytes];
    if (!in.readBuffer(header, kHeaderBytes)) return fail("cooked data is truncated (no header)");
    if (std::memcmp(header, kMagic, 4) != 0) return fail("not cooked mesh data (bad magic)");
    uint32_t version, stored, size, sum;
    std::memcpy(&version, header + 4, 4);
    std::memcpy(&stored, header + 8, 4);
    std::memcpy(&size, header + 12, 4);
    std::memcpy(&sum, header + 16, 4);
    if (version != kCookedMeshVersion)
        return fail("cooked mesh version " + std::to_string(version) + " is not supported (expected " +
                    std::to_string(kCookedMeshVersion) + ")");
    if (stored != kind)
        return fail(kind == kKindConvex ? "cooked data holds a triangle mesh, not a convex mesh"
                                        : "cooked data holds a convex mesh, not a triangle mesh");
    // The payload starts with two 4-byte counts, so fewer than 8 bytes cannot be read as one.
    if (size < 8 || size > kMaxPayload) return fail("cooked data is corrupt (payload size out of range)");
    std::vector<uint8_t> payload;
    for (uint32_t done = 0; done < size;)
    {
        // A payload of 150000 bytes arrives as 65536, 65536 and 18928. The buffer grows just
        // before each read, so a short stream ends the loop early.
        uint32_t n = std::min(kReadChunk, size - done);
        payload.resize(done + n);
        if (!in.readBuffer(payload.data() + done, n)) return fail("cooked data is truncated");
        done += n;
    }
    if (fnv1a(payload.data(), payload.size()) != sum) return fail("cooked data is corrupt (checksum mismatch)");
    uint32_t vc, tc;
    std::memcpy(&vc, payload.data(), 4);
    std::memcpy(&tc, payload.data() + 4, 4);
    // The sum is made in 64 bits: a vertex count of 2^30 times 12 would wrap to 0 in 32 bits and
    // could then match a small size. Passing this check bounds the resizes and copies below, and
    // the nonzero counts let meshBounds read vertex 0.
    if (uint64_t(8) + uint64_t(vc) * 12 + uint64_t(tc) * 12 != size || vc == 0 || tc == 0)
        return fail("cooked data is corrupt (counts disagree with its size)");
    mesh.vertices.resize(vc);
    mesh.indices.resize(size_t(tc) * 3);
    std::memcpy(mesh.vertices.data(), payload.data() + 8, size_t(vc) * 12);
    std::memcpy(mesh.indices.data(), payload.data() + 8 + size_t(vc) * 12, size_t(tc) * 12);
    // A NaN or infinity would spoil the bounds, the tree and the planes computed from these
    // vertices.
    for (const Vec3& v : mesh.vertices)
        if (!finite3(v)) return fail("cooked data is corrupt (vertex not finite)");
    // Later code looks up vertices by these indices without checking them again.
    for (uint32_t i : mesh.indices)
        if (i >= vc) return fail("cooked data is corrupt (index out of range)");
    return true;
}

btVector3 btv(const Vec3& v) { return btVector3(v.x, v.y, v.z); }

// Needs at least one vertex. Starting from the first one instead of zero keeps the origin out of
// the box when the mesh lies away from it.
void meshBounds(CookedMeshData& m)
{
    m.lo = m.hi = btv(m.vertices[0]);
    for (const Vec3& v : m.vertices)
    {
        m.lo.setMin(btv(v));
        m.hi.setMax(btv(v));
    }
}

// Every Bullet shape of a mesh holds its data: the holders count the mesh's users.
struct TreeShape : btScaledBvhTriangleMeshShape
{
    // Keeps the tree alive for as long as the shape. The base class is initialised before this
    // member, so d is still set when its tree is read and is moved from only afterwards.
    std::shared_ptr<CookedMeshData> data;
    explicit TreeShape(std::shared_ptr<CookedMeshData> d)
        : btScaledBvhTriangleMeshShape(d->tree.get(), btVector3(1, 1, 1)), data(std::move(d))
    {
    }
};
// Bullet copies the points into the hull shape; the shared pointer is held so that the shape
// counts as a user of the mesh.
struct HullShape : btConvexHullShape
{
    std::shared_ptr<CookedMeshData> data;
    explicit HullShape(std::shared_ptr<CookedMeshData> d)
        : btConvexHullShape(&d->vertices[0].x, int(d->vertices.size()), sizeof(Vec3)), data(std::move(d))
    {
        // Replaces Bullet's default margin of 0.04 with a thinner skin around the hull.
        setMargin(0.01f);
    }
};

// A mesh in use by shapes is not released (their descriptors point at it).
bool releasable(SDK& sdk, const std::shared_ptr<CookedMeshData>& data, const char* op)
{
    // One reference belongs to the mesh object itself. A use count of 3 therefore means two
    // shapes, and the release is refused.
    long users = data.use_count() - 1;
    if (users <= 0) return true;
    sdk.error((std::string(op) + ": the mesh is still used by " + std::to_string(users) +
               (users == 1 ? " shape" : " shapes") + "; release them first")
                  .c_str());
    return false;
}

// Ray against one triangle, both sides; t along a unit dir, barycentric u, v
// of (v1, v2): point = (1 - u - v) v0 + u v1 + v v2.
bool rayTriangle(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, const btVector3& c,
                 float& t, float& u, float& v)
{
    // Moller-Trumbore: solves o + t d = a + u e1 + v e2 by cross products. For a = (0,0,0), b =
    // (1,0,0), c = (0,1,0), a ray from (0.25, 0.25, 1) along (0,0,-1) gives det = 1, u = 0.25, v =
    // 0.25 and t = 1.
    btVector3 e1 = b - a, e2 = c - a, p = d.cross(e2);
    float det = e1.dot(p);
    // Near zero when the ray runs parallel to the triangle or the triangle has no area. The
    // absolute value accepts hits from both sides.
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    btVector3 s = o - a;
    u = s.dot(p) * inv;
    if (u < 0 || u > 1) return false;
    btVector3 q = s.cross(e1);
    v = d.dot(q) * inv;
    if (v < 0 || u + v > 1) return false;
    t = e2.dot(q) * inv;
    // A negative t lies behind the origin.
    return t >= 0;
}

// Collects the closest hit while Bullet's tree walk offers candidate triangles. The caller fills
// mesh, o, d and best first, and a face still at -1 afterwards means a miss.
struct NearestTriangle : btTriangleCallback
{
    const CookedMeshData* mesh;
    btVector3 o, d;
    float best;
    int face = -1;
    float u = 0, v = 0;
    void processTriangle(btVector3*, int, int index) override
    {
        // Uses the mesh's own vertices, found by triangle index, rather than the ones Bullet
        // passes in, so u and v refer to the stored vertex order.
        const uint32_t* tri = &mesh->indices[size_t(index) * 3];
        float t, uu, vv;
        const std::vector<Vec3>& p = mesh->vertices;
        // best starts as the far limit and shrinks with each hit, so the order in which triangles
        // arrive does not matter. A hit exactly at the limit counts.
        if (rayTriangle(o, d, btv(p[tri[0]]), btv(p[tri[1]]), btv(p[tri[2]]), t, uu, vv) && t <= best)
        {
            best = t;
            face = index;
            u = uu;
            v = vv;
        }
    }
};

// The part [t0, t1] of the ray inside the box, or false.
bool clipToBox(const btVector3& o, const btVector3& d, const btVector3& lo, const btVector3& hi, float& t0, float& t1)
{
    // Narrows the interval axis by axis, so the caller must set t0 and t1 first. With a box from 0
    // to 1 in x, a ray from x = -2 along +x gives a = 2 and b = 3.
    for (int i = 0; i < 3; ++i)
    {
        // Parallel to this pair of faces: dividing would be meaningless, so the origin must
        // already lie between them.
        if (std::fabs(d[i]) < 1e-12f)
        {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
        // A ray running in the negative direction meets the high face first.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}
}  // namespace meshfile

// Plugs mesh shapes into the core's compound builder and ray casts; a mesh
// shape needs a mesh, so creating one installs them.
void installMeshHooks();

// ---- descriptors and cooking ----

bool TriangleMeshDesc::isValid() const
{
    using namespace meshfile;
    // Three indices per triangle, of 2 or 4 bytes each; the stride may be larger but not smaller.
    uint32_t indexBytes = (flags & kMesh16BitIndices) ? 6 : 12;
    return numVertices > 0 && numTriangles > 0 && points && triangles && pointStrideBytes >= 12 &&
           triangleStrideBytes >= indexBytes && (heightFieldVerticalAxis <= 2 || heightFieldVerticalAxis == 255) &&
           std::isfinite(convexEdgeThreshold) &&
           uint64_t(numVertices) * 12 + uint64_t(numTriangles) * 12 <= kMaxPayload;
}

bool ConvexMeshDesc::isValid() const
{
    using namespace meshfile;
    // Four points are the fewest that can enclose a volume. Whether they really do is found out
    // only when cookConvexMesh builds the hull.
    return numVertices >= 4 && points && pointStrideBytes >= 12 && uint64_t(numVertices) * 12 <= kMaxPayload;
}

bool cookTriangleMesh(const TriangleMeshDesc& desc, Stream& out, OutputStream* errors)
{
    using namespace meshfile;
    Errors report{errors};
    if (!desc.isValid())
    {
        report("cookTriangleMesh: invalid triangle mesh description");
        return false;
    }
    std::vector<Vec3> vertices = readPoints(desc.points, desc.numVertices, desc.pointStrideBytes);
    for (const Vec3& v : vertices)
        if (!finite3(v))
        {
            report("cookTriangleMesh: a point is not finite");
            return false;
        }
    std::vector<uint32_t> indices(size_t(desc.numTriangles) * 3);
    auto* t = static_cast<const uint8_t*>(desc.triangles);
    for (uint32_t i = 0; i < desc.numTriangles; ++i)
        for (int k = 0; k < 3; ++k)
        {
            // The triangle's record starts at a byte stride, and the indices are copied out
            // because they may be unaligned.
            const uint8_t* at = t + size_t(i) * desc.triangleStrideBytes;
            uint32_t index;
            if (desc.flags & kMesh16BitIndices)
            {
                uint16_t w;
                std::memcpy(&w, at + k * 2, 2);
                index = w;
            }
            else
                std::memcpy(&index, at + k * 4, 4);
            // Checked before anything is stored, so a bad triangle leaves the output stream
            // untouched.
            if (index >= desc.numVertices)
            {
                report("cookTriangleMesh: triangle " + std::to_string(i) + " has an index out of range");
                return false;
            }
            indices[size_t(i) * 3 + k] = index;
        }
    // Swapping two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1), which turns the
    // normal round.
    if (desc.flags & kMeshFlipNormals)
        for (size_t i = 0; i < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    storeCooked(out, kKindTriangles, vertices, indices);
    return true;
}

bool cookConvexMesh(const ConvexMeshDesc& desc, Stream& out, OutputStream* errors)
{
    using namespace meshfile;
    Errors report{errors};
    if (!desc.isValid())
    {
        report("cookConvexMesh: invalid convex mesh description (needs at least 4 points)");
        return false;
    }
    std::vector<Vec3> points = readPoints(desc.points, desc.numVertices, desc.pointStrideBytes);
    for (const Vec3& v : points)
        if (!finite3(v))
        {
            report("cookConvexMesh: a point is not finite");
            return false;
        }
    btConvexHullComputer hull;
    // The two zeros turn off shrinking, so the hull keeps the full extent of the points.
    hull.compute(&points[0].x, sizeof(Vec3), int(points.size()), 0, 0);
    // Even the smallest solid, a tetrahedron, has four corners and four faces; flat or coinciding
    // points fall short.
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
    {
        report("cookConvexMesh: the points span no volume");
        return false;
    }
    std::vector<Vec3> vertices;
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back({hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z()});
    // The average of the hull's corners lies inside it, which gives the winding test below a point
    // to face away from.
    btVector3 centre(0, 0, 0);
    for (const Vec3& v : vertices) centre += btv(v);
    centre /= float(vertices.size());
    std::vector<uint32_t> indices;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // Fan over the face's edges; each triangle wound so its normal points out.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        // All triangles of the face share corner a. For a face 0, 1, 2, 3 the loop yields (0, 1,
        // 2) and (0, 2, 3), then stops at the edge that returns to 0; a face with n corners gives
        // n - 2 triangles.
        int a = first->getSourceVertex();
        for (const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace(); e->getTargetVertex() != a;
             e = e->getNextEdgeOfFace())
        {
            uint32_t tri[3] = {uint32_t(a), uint32_t(e->getSourceVertex()), uint32_t(e->getTargetVertex())};
            btVector3 p0 = btv(vertices[tri[0]]), n = (btv(vertices[tri[1]]) - p0).cross(btv(vertices[tri[2]]) - p0);
            // A negative product means the normal points towards the centre. Planes and volume in
            // createConvexMesh depend on outward winding.
            if (n.dot(p0 - centre) < 0) std::swap(tri[1], tri[2]);
            indices.insert(indices.end(), tri, tri + 3);
        }
    }
    storeCooked(out, kKindConvex, vertices, indices);
    return true;
}

// ---- meshes ----

TriangleMesh::~TriangleMesh() = default;
uint32_t TriangleMesh::getVertexCount() const { return uint32_t(data_->vertices.size()); }
uint32_t TriangleMesh::getTriangleCount() const { return uint32_t(data_->indices.size() / 3); }
// Refers into the shared data, so the reference must not outlive the mesh and the shapes holding
// that data.
const std::vector<Vec3>& TriangleMesh::getVertices() const { return data_->vertices; }
const std::vector<uint32_t>& TriangleMesh::getIndices() const { return data_->indices; }
ConvexMesh::~ConvexMesh() = default;
uint32_t ConvexMesh::getVertexCount() const { return uint32_t(data_->vertices.size()); }
uint32_t ConvexMesh::getTriangleCount() const { return uint32_t(data_->indices.size() / 3); }
const std::vector<Vec3>& ConvexMesh::getVertices() const { return data_->vertices; }
const std::vector<uint32_t>& ConvexMesh::getIndices() const { return data_->indices; }

// Returns null after loadCooked has reported a fault. The loaded vectors must be final before the
// array is built, since it keeps pointers into them. The mesh is given back through
// releaseTriangleMesh.
TriangleMesh* createTriangleMesh(SDK& sdk, Stream& stream)
{
    using namespace meshfile;
    sdk.record("SDK.createTriangleMesh", &sdk);
    auto data = std::make_shared<CookedMeshData>();
    if (!loadCooked(stream, kKindTriangles, "createTriangleMesh", sdk, *data)) return nullptr;
    installMeshHooks();
    meshBounds(*data);
    data->array = std::make_unique<btTriangleIndexVertexArray>(
        int(data->indices.size() / 3), reinterpret_cast<int*>(data->indices.data()), 12, int(data->vertices.size()),
        &data->vertices[0].x, 12);
    // The two flags ask for quantised tree nodes and for the tree to be built right away.
    data->tree = std::make_unique<btBvhTriangleMeshShape>(data->array.get(), true, true);
    auto* mesh = new TriangleMesh;
    // Moves only the shared pointer; the data stays where it is, so the array's pointers remain
    // valid.
    mesh->data_ = std::move(data);
    return mesh;
}

// Needs no tree: rays are clipped against one plane per triangle, computed here together with the
// volume.
ConvexMesh* createConvexMesh(SDK& sdk, Stream& stream)
{
    using namespace meshfile;
    sdk.record("SDK.createConvexMesh", &sdk);
    auto data = std::make_shared<CookedMeshData>();
    data->convex = true;
    if (!loadCooked(stream, kKindConvex, "createConvexMesh", sdk, *data)) return nullptr;
    installMeshHooks();
    meshBounds(*data);
    // Planes are added in triangle order, so plane i belongs to the indices from 3 * i;
    // raycastMesh uses that to turn a plane into a face index.
    for (size_t i = 0; i < data->indices.size(); i += 3)
    {
        btVector3 a = btv(data->vertices[data->indices[i]]), b = btv(data->vertices[data->indices[i + 1]]),
                  c = btv(data->vertices[data->indices[i + 2]]);
        btVector3 n = (b - a).cross(c - a);
        // A triangle without area gets a zero normal and offset 0. raycastMesh then sees a
        // parallel plane at distance 0 and passes over it.
        n = n.length2() > 0 ? n.normalized() : btVector3(0, 0, 0);
        data->planes.emplace_back(n.x(), n.y(), n.z(), n.dot(a));
        // Signed volume of the tetrahedron between the origin and the triangle; over a closed
        // surface the sum is the enclosed volume wherever the origin lies. Corners (1,0,0),
        // (0,1,0), (0,0,1) contribute 1/6, and faces through the origin contribute 0.
        data->volume += a.dot(b.cross(c)) / 6;  // outward winding: positive
    }
    auto* mesh = new ConvexMesh;
    mesh->data_ = std::move(data);
    return mesh;
}

// A null mesh is recorded and otherwise ignored. While shapes still hold the data, the error is
// reported and the mesh stays alive for a later attempt.
void releaseTriangleMesh(SDK& sdk, TriangleMesh* mesh)
{
    using namespace meshfile;
    sdk.record("SDK.releaseTriangleMesh", mesh);
    if (mesh && releasable(sdk, mesh->data(), "releaseTriangleMesh")) delete mesh;
}

void releaseConvexMesh(SDK& sdk, ConvexMesh* mesh)
{
    using namespace meshfile;
    sdk.record("SDK.releaseConvexMesh", mesh);
    if (mesh && releasable(sdk, mesh->data(), "releaseConvexMesh")) delete mesh;
}

// ---- shapes and rays for the compound builder and the ray casts ----

namespace meshfile
{
struct MeshRayHit
{
    float distance = 0;
    btVector3 normal;  // faces the ray's origin
    uint32_t faceIndex = 0;
    float u = 0, v = 0;  // point = (1 - u - v) v0 + u v1 + v v2 of the face
};

// Returns a new shape that has joined the holders of the data, so deleting the shape is what frees
// the mesh for release.
btCollisionShape* makeMeshShape(const std::shared_ptr<CookedMeshData>& data)
{
    if (!data) return nullptr;
    if (!data->convex) return new TreeShape(data);
    return new HullShape(data);
}

// d must have unit length, since the ray parameter is returned as the distance. hit is written
// only when the result is true.
bool raycastMesh(const CookedMeshData& mesh, const btVector3& o, const btVector3& d, float maxDistance, MeshRayHit& hit)
{
    float t0 = 0, t1 = maxDistance;
    // Rejects rays that miss the bounds cheaply; the clipped interval also shortens the walk
    // through the tree.
    if (!clipToBox(o, d, mesh.lo, mesh.hi, t0, t1)) return false;
    if (!mesh.convex)
    {
        NearestTriangle near;
        near.mesh = &mesh;
        near.o = o;
        near.d = d;
        // Distances are measured from o, not from the start of the clipped segment, so t1 can
        // serve directly as the limit.
        near.best = t1;
        // The tree only reads; concurrent casts are safe.
        mesh.tree->performRaycast(&near, o + d * t0, o + d * t1);
        if (near.face < 0) return false;
        const uint32_t* tri = &mesh.indices[size_t(near.face) * 3];
        btVector3 a = btv(mesh.vertices[tri[0]]);
        // The normal follows the stored winding. rayTriangle has already refused triangles without
        // area, so the cross product is not zero.
        btVector3 n = (btv(mesh.vertices[tri[1]]) - a).cross(btv(mesh.vertices[tri[2]]) - a).normalized();
        // Triangles are hit from both sides, so a normal pointing along the ray is turned round.
        hit = {near.best, n.dot(d) > 0 ? -n : n, uint32_t(near.face), near.u, near.v};
        return true;
    }
    // Convex: clip the ray by every hull plane.
    float enter = 0, exit = maxDistance;
    // Stays -1 if no plane is entered beyond distance 0, that is, when the ray starts in the hull
    // or on its surface.
    int face = -1;
    for (size_t i = 0; i < mesh.planes.size(); ++i)
    {
        const btVector4& p = mesh.planes[i];
        btVector3 n(p.x(), p.y(), p.z());
        // A negative denom means the ray heads into the plane's inner side; a positive dist means
        // the origin lies outside. For the plane x = 1 facing +x, a ray from x = 3 along -x gives
        // denom = -1, dist = 2 and t = 2.
        float denom = n.dot(d), dist = n.dot(o) - p.w();
        if (std::fabs(denom) < 1e-12f)
        {
            // Running parallel outside one plane, the ray cannot reach the hull.
            if (dist > 0) return false;
            continue;
        }
        float t = -dist / denom;
        if (denom < 0)
        {
            // The latest entry is where the ray has passed inside every plane. Of coplanar
            // triangles with equal t the first is kept, so the choice is refined below.
            if (t > enter)
            {
                enter = t;
                face = int(i);
            }
        }
        else
            exit = std::min(exit, t);
        // Once entry lies past exit the hull is missed. exit starts at maxDistance, so hulls out
        // of range end here too.
        if (enter > exit) return false;
    }
    hit = {enter, btVector3(0, 0, 0), 0, 0, 0};
    if (face < 0)
    {
        hit.normal = -d;  // starts inside
        return true;
    }
    const btVector4& p = mesh.planes[face];
    hit.normal = btVector3(p.x(), p.y(), p.z());
    // Fallback when rounding at an edge lets no triangle claim the point; u and v then stay 0.
    hit.faceIndex = uint32_t(face);
    // A hull face is a fan of triangles on one plane: name the one the point is in.
    for (size_t i = 0; i < mesh.planes.size(); ++i)
    {
        const btVector4& q = mesh.planes[i];
        // Adds the squared differences of normal and offset, so planes within about 1e-5 of each
        // other count as the same face.
        if (btVector3(q - p).length2() + (q.w() - p.w()) * (q.w() - p.w()) > 1e-10f) continue;
        const uint32_t* tri = &mesh.indices[i * 3];
        float t, u, v;
        if (rayTriangle(o, d, btv(mesh.vertices[tri[0]]), btv(mesh.vertices[tri[1]]), btv(mesh.vertices[tri[2]]), t, u,
                        v))
        {
            hit.faceIndex = uint32_t(i);
            hit.u = u;
            hit.v = v;
            break;
        }
    }
    return true;
}

// Returns a borrowed pointer, valid while the descriptor's mesh lives; null for other shape types
// or an unset mesh.
const CookedMeshData* dataOf(const ShapeDesc& d)
{
    if (d.type == ShapeType::TriangleMesh && d.triangleMesh) return d.triangleMesh->data().get();
    if (d.type == ShapeType::ConvexMesh && d.convexMesh) return d.convexMesh->data().get();
    return nullptr;  // height fields are not ours yet
}

// Passes the shared pointer on, not the raw one from dataOf, because the new shape must become a
// holder of the data.
btCollisionShape* hookMakeShape(const ShapeDesc& d)
{
    if (d.type == ShapeType::TriangleMesh && d.triangleMesh) return makeMeshShape(d.triangleMesh->data());
    if (d.type == ShapeType::ConvexMesh && d.convexMesh) return makeMeshShape(d.convexMesh->data());
    return nullptr;
}

// Leaves the output arguments untouched on a miss.
bool hookRaycast(const ShapeDesc& d, const btVector3& o, const btVector3& dir, float maxDistance, float& t,
                 btVector3& normal, uint32_t& face, float& u, float& v)
{
    const CookedMeshData* mesh = dataOf(d);
    MeshRayHit hit;
    if (!mesh || !raycastMesh(*mesh, o, dir, maxDistance, hit)) return false;
    t = hit.distance;
    normal = hit.normal;
    face = hit.faceIndex;
    u = hit.u;
    v = hit.v;
    return true;
}

// A triangle mesh is a surface without a defined inside, so it answers 0, as does a shape without
// a mesh.
float hookVolume(const ShapeDesc& d)
{
    const CookedMeshData* mesh = dataOf(d);
    return mesh && mesh->convex ? mesh->volume : 0;
}

bool hookIsValid(const ShapeDesc& d) { return dataOf(d) != nullptr; }
}  // namespace meshfile

// Runs at each mesh creation; repeating it is harmless because it stores the same four functions
// again.
void installMeshHooks()
{
    using namespace meshfile;
    MeshShapeHooks& hooks = meshShapeHooks();
    hooks.makeShape = hookMakeShape;
    hooks.raycast = hookRaycast;
    hooks.volume = hookVolume;
    hooks.isValid = hookIsValid;
}
}  // namespace physics3d
