// The cloth: cooked meshes, the particle solver and the scene's cloth lists.
// Sections, in order (each opens with a "// ---- name ----" line):
//   small vector math ...   Vec3 and pose helpers, the registry, shape distances
//   cooking                 ClothMeshDesc::isValid, cookClothMesh, create/releaseClothMesh
//   descriptor              ClothDesc::isValid
//   the cloth               clothdetail::Solver: constraints, pressure, pins, collision, tearing, attachments
//   the cloth's calls       Cloth's members (positions, flags, attachments, sleep), destroyCloth
//   the scene's cloths      createCloth, releaseCloth, the scene's gravity, stepCloths
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Platform/Physics3D/Physics3DInternal.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace physics3d
{
// File-local under a name of its own: the layer's sources share unity builds.
namespace clothdetail
{
// ---- small vector math over the layer's records ----
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 a) { return std::sqrt(dot(a, a)); }
// Vectors no longer than 1e-12 give the zero vector instead of a division by almost nothing, so a
// degenerate triangle ends up with a zero normal rather than NaNs.
Vec3 normalizeOr0(Vec3 a)
{
    float l = length(a);
    return l > 1e-12f ? a * (1.0f / l) : Vec3{};
}
// Expands q v q* to v + 2w(u x v) + 2u x (u x v), which holds for unit quaternions. A quarter turn
// about z, q = (0, 0, 0.7071, 0.7071), on v = (1, 0, 0): t = (0, 1.4142, 0), t * w = (0, 1, 0), u
// x t = (-1, 0, 0), and the sum is (0, 1, 0).
Vec3 rotate(const Quat& q, Vec3 v)
{
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}
// The conjugate stands in for the inverse, which again needs a unit quaternion.
Vec3 rotateInv(const Quat& q, Vec3 v) { return rotate(Quat{-q.x, -q.y, -q.z, q.w}, v); }
Vec3 toWorld(const Pose& p, Vec3 v) { return rotate(p.q, v) + p.p; }
Vec3 toLocal(const Pose& p, Vec3 v) { return rotateInv(p.q, v - p.p); }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Four characters without a terminator, so it is written and compared by length 4 and not as a C
// string.
const char kCookedTag[4] = {'V', 'C', 'L', 'M'};
// Stored right after the tag. createClothMesh rejects other values, so raise it whenever the
// cooked layout changes.
constexpr uint32_t kCookedVersion = 1;

// Per-scene cloth lists; the scene itself knows nothing of cloths.
struct SceneCloths
{
    // The list owns its cloths: releaseCloth and releaseSceneCloths destroy what they take out of
    // it.
    std::vector<Cloth*> cloths;
    Vec3 gravity{0, -9.81f, 0};
};
// Guards both registry() and gravities(). It is not recursive, so code that holds it must not call
// hasCloth, getCloths or getClothSceneGravity. The function-local static makes it usable from
// other static initialisers.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
// Keyed by the scene's address. createCloth makes the entry with the first cloth, and it goes when
// the last cloth is released or the scene drops its cloths.
std::map<const Scene*, SceneCloths>& registry()
{
    static std::map<const Scene*, SceneCloths> r;
    return r;
}
// Gives getCloths something lasting to return by reference for a scene without an entry.
const std::vector<Cloth*> kNoCloths;

// Cloth storage comes from the SDK's allocator (the engine's), also when
// cloth jobs step on worker threads.
template<class T> struct KitAlloc
{
    using value_type = T;
    // Not owned; it must outlive the containers that use it.
    Allocator* allocator;
    explicit KitAlloc(Allocator& a) : allocator(&a) {}
    // Lets a container rebind the allocator to another element type, which the standard allocator
    // rules require.
    template<class U> KitAlloc(const KitAlloc<U>& other) : allocator(other.allocator) {}
    T* allocate(size_t n)
    {
        // The standard containers expect a throw and not a null pointer when memory runs out.
        void* p = allocator->malloc(n * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { allocator->free(p); }
    // Two vectors may take over each other's storage on a move only when their allocators compare
    // equal, that is, when both free into the same Allocator.
    template<class U> bool operator==(const KitAlloc<U>& other) const { return allocator == other.allocator; }
    template<class U> bool operator!=(const KitAlloc<U>& other) const { return allocator != other.allocator; }
};
// KitAlloc has no default constructor, so a KitVector must be handed its allocator when it is
// made. That is why Solver has its long initialiser list and scratch().
template<class T> using KitVector = std::vector<T, KitAlloc<T>>;

// Signed distance from a point (shape frame) to a primitive and the outward
// normal there. False for shapes the cloth does not collide with.
bool shapeDistance(const ShapeDesc& d, Vec3 p, float& dist, Vec3& normal)
{
    switch (d.type)
    {
        case ShapeType::Sphere:
        {
            float l = length(p);
            // At the centre no direction is better than another; a fixed axis still gives the
            // particle a way out.
            normal = l > 1e-12f ? p * (1.0f / l) : Vec3{0, 1, 0};
            dist = l - d.radius;
            return true;
        }
        case ShapeType::Capsule:
        {
            float h = d.height * 0.5f;
            // The capsule's axis is y and height is the straight part without the caps. The clamp
            // finds the nearest point on the axis segment. With height 2 and radius 0.5, p = (0,
            // 1.7, 0) gives c = (0, 1, 0), l = 0.7 and dist = 0.2.
            Vec3 c{0, std::clamp(p.y, -h, h), 0};
            Vec3 r = p - c;
            float l = length(r);
            normal = l > 1e-12f ? r * (1.0f / l) : Vec3{1, 0, 0};
            dist = l - d.radius;
            return true;
        }
        case ShapeType::Box:
        {
            Vec3 e = d.dimensions;
            // Signed distance to the face pair on each axis; dimensions are half extents. Inside,
            // the largest value belongs to the nearest face: half extents 1 and p = (0.9, 0.2, 0)
            // give q = (-0.1, -0.8, -1), so the way out is +x with dist = -0.1.
            Vec3 q{std::fabs(p.x) - e.x, std::fabs(p.y) - e.y, std::fabs(p.z) - e.z};
            // Points exactly on the surface count as inside. They get a face normal here, whereas
            // the branch below would have a zero vector to normalise.
            if (q.x <= 0 && q.y <= 0 && q.z <= 0)
            {
                // Inside: out through the nearest face.
                if (q.x >= q.y && q.x >= q.z)
                    normal = {p.x >= 0 ? 1.0f : -1.0f, 0, 0}, dist = q.x;
                else if (q.y >= q.z)
                    normal = {0, p.y >= 0 ? 1.0f : -1.0f, 0}, dist = q.y;
                else
                    normal = {0, 0, p.z >= 0 ? 1.0f : -1.0f}, dist = q.z;
                return true;
            }
            // Outside, the clamp yields the nearest point of the box, which may lie on a face, an
            // edge or a corner.
            Vec3 c{std::clamp(p.x, -e.x, e.x), std::clamp(p.y, -e.y, e.y), std::clamp(p.z, -e.z, e.z)};
            Vec3 r = p - c;
            dist = length(r);
            normal = normalizeOr0(r);
            return true;
        }
        case ShapeType::Plane:
        {
            // The normal is brought to unit length first, so d is taken as a distance along the
            // unit normal.
            normal = normalizeOr0(d.normal);
            dist = dot(normal, p) - d.d;
            return true;
        }
        // dist and normal stay unset here, so callers must test the result before they read them.
        default:
            return false;
    }
}
}  // namespace clothdetail

// ---- cooking ----
bool ClothMeshDesc::isValid() const
{
    if (numVertices == 0 || numTriangles == 0 || points == nullptr || triangles == nullptr)
        return false;
    // A point is read as three packed floats, 12 bytes; a larger stride skips other vertex data.
    if (pointStrideBytes < 12)
        return false;
    bool small = (flags & kClothMesh16BitIndices) != 0;
    if (triangleStrideBytes < (small ? 6u : 12u))
        return false;
    if (small && numVertices > kClothMaxVertices16)
        return false;
    // Walks the corners as one flat run: t / 3 is the triangle and t % 3 its corner, so t = 7 is
    // corner 1 of triangle 2.
    for (uint32_t t = 0; t < numTriangles * 3; ++t)
    {
        const uint8_t* tri = static_cast<const uint8_t*>(triangles) + (t / 3) * triangleStrideBytes;
        uint32_t index;
        if (small)
        {
            // Copied bytewise because the stride need not keep the indices aligned.
            uint16_t s;
            std::memcpy(&s, tri + (t % 3) * 2, 2);
            index = s;
        }
        else
            std::memcpy(&index, tri + (t % 3) * 4, 4);
        // cookClothMesh copies indices without looking at them again and relies on this check.
        if (index >= numVertices)
            return false;
    }
    return true;
}

// Layout: tag, version, flags, vertex count and triangle count at 4 bytes each, then 12 bytes per
// point and 12 per triangle. Four vertices and two triangles make 20 + 48 + 24 = 92 bytes. Numbers
// are stored in the machine's own byte order. out is emptied even when the description is
// rejected.
bool cookClothMesh(const ClothMeshDesc& desc, std::vector<uint8_t>& out)
{
    out.clear();
    if (!desc.isValid())
        return false;
    auto put = [&out](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    put(clothdetail::kCookedTag, 4);
    put(&clothdetail::kCookedVersion, 4);
    // Flags are stored as given, including the 16-bit index flag, although the indices below are
    // widened to 32 bits.
    put(&desc.flags, 4);
    put(&desc.numVertices, 4);
    put(&desc.numTriangles, 4);
    // Points are packed tightly here, so the loader can copy them in one block.
    for (uint32_t i = 0; i < desc.numVertices; ++i)
        put(static_cast<const uint8_t*>(desc.points) + i * desc.pointStrideBytes, 12);
    bool small = (desc.flags & kClothMesh16BitIndices) != 0;
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
    {
        const uint8_t* tri = static_cast<const uint8_t*>(desc.triangles) + t * desc.triangleStrideBytes;
        for (int k = 0; k < 3; ++k)
        {
            uint32_t index;
            if (small)
            {
                uint16_t s;
                std::memcpy(&s, tri + k * 2, 2);
                index = s;
            }
            else
                std::memcpy(&index, tri + k * 4, 4);
            put(&index, 4);
        }
    }
    return true;
}

ClothMesh* createClothMesh(SDK& sdk, const uint8_t* data, size_t size)
{
    sdk.record("SDK.createClothMesh", &sdk, {float(size)});
    uint32_t header[4];
    // The size test must come before the tag and header are read; 20 bytes is the fixed header.
    if (data == nullptr || size < 20 || std::memcmp(data, clothdetail::kCookedTag, 4) != 0)
    {
        sdk.error("createClothMesh: not a cooked cloth mesh");
        return nullptr;
    }
    // After the tag: version, flags, vertex count, triangle count.
    std::memcpy(header, data + 4, 16);
    // Widened to 64 bits so that the size sum below cannot wrap with huge 32-bit counts.
    uint64_t vertices = header[2], triangles = header[3];
    // The size must match exactly: trailing bytes are refused as well as missing ones.
    if (header[0] != clothdetail::kCookedVersion || size != 20 + vertices * 12 + triangles * 12)
    {
        sdk.error("createClothMesh: unknown version or truncated data");
        return nullptr;
    }
    auto* mesh = new ClothMesh;
    mesh->flags = header[1];
    mesh->points.resize(vertices);
    std::memcpy(mesh->points.data(), data + 20, vertices * 12);
    mesh->triangles.resize(triangles * 3);
    std::memcpy(mesh->triangles.data(), data + 20 + vertices * 12, triangles * 12);
    // A matching size says nothing about index values, and the solver later indexes its arrays
    // with them unchecked.
    for (uint32_t index : mesh->triangles)
        if (index >= vertices)
        {
            sdk.error("createClothMesh: triangle index out of range");
            delete mesh;
            return nullptr;
        }
    return mesh;
}

bool releaseClothMesh(SDK& sdk, ClothMesh* mesh)
{
    sdk.record("SDK.releaseClothMesh", mesh, {});
    if (mesh == nullptr)
        return false;
    // Cloth's constructor and destructor keep this count; a cloth goes on reading its mesh's flags
    // while it steps.
    if (mesh->references != 0)
    {
        sdk.error("releaseClothMesh: the mesh is still used by cloths");
        return false;
    }
    delete mesh;
    return true;
}

// The quiet variant: it records and reports nothing, and false simply tells that there was no mesh
// or that it is still in use.
bool releaseUnusedClothMesh(ClothMesh* mesh)
{
    if (mesh == nullptr || mesh->references != 0)
        return false;
    delete mesh;
    return true;
}

// ---- descriptor ----
bool ClothDesc::isValid() const
{
    if (clothMesh == nullptr)
        return false;
    // The comparisons are written negated so that NaN, for which each comparison is false, is
    // rejected too.
    if (!(density > 0) || !(thickness >= 0) || !(selfCollisionThickness >= 0))
        return false;
    if (!(bendingStiffness >= 0 && bendingStiffness <= 1) || !(stretchingStiffness >= 0 && stretchingStiffness <= 1))
        return false;
    if (!(dampingCoefficient >= 0 && dampingCoefficient <= 1) || !(friction >= 0 && friction <= 1))
        return false;
    // Tear factors multiply the rest length. Below 1, an edge at rest would already count as
    // overstretched.
    if (!(pressure >= 0) || !(tearFactor >= 1) || !(attachmentTearFactor >= 1))
        return false;
    if (!(collisionResponseCoefficient >= 0) || !(attachmentResponseCoefficient >= 0 && attachmentResponseCoefficient <= 1))
        return false;
    if (solverIterations == 0 || !clothdetail::finite(externalAcceleration))
        return false;
    if (meshData.flags & kMeshData16BitIndices)
        if (meshData.maxVertices > kClothMaxVertices16 || meshData.maxParentIndices > kClothMaxVertices16)
            return false;
    // The buffer must hold at least the untorn mesh; tearing may then add vertices up to
    // capacity().
    if (meshData.verticesPos != nullptr && meshData.maxVertices < clothMesh->getNumVertices())
        return false;
    if (meshData.indices != nullptr && meshData.maxIndices < clothMesh->getNumTriangles() * 3)
        return false;
    return true;
}

// ---- the cloth ----
namespace clothdetail
{
struct Solver
{
    // A distance to hold between two particles. The same record serves stretch edges and the bend
    // links across them.
    struct Edge
    {
        uint32_t a, b;
        float rest;
    };
    struct Pin
    {
        // The particle's place in the shape's frame, taken when it was attached; solvePins maps it
        // back to the world with the shape's current pose.
        uint32_t particle;
        Vec3 local;
    };
    struct Attachment
    {
        // Not owned, and read again in each running step, so the shape has to be detached before
        // it is destroyed.
        Shape* shape;
        uint32_t flags;
        KitVector<Pin> pins;
    };

    // The cloth's own copy. Setters change it and the solver reads it directly, so a new value
    // counts from the next step.
    ClothDesc desc;
    Allocator& allocator;
    // pos and prev are in world space and rest is in mesh space. No velocity is stored: pos - prev
    // is the motion of the last step, so code that moves a particle decides by its handling of
    // prev whether it gains speed.
    KitVector<Vec3> pos, prev, rest, normals;
    // The particle a split vertex was copied from, or its own index for a vertex of the mesh.
    // After repeated splits it names the direct source, which may itself be a split vertex.
    KitVector<uint32_t> parent;
    KitVector<uint32_t> tris;
    KitVector<Edge> stretch, bend;
    // 1 for a particle held by an attachment. It acts as infinitely heavy in the constraints and
    // must be cleared whenever its pin is removed.
    KitVector<uint8_t> pinned;
    KitVector<Attachment> attachments;
    // Empty until the caller sets them; from then on they must grow along with pos.
    KitVector<Vec3> constrainPos, constrainNormal;
    KitVector<ClothConstrainCoefficients> coefficients;

    template<class T> KitVector<T> scratch() const { return KitVector<T>(KitAlloc<T>(allocator)); }
    explicit Solver(Allocator& a)
        : allocator(a), pos(KitAlloc<Vec3>(a)), prev(KitAlloc<Vec3>(a)), rest(KitAlloc<Vec3>(a)),
          normals(KitAlloc<Vec3>(a)), parent(KitAlloc<uint32_t>(a)), tris(KitAlloc<uint32_t>(a)),
          stretch(KitAlloc<Edge>(a)), bend(KitAlloc<Edge>(a)), pinned(KitAlloc<uint8_t>(a)),
          attachments(KitAlloc<Attachment>(a)), constrainPos(KitAlloc<Vec3>(a)), constrainNormal(KitAlloc<Vec3>(a)),
          coefficients(KitAlloc<ClothConstrainCoefficients>(a))
    {
    }
    // Signed, taken from the starting positions; used only when the mesh is closed.
    float restVolume = 0;
    // True when each edge is shared by exactly two triangles, which is what gives the enclosed
    // volume a meaning.
    bool closed = false;
    bool sleeping = false;
    float wakeCounter = 0.4f;

    uint32_t count() const { return static_cast<uint32_t>(pos.size()); }
    // 16-bit outputs address at most 65536 vertices; the caller's buffer
    // may hold fewer.
    uint32_t capacity() const
    {
        // The tightest limit wins: with 32-bit output, maxVertices 500 and maxParentIndices 400,
        // splitting stops at 400 particles. Without an output buffer its limit does not count.
        uint32_t cap = desc.meshData.verticesPos != nullptr ? desc.meshData.maxVertices : UINT32_MAX;
        if (desc.meshData.flags & kMeshData16BitIndices)
            cap = std::min(cap, kClothMaxVertices16);
        if (desc.meshData.parentIndices != nullptr)
            cap = std::min(cap, desc.meshData.maxParentIndices);
        return cap;
    }

    void buildConstraints()
    {
        // Every triangle edge as (low, high, triangle), sorted: equal edges sit together.
        struct EdgeUse
        {
            uint32_t a, b, t;
            bool operator<(const EdgeUse& o) const { return a != o.a ? a < o.a : b != o.b ? b < o.b : t < o.t; }
        };
        // Sorting a flat list of edge uses finds shared edges without a map. For triangles (0,1,2)
        // and (0,2,3) the six uses collapse to five stretch edges; 0-2 occurs twice, so its
        // opposite corners 1 and 3 get the one bend link.
        KitVector<EdgeUse> uses = scratch<EdgeUse>();
        uses.reserve(tris.size());
        for (uint32_t t = 0; t < tris.size() / 3; ++t)
            for (int k = 0; k < 3; ++k)
            {
                uint32_t a = tris[t * 3 + k], b = tris[t * 3 + (k + 1) % 3];
                // Ordering the ends makes an edge equal in both triangles, whichever way each one
                // runs along it.
                uses.push_back({std::min(a, b), std::max(a, b), t});
            }
        std::sort(uses.begin(), uses.end());
        stretch.clear();
        bend.clear();
        closed = !uses.empty();
        // The vertex of triangle t opposite the edge (a, b).
        auto opposite = [this](uint32_t t, uint32_t a, uint32_t b) {
            for (int k = 0; k < 3; ++k)
            {
                uint32_t v = tris[t * 3 + k];
                if (v != a && v != b)
                    return v;
            }
            // Reached only by a triangle that repeats a vertex.
            return a;
        };
        for (size_t i = 0; i < uses.size();)
        {
            size_t j = i;
            while (j < uses.size() && uses[j].a == uses[i].a && uses[j].b == uses[i].b)
                ++j;
            const uint32_t a = uses[i].a, b = uses[i].b;
            // Lengths come from the rest positions, not the current ones, so rebuilding after a
            // tear does not take the present stretch for the new rest state.
            stretch.push_back({a, b, length(rest[a] - rest[b])});
            // One use is a border; three or more have no single pair of opposite corners. Both
            // leave out the bend link and make the mesh open.
            if (j - i != 2)
                closed = false;
            else
            {
                uint32_t c = opposite(uses[i].t, a, b), d = opposite(uses[i + 1].t, a, b);
                // Two triangles over the same three vertices share their opposite corner, and a
                // link from a particle to itself would be useless.
                if (c != d)
                    bend.push_back({c, d, length(rest[c] - rest[d])});
            }
            i = j;
        }
    }

    float volume() const
    {
        // Sums the signed tetrahedra from the origin to each triangle. On a closed mesh the parts
        // outside cancel, so the place of the origin does not matter; triangles wound outwards
        // give a positive result.
        float v = 0;
        for (size_t t = 0; t < tris.size(); t += 3)
            v += dot(pos[tris[t]], cross(pos[tris[t + 1]], pos[tris[t + 2]])) / 6.0f;
        return v;
    }

    void computeNormals()
    {
        normals.assign(pos.size(), Vec3{});
        for (size_t t = 0; t < tris.size(); t += 3)
        {
            // Left unnormalised: the cross product is as long as twice the triangle's area, so
            // large triangles weigh more in the vertex normal.
            Vec3 n = cross(pos[tris[t + 1]] - pos[tris[t]], pos[tris[t + 2]] - pos[tris[t]]);
            for (int k = 0; k < 3; ++k)
                normals[tris[t + k]] = normals[tris[t + k]] + n;
        }
        for (Vec3& n : normals)
            n = normalizeOr0(n);
    }

    void solveDistance(const Edge& e, float stiffness)
    {
        // Weights act as inverse masses. A pinned end has 0 and stays put, and two pinned ends
        // leave nothing to correct.
        float wa = pinned[e.a] ? 0.0f : 1.0f, wb = pinned[e.b] ? 0.0f : 1.0f;
        if (wa + wb == 0)
            return;
        Vec3 d = pos[e.b] - pos[e.a];
        float l = length(d);
        // Coinciding ends give no direction to push them apart.
        if (l < 1e-12f)
            return;
        // Rest 1, length 1.5, both ends free, stiffness 1: the factor is 0.5 / (1.5 * 2) = 0.1667,
        // so each end moves 0.25 and the edge is back at 1. With one end pinned the free one moves
        // the full 0.5. Stiffness applies per pass: at 0.5 a lone edge loses half its error each
        // time, so more iterations make stiffer cloth.
        Vec3 corr = d * ((l - e.rest) / (l * (wa + wb)) * stiffness);
        pos[e.a] = pos[e.a] + corr * wa;
        pos[e.b] = pos[e.b] - corr * wb;
    }

    void solvePressure()
    {
        // Pressure scales the target volume: 1 holds the starting volume, 1.5 aims for half as
        // much again.
        float target = restVolume * desc.pressure;
        KitVector<Vec3> grad = scratch<Vec3>();
        grad.assign(pos.size(), Vec3{});
        for (size_t t = 0; t < tris.size(); t += 3)
        {
            Vec3 a = pos[tris[t]], b = pos[tris[t + 1]], c = pos[tris[t + 2]];
            // The derivative of the triangle's a . (b x c) / 6 with respect to each corner; summed
            // over the triangles it shows how the volume changes as a particle moves.
            grad[tris[t]] = grad[tris[t]] + cross(b, c) * (1.0f / 6);
            grad[tris[t + 1]] = grad[tris[t + 1]] + cross(c, a) * (1.0f / 6);
            grad[tris[t + 2]] = grad[tris[t + 2]] + cross(a, b) * (1.0f / 6);
        }
        float sum = 0;
        // Pinned particles are left out since they will not move; counting them would make the
        // step below too small.
        for (size_t i = 0; i < pos.size(); ++i)
            if (!pinned[i])
                sum += dot(grad[i], grad[i]);
        if (sum < 1e-12f)
            return;
        // One linearised step: moving the free particles by grad * s changes the volume by about s
        // * sum, which is the missing amount. Later solver passes take up what remains.
        float s = (target - volume()) / sum;
        for (size_t i = 0; i < pos.size(); ++i)
            if (!pinned[i])
                pos[i] = pos[i] + grad[i] * s;
    }

    void solveConstrainPositions()
    {
        // Does nothing until both targets and coefficients are set for the full particle count.
        // Normals are optional; without one the collision sphere is skipped.
        if (constrainPos.size() != pos.size() || coefficients.size() != pos.size())
            return;
        for (size_t i = 0; i < pos.size(); ++i)
        {
            const ClothConstrainCoefficients& c = coefficients[i];
            Vec3 n = i < constrainNormal.size() ? constrainNormal[i] : Vec3{};
            // The collision sphere behind the target along its normal.
            if (c.collisionSphereDistance > 0 && c.collisionSphereRadius > 0 && dot(n, n) > 0)
            {
                // With the target at the origin, n = (0, 1, 0), distance 2 and radius 1.5, the
                // centre is (0, -2, 0). A particle at (0, -1, 0) is 1 away from it and is lifted
                // to (0, -0.5, 0), so straight behind the target it can sink by 2 - 1.5. The
                // normal is expected to have unit length.
                Vec3 centre = constrainPos[i] - n * c.collisionSphereDistance;
                Vec3 r = pos[i] - centre;
                float l = length(r);
                if (l < c.collisionSphereRadius)
                    pos[i] = centre + (l > 1e-12f ? r * (1.0f / l) : n) * c.collisionSphereRadius;
            }
            // A negative limit counts as 0, which puts the particle right on its target. This runs
            // after the sphere, so the distance limit wins where they disagree.
            float maxDistance = std::max(0.0f, c.maxDistance);
            Vec3 r = pos[i] - constrainPos[i];
            float l = length(r);
            if (l > maxDistance)
                pos[i] = constrainPos[i] + (l > 1e-12f ? r * (maxDistance / l) : Vec3{});
        }
    }

    void solvePins()
    {
        // Positions are overwritten without regard to the constraints, so step() calls this at the
        // start of each pass and again after collision, to undo what other steps did to pinned
        // particles.
        for (Attachment& a : attachments)
        {
            Pose pose = a.shape->getGlobalPose();
            for (const Pin& p : a.pins)
                pos[p.particle] = toWorld(pose, p.local);
        }
    }

    void collide(Scene& scene, float dt)
    {
        float thickness = desc.thickness;
        // Needs at least one particle; step() returns earlier for an empty cloth.
        Vec3 lo = pos[0], hi = pos[0];
        for (const Vec3& p : pos)
        {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        for (const auto& actor : scene.getActors())
            for (const auto& shape : actor->getShapes())
            {
                const ShapeDesc& d = shape->desc();
                // Compares the whole mask, so a shape with just some of the trigger bits still
                // collides.
                if ((d.flags & kShapeTrigger) == kShapeTrigger)
                    continue;
                if (!scene.getGroupCollisionFlag(desc.collisionGroup, d.group))
                    continue;
                // Planes are unbounded and skip the box test. For other shapes the cloth's box,
                // widened by the thickness, rules out shapes that cannot touch it before the loop
                // over particles.
                if (d.type != ShapeType::Plane)
                {
                    Bounds b = shape->getWorldBounds();
                    if (b.min.x > hi.x + thickness || b.max.x < lo.x - thickness || b.min.y > hi.y + thickness ||
                        b.max.y < lo.y - thickness || b.min.z > hi.z + thickness || b.max.z < lo.z - thickness)
                        continue;
                }
                Pose pose = shape->getGlobalPose();
                Vec3 push{};
                for (size_t i = 0; i < pos.size(); ++i)
                {
                    if (pinned[i])
                        continue;
                    float dist;
                    Vec3 n;
                    if (!shapeDistance(d, toLocal(pose, pos[i]), dist, n) || dist >= thickness)
                        continue;
                    Vec3 nw = rotate(pose.q, n);
                    // Moves the particle out to exactly the cloth's thickness: with thickness 0.01
                    // and dist -0.02 it goes 0.03 along the normal.
                    Vec3 corr = nw * (thickness - dist);
                    pos[i] = pos[i] + corr;
                    // Friction: take away part of the tangential motion.
                    Vec3 v = pos[i] - prev[i];
                    Vec3 vt = v - nw * dot(v, nw);
                    // Shifting prev towards pos shortens the implied velocity. Friction 0.25
                    // leaves three quarters of the sliding motion and 1 stops it; motion along the
                    // normal is untouched.
                    prev[i] = prev[i] + vt * desc.friction;
                    // The opposite of the corrections, gathered over the particles so that the
                    // body gets one force per shape.
                    push = push - corr;
                }
                if ((desc.flags & kClothCollisionTwoWay) && actor->isDynamic() && dt > 0)
                {
                    float particleMass = desc.density / float(pos.size());
                    // A displacement divided by dt squared is an acceleration: 0.001 at dt = 0.01
                    // gives 10. Times the particle's mass it becomes the force on the body.
                    actor->addForce(push * (desc.collisionResponseCoefficient * particleMass / (dt * dt)));
                }
            }
    }

    // Splits vertex a of an overstretched edge (a, b): the triangles on b's
    // side of the plane through a across the edge take a new vertex.
    bool split(uint32_t a, uint32_t b)
    {
        // Checked before anything changes, so a refused split leaves the mesh as it was.
        if (count() >= capacity())
            return false;
        Vec3 n = pos[b] - pos[a];
        KitVector<size_t> moving = scratch<size_t>();
        // Counts the triangles around a, to compare with those that would move.
        size_t using_ = 0;
        for (size_t t = 0; t < tris.size(); t += 3)
        {
            int k = tris[t] == a ? 0 : tris[t + 1] == a ? 1 : tris[t + 2] == a ? 2 : -1;
            if (k < 0)
                continue;
            ++using_;
            Vec3 centroid = (pos[tris[t]] + pos[tris[t + 1]] + pos[tris[t + 2]]) * (1.0f / 3);
            // Stores the slot in tris that holds a, not the triangle, so the rewiring below
            // replaces just that corner.
            if (dot(centroid - pos[a], n) > 0)
                moving.push_back(t + k);
        }
        // If no triangle or all of them lie on b's side, a new vertex would separate nothing and
        // merely leave a particle unused.
        if (moving.empty() || moving.size() == using_)
            return false;
        uint32_t v = count();
        // The copy starts at the same place with the same motion, and the two sides drift apart in
        // later steps. Each per-particle array must gain its entry here; a new array of that kind
        // needs one as well.
        pos.push_back(pos[a]);
        prev.push_back(prev[a]);
        rest.push_back(rest[a]);
        normals.push_back(normals[a]);
        parent.push_back(a);
        pinned.push_back(0);
        for (size_t slot : moving)
            tris[slot] = v;
        // Arrays the caller has not set stay empty. Those in use must keep the size of pos, or
        // solveConstrainPositions would stop working after the first tear.
        if (!constrainPos.empty())
            constrainPos.push_back(constrainPos[a]);
        if (!constrainNormal.empty())
            constrainNormal.push_back(constrainNormal[a]);
        if (!coefficients.empty())
            coefficients.push_back(coefficients[a]);
        return true;
    }

    void tear()
    {
        // Lets a particle be tried for a split once per step. The stretch list still describes the
        // mesh from before the loop, so repeated splits at one particle would work from outdated
        // edges.
        KitVector<uint8_t> touched = scratch<uint8_t>();
        touched.assign(pos.size(), 0);
        bool any = false;
        for (const Edge& e : stretch)
        {
            // With rest length 0.1 and tear factor 1.5, an edge gives way above 0.15. Edges
            // without rest length cannot tear.
            if (e.rest <= 0 || length(pos[e.b] - pos[e.a]) <= e.rest * desc.tearFactor)
                continue;
            // Splits the free end; if both ends are pinned, the test below skips the edge.
            uint32_t a = pinned[e.a] ? e.b : e.a, b = a == e.a ? e.b : e.a;
            if (a >= touched.size() || touched[a] || pinned[a])
                continue;
            touched[a] = 1;
            any |= split(a, b);
        }
        if (any)
        {
            pinned.resize(pos.size(), 0);
            // Splits changed tris, so both edge lists are rebuilt, but only after the loop that
            // walks over stretch.
            buildConstraints();
            // A torn mesh is no longer closed; pressure has nothing to hold.
            closed = false;
        }
    }

    void tearAttachments()
    {
        for (Attachment& a : attachments)
        {
            if (!(a.flags & kClothAttachmentTearable))
                continue;
            // The index advances only when nothing was erased, as erasing moves the next pin into
            // slot k. An attachment that lost its last pin stays in the list and is still counted
            // by getAttachmentCount.
            for (size_t k = 0; k < a.pins.size();)
            {
                uint32_t p = a.pins[k].particle;
                bool torn = false;
                for (const Edge& e : stretch)
                    if ((e.a == p || e.b == p) && e.rest > 0 &&
                        length(pos[e.b] - pos[e.a]) > e.rest * desc.attachmentTearFactor)
                        torn = true;
                if (torn)
                {
                    // Frees the particle together with its pin; left at 1, it would hang in place
                    // with nothing moving it.
                    pinned[p] = 0;
                    a.pins.erase(a.pins.begin() + long(k));
                }
                else
                    ++k;
            }
        }
    }

    void pullAttachments(float dt)
    {
        // Two-way attachments pull their shape's body with the stretch they hold.
        for (Attachment& a : attachments)
        {
            if (!(a.flags & kClothAttachmentTwoWay) || !a.shape->getActor().isDynamic() || dt <= 0)
                continue;
            Vec3 pull{};
            for (const Pin& p : a.pins)
                for (const Edge& e : stretch)
                {
                    // Looks for the edges that end at this pin. An edge between two pins of one
                    // attachment is met from both ends in opposite directions and cancels out.
                    if (e.a != p.particle && e.b != p.particle)
                        continue;
                    uint32_t o = e.a == p.particle ? e.b : e.a;
                    Vec3 d = pos[o] - pos[p.particle];
                    float l = length(d);
                    // Only stretched edges pull; slack ones exert nothing on the body.
                    if (l > e.rest && l > 1e-12f)
                        pull = pull + d * ((l - e.rest) / l);
                }
            float particleMass = desc.density / float(pos.size());
            a.shape->getActor().addForce(pull * (desc.attachmentResponseCoefficient * particleMass / (dt * dt)));
        }
    }

    void writeOut()
    {
        const ClothMeshData& m = desc.meshData;
        // Normals and the reported count use the same limit as the positions.
        uint32_t n = std::min(count(), m.verticesPos != nullptr ? m.maxVertices : count());
        if (m.verticesPos != nullptr)
            for (uint32_t i = 0; i < n; ++i)
                std::memcpy(static_cast<uint8_t*>(m.verticesPos) + i * m.verticesPosByteStride, &pos[i], 12);
        if (m.verticesNormal != nullptr)
            for (uint32_t i = 0; i < n; ++i)
                std::memcpy(static_cast<uint8_t*>(m.verticesNormal) + i * m.verticesNormalByteStride, &normals[i], 12);
        if (m.numVerticesPtr != nullptr)
            *m.numVerticesPtr = n;
        bool small = (m.flags & kMeshData16BitIndices) != 0;
        // Zero without an index buffer, so the loop below is skipped and a count of 0 is reported.
        uint32_t ni = std::min<uint32_t>(uint32_t(tris.size()), m.indices != nullptr ? m.maxIndices : 0);
        for (uint32_t i = 0; i < ni; ++i)
        {
            // The stride is per index, not per triangle.
            uint8_t* out = static_cast<uint8_t*>(m.indices) + i * m.indicesByteStride;
            if (small)
            {
                uint16_t s = static_cast<uint16_t>(tris[i]);
                std::memcpy(out, &s, 2);
            }
            else
                std::memcpy(out, &tris[i], 4);
        }
        if (m.numIndicesPtr != nullptr)
            *m.numIndicesPtr = ni;
        if (m.parentIndices != nullptr)
        {
            uint32_t np = std::min(count(), m.maxParentIndices);
            for (uint32_t i = 0; i < np; ++i)
            {
                uint8_t* out = static_cast<uint8_t*>(m.parentIndices) + i * m.parentIndicesByteStride;
                if (small)
                {
                    uint16_t s = static_cast<uint16_t>(parent[i]);
                    std::memcpy(out, &s, 2);
                }
                else
                    std::memcpy(out, &parent[i], 4);
            }
            if (m.numParentIndicesPtr != nullptr)
                *m.numParentIndicesPtr = np;
        }
    }
    void init(const ClothDesc& d)
    {
        desc = d;
        const ClothMesh& mesh = *d.clothMesh;
        for (const Vec3& p : mesh.points)
        {
            // Particles are simulated in world space, while rest keeps the mesh's own coordinates.
            // A rigid pose leaves lengths unchanged, so rest lengths fit both.
            pos.push_back(toWorld(d.globalPose, p));
            rest.push_back(p);
        }
        // Equal positions mean that the cloth starts without velocity.
        prev = pos;
        tris.assign(mesh.triangles.begin(), mesh.triangles.end());
        parent.resize(pos.size());
        for (uint32_t i = 0; i < parent.size(); ++i)
            parent[i] = i;
        pinned.assign(pos.size(), 0);
        // Needs tris and rest to be filled; the volume after it needs pos.
        buildConstraints();
        restVolume = volume();
        wakeCounter = d.wakeUpCounter;
        // A counter of zero or less creates the cloth asleep, and it then waits for wakeUp.
        sleeping = d.wakeUpCounter <= 0;
        // The caller's buffers hold the first results after the first step.
        computeNormals();
    }

    void attach(Shape* shape, uint32_t attachmentFlags)
    {
        // Chooses its particles once, from where cloth and shape are at this moment: those inside
        // the shape or within the cloth's thickness of it. Particles that come near later are not
        // added.
        Attachment a{shape, attachmentFlags, scratch<Pin>()};
        Pose pose = shape->getGlobalPose();
        for (uint32_t i = 0; i < count(); ++i)
        {
            float dist;
            Vec3 n;
            Vec3 local = toLocal(pose, pos[i]);
            // A particle already pinned stays with its earlier attachment, so two shapes do not
            // fight over it.
            if (pinned[i] || !shapeDistance(shape->desc(), local, dist, n) || dist > desc.thickness)
                continue;
            pinned[i] = 1;
            a.pins.push_back({i, local});
        }
        // Stored even if no particle was near enough; detachFromShape removes it like the others.
        attachments.push_back(std::move(a));
    }

    void step(Scene& scene, float dt, const Vec3& gravity)
    {
        // When nothing runs, the caller's buffers keep the last results. Writing the test as !(dt
        // > 0) also stops a NaN step, and later code divides by dt.
        if (sleeping || (desc.flags & kClothStatic) || !(dt > 0) || pos.empty())
            return;
        Vec3 a = desc.externalAcceleration;
        if (desc.flags & kClothGravity)
            a = a + gravity;
        float keep = 1;
        // Full damping is reached at steps of 0.1 and longer. With coefficient 0.5 and dt = 0.02,
        // keep = 1 - 0.5 * 0.2 = 0.9.
        if (desc.flags & kClothDamping)
            keep = 1 - std::min(1.0f, desc.dampingCoefficient) * std::min(1.0f, dt * 10);
        for (uint32_t i = 0; i < count(); ++i)
        {
            if (pinned[i])
                continue;
            // Verlet integration: v is the displacement of the last step, not a speed, and prev
            // must be saved before pos changes. From rest under -9.81 at dt = 0.02 the first step
            // moves a particle by -9.81 * 0.0004 = -0.0039.
            Vec3 v = pos[i] - prev[i];
            prev[i] = pos[i];
            pos[i] = pos[i] + v * keep + a * (dt * dt);
        }
        // A mesh wound inwards has a negative rest volume and gets no pressure.
        bool pressure = (desc.flags & kClothPressure) && closed && restVolume > 0;
        bool bending = (desc.flags & kClothBending) != 0;
        // Each constraint disturbs the others, so the passes are repeated to approach a common
        // solution. The caller's targets come last in a pass and so have the final word in it.
        for (uint32_t it = 0; it < desc.solverIterations; ++it)
        {
            solvePins();
            for (const auto& e : stretch)
                solveDistance(e, desc.stretchingStiffness);
            if (bending)
                for (const auto& e : bend)
                    solveDistance(e, desc.bendingStiffness);
            if (pressure)
                solvePressure();
            solveConstrainPositions();
        }
        // Runs once, after the constraints, so that they cannot pull particles back into a shape
        // within the same step.
        if (!(desc.flags & kClothDisableCollision))
            collide(scene, dt);
        solvePins();
        // Must come before tearAttachments, so that a pin about to tear still passes its pull to
        // the body.
        pullAttachments(dt);
        // Comes before tear(), which does not split pinned particles; one released here can be
        // split in the same step.
        tearAttachments();
        // Both the cloth and its mesh must allow tearing.
        if ((desc.flags & kClothTearable) && (desc.clothMesh->flags & kClothMeshTearable))
            tear();
        // Sleep once the wake counter ran out and nothing moves.
        float maxSpeed2 = 0;
        for (uint32_t i = 0; i < count(); ++i)
        {
            Vec3 v = (pos[i] - prev[i]) * (1.0f / dt);
            maxSpeed2 = std::max(maxSpeed2, dot(v, v));
        }
        float threshold = desc.sleepLinearVelocity >= 0 ? desc.sleepLinearVelocity * desc.sleepLinearVelocity
                                                        : scene.getSDK().getParameter(kParamSleepLinear);
        // Movement refills the counter to at least its starting value; quiet steps use it up. At
        // 0.4 and dt = 0.02 the cloth falls asleep after about 20 quiet steps in a row.
        if (maxSpeed2 > threshold)
            wakeCounter = std::max(wakeCounter, desc.wakeUpCounter);
        else if ((wakeCounter -= dt) <= 0)
            sleeping = true;
        // After tearing, so that normals and output include the new vertices and changed
        // triangles.
        computeNormals();
        writeOut();
    }
};
}  // namespace clothdetail

// ---- the cloth's calls ----
struct ClothImpl : clothdetail::Solver
{
    using Solver::Solver;
};

// The solver is built by placement new in memory from the SDK's allocator, so it must be taken
// down by hand in the destructor and not with delete.
Cloth::Cloth(Scene& scene, const ClothDesc& desc)
    : userData(desc.userData), scene_(&scene),
      impl_(new (scene.getSDK().allocator().malloc(sizeof(ClothImpl))) ClothImpl(scene.getSDK().allocator()))
{
    impl_->init(desc);
    // Keeps releaseClothMesh from deleting the mesh while this cloth uses it.
    ++desc.clothMesh->references;
}

Cloth::~Cloth()
{
    --impl_->desc.clothMesh->references;
    // Taken out first: the reference is a member of the solver, which no longer exists when its
    // memory is freed.
    Allocator& allocator = impl_->allocator;
    impl_->~ClothImpl();
    allocator.free(impl_);
}

ClothMesh* Cloth::getClothMesh() const { return impl_->desc.clothMesh; }

// Makes a recorded setter and a plain getter for one field of the solver's descriptor. #Set joins
// the literal before it, giving for example "Cloth.setFriction".
#define VELMO_CLOTH_PARAM(Set, Get, field)                                  \
    void Cloth::Set(float v)                                                \
    {                                                                       \
        scene_->getSDK().record("Cloth." #Set, this, {v});                  \
        impl_->desc.field = v;                                              \
    }                                                                       \
    float Cloth::Get() const { return impl_->desc.field; }
VELMO_CLOTH_PARAM(setBendingStiffness, getBendingStiffness, bendingStiffness)
VELMO_CLOTH_PARAM(setStretchingStiffness, getStretchingStiffness, stretchingStiffness)
VELMO_CLOTH_PARAM(setDampingCoefficient, getDampingCoefficient, dampingCoefficient)
VELMO_CLOTH_PARAM(setThickness, getThickness, thickness)
VELMO_CLOTH_PARAM(setSelfCollisionThickness, getSelfCollisionThickness, selfCollisionThickness)
VELMO_CLOTH_PARAM(setFriction, getFriction, friction)
VELMO_CLOTH_PARAM(setPressure, getPressure, pressure)
VELMO_CLOTH_PARAM(setTearFactor, getTearFactor, tearFactor)
VELMO_CLOTH_PARAM(setAttachmentTearFactor, getAttachmentTearFactor, attachmentTearFactor)
VELMO_CLOTH_PARAM(setCollisionResponseCoefficient, getCollisionResponseCoefficient, collisionResponseCoefficient)
VELMO_CLOTH_PARAM(setAttachmentResponseCoefficient, getAttachmentResponseCoefficient, attachmentResponseCoefficient)
#undef VELMO_CLOTH_PARAM

void Cloth::setExternalAcceleration(const Vec3& a)
{
    scene_->getSDK().record("Cloth.setExternalAcceleration", this, {a.x, a.y, a.z});
    // A single infinite or NaN component would reach the positions of the free particles in the
    // next step and spread through the constraints.
    if (!clothdetail::finite(a))
    {
        scene_->getSDK().error("Cloth::setExternalAcceleration: not a finite vector");
        return;
    }
    impl_->desc.externalAcceleration = a;
}
Vec3 Cloth::getExternalAcceleration() const { return impl_->desc.externalAcceleration; }
void Cloth::setFlags(uint32_t flags)
{
    scene_->getSDK().record("Cloth.setFlags", this, {float(flags)});
    // Replaces the whole set of flags, so a caller changing one bit must start from getFlags().
    impl_->desc.flags = flags;
}
uint32_t Cloth::getFlags() const { return impl_->desc.flags; }
float Cloth::getDensity() const { return impl_->desc.density; }
void Cloth::setGroup(uint16_t group)
{
    scene_->getSDK().record("Cloth.setGroup", this, {float(group)});
    impl_->desc.collisionGroup = group;
}
uint16_t Cloth::getGroup() const { return impl_->desc.collisionGroup; }

void Cloth::attachToShape(Shape* shape, uint32_t attachmentFlags)
{
    scene_->getSDK().record("Cloth.attachToShape", this, {float(attachmentFlags)});
    if (shape == nullptr)
    {
        scene_->getSDK().error("Cloth::attachToShape: no shape");
        return;
    }
    impl_->attach(shape, attachmentFlags);
}

void Cloth::detachFromShape(Shape* shape)
{
    scene_->getSDK().record("Cloth.detachFromShape", this, {});
    auto& list = impl_->attachments;
    // Removes each attachment to this shape, as the same shape may have been attached more than
    // once.
    for (auto it = list.begin(); it != list.end();)
        if (it->shape == shape)
        {
            // Released particles take part in integration and collision again from the next step.
            for (const auto& p : it->pins)
                impl_->pinned[p.particle] = 0;
            it = list.erase(it);
        }
        else
            ++it;
}
size_t Cloth::getAttachmentCount() const { return impl_->attachments.size(); }

void Cloth::wakeUp(float wakeCounter)
{
    scene_->getSDK().record("Cloth.wakeUp", this, {wakeCounter});
    impl_->sleeping = false;
    // Sets the time the cloth stays awake without moving; movement in a step can raise it again.
    impl_->wakeCounter = wakeCounter;
}
void Cloth::putToSleep()
{
    scene_->getSDK().record("Cloth.putToSleep", this, {});
    impl_->sleeping = true;
    impl_->wakeCounter = 0;
    // Drops the remaining motion, so a later wakeUp starts from rest.
    impl_->prev = impl_->pos;
}
bool Cloth::isSleeping() const { return impl_->sleeping; }
uint32_t Cloth::getNumberOfParticles() const { return impl_->count(); }

void Cloth::getPositions(void* out, uint32_t byteStride) const
{
    // out needs room for getNumberOfParticles() entries at the given stride, and that number grows
    // as the cloth tears.
    for (uint32_t i = 0; i < impl_->count(); ++i)
        std::memcpy(static_cast<uint8_t*>(out) + i * byteStride, &impl_->pos[i], 12);
}

namespace clothdetail
{
void readStrided(KitVector<Vec3>& to, uint32_t count, const void* in, uint32_t byteStride)
{
    to.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(&to[i], static_cast<const uint8_t*>(in) + i * byteStride, 12);
}
}  // namespace clothdetail

void Cloth::setPositions(const void* in, uint32_t byteStride)
{
    scene_->getSDK().record("Cloth.setPositions", this, {float(byteStride)});
    if (in == nullptr)
        return;
    // Expects one position per current particle, split ones included.
    clothdetail::readStrided(impl_->pos, impl_->count(), in, byteStride);
    // Without this the jump would count as one step's motion and fling the cloth onwards.
    impl_->prev = impl_->pos;
}
void Cloth::setConstrainPositions(const void* in, uint32_t byteStride)
{
    scene_->getSDK().record("Cloth.setConstrainPositions", this, {float(byteStride)});
    // Read at the current particle count, which solveConstrainPositions requires; split() extends
    // the array later.
    if (in != nullptr)
        clothdetail::readStrided(impl_->constrainPos, impl_->count(), in, byteStride);
}
void Cloth::setConstrainNormals(const void* in, uint32_t byteStride)
{
    scene_->getSDK().record("Cloth.setConstrainNormals", this, {float(byteStride)});
    if (in != nullptr)
        clothdetail::readStrided(impl_->constrainNormal, impl_->count(), in, byteStride);
}
void Cloth::setConstrainCoefficients(const ClothConstrainCoefficients* in, uint32_t byteStride)
{
    // Only maxDistance goes into the record, while the full coefficients are copied below. A null
    // call is recorded with an empty list before it returns.
    std::vector<float> values;
    if (in != nullptr)
        for (uint32_t i = 0; i < impl_->count(); ++i)
            values.push_back(reinterpret_cast<const ClothConstrainCoefficients*>(reinterpret_cast<const uint8_t*>(in) + i * byteStride)->maxDistance);
    scene_->getSDK().record("Cloth.setConstrainCoefficients", this, std::move(values));
    if (in == nullptr)
        return;
    impl_->coefficients.resize(impl_->count());
    for (uint32_t i = 0; i < impl_->count(); ++i)
        std::memcpy(&impl_->coefficients[i], reinterpret_cast<const uint8_t*>(in) + i * byteStride, sizeof(ClothConstrainCoefficients));
}

void Cloth::step(float dt, const Vec3& gravity) { impl_->step(*scene_, dt, gravity); }

namespace clothdetail
{
void destroyCloth(Cloth* cloth)
{
    // Fetched through the cloth, so it has to be read before the destructor runs.
    Allocator& allocator = cloth->getScene().getSDK().allocator();
    cloth->~Cloth();
    allocator.free(cloth);
}
}  // namespace clothdetail

// ---- the scene's cloths ----
Cloth* createCloth(Scene& scene, const ClothDesc& desc)
{
    scene.getSDK().record("Scene.createCloth", &scene, {float(desc.flags), float(desc.collisionGroup)});
    if (!desc.isValid())
    {
        scene.getSDK().error("createCloth: invalid cloth description");
        return nullptr;
    }
    Allocator& allocator = scene.getSDK().allocator();
    // Built completely before the lock is taken, so other threads find only finished cloths in the
    // registry.
    auto* cloth = new (allocator.malloc(sizeof(Cloth))) Cloth(scene, desc);
    std::lock_guard<std::mutex> lock(clothdetail::registryMutex());
    clothdetail::registry()[&scene].cloths.push_back(cloth);
    return cloth;
}

void releaseCloth(Scene& scene, Cloth* cloth)
{
    scene.getSDK().record("Scene.releaseCloth", cloth, {});
    std::lock_guard<std::mutex> lock(clothdetail::registryMutex());
    auto it = clothdetail::registry().find(&scene);
    if (cloth == nullptr || it == clothdetail::registry().end())
        return;
    auto& list = it->second.cloths;
    // Compares addresses without reading the cloth, so an unknown pointer ends in an error and is
    // not destroyed.
    auto found = std::find(list.begin(), list.end(), cloth);
    if (found == list.end())
    {
        scene.getSDK().error("releaseCloth: the cloth is not in this scene");
        return;
    }
    list.erase(found);
    // Runs while the lock is held, so a cloth's destructor must not call back into the registry
    // functions.
    clothdetail::destroyCloth(cloth);
    // Must stay last: list lives inside the erased entry.
    if (list.empty())
        clothdetail::registry().erase(it);
}

bool hasCloth(const Scene* scene, const Cloth* cloth)
{
    // Compares addresses only, so it can also be asked about a cloth that has already been
    // released.
    std::lock_guard<std::mutex> lock(clothdetail::registryMutex());
    auto it = clothdetail::registry().find(scene);
    return it != clothdetail::registry().end() &&
           std::find(it->second.cloths.begin(), it->second.cloths.end(), cloth) != it->second.cloths.end();
}

const std::vector<Cloth*>& getCloths(const Scene& scene)
{
    std::lock_guard<std::mutex> lock(clothdetail::registryMutex());
    auto it = clothdetail::registry().find(&scene);
    // The reference is used after the lock is gone. It holds until this scene's list changes or
    // its entry is erased; entries of other scenes do not disturb it, since map nodes stay in
    // place.
    return it == clothdetail::registry().end() ? clothdetail::kNoCloths : it->second.cloths;
}

namespace clothdetail
{
// Gravity per scene outlives its cloth list: kept apart.
std::map<const Scene*, Vec3>& gravities()
{
    // releaseCloth leaves the value alone when the last cloth goes, so cloths created later still
    // get it; releaseSceneCloths removes it.
    static std::map<const Scene*, Vec3> g;
    return g;
}
}  // namespace clothdetail

void setClothSceneGravity(Scene& scene, const Vec3& gravity)
{
    scene.getSDK().record("Scene.setClothGravity", &scene, {gravity.x, gravity.y, gravity.z});
    std::lock_guard<std::mutex> lock(clothdetail::registryMutex());
    clothdetail::gravities()[&scene] = gravity;
}

Vec3 getClothSceneGravity(const Scene& scene)
{
    std::lock_guard<std::mutex> lock(clothdetail::registryMutex());
    auto it = clothdetail::gravities().find(&scene);
    // A scene without its own cloth gravity follows the scene's gravity, read afresh with each
    // call.
    return it == clothdetail::gravities().end() ? scene.getGravity() : it->second;
}

void stepCloths(Scene& scene, float dt)
{
    // Asked for before the lock below, because it takes the same mutex itself.
    Vec3 g = getClothSceneGravity(scene);
    std::vector<Cloth*> cloths;
    {
        std::lock_guard<std::mutex> lock(clothdetail::registryMutex());
        auto it = clothdetail::registry().find(&scene);
        if (it == clothdetail::registry().end())
            return;
        // Steps work on a copy, so the mutex is not held during the simulation. The cloths must
        // stay alive until the loop ends.
        cloths = it->second.cloths;
    }
    for (Cloth* c : cloths)
        c->step(dt, g);
}

void releaseSceneCloths(Scene& scene)
{
    std::vector<Cloth*> cloths;
    {
        std::lock_guard<std::mutex> lock(clothdetail::registryMutex());
        // Removed even if the scene has no cloths, so a later scene at the same address does not
        // inherit the value.
        clothdetail::gravities().erase(&scene);
        auto it = clothdetail::registry().find(&scene);
        if (it == clothdetail::registry().end())
            return;
        // Takes the cloths out under the lock and destroys them after it is released; by then no
        // lookup can find them.
        cloths.swap(it->second.cloths);
        clothdetail::registry().erase(it);
    }
    for (Cloth* c : cloths)
        clothdetail::destroyCloth(c);
}

namespace clothdetail
{
// Scenes step their cloths after each simulate and drop them when released.
struct InstallSceneHooks
{
    // Works through pointers, so the scene code can call the cloth functions without naming them.
    InstallSceneHooks()
    {
        g_SceneStepClothsHook = &stepCloths;
        g_SceneReleaseClothsHook = &releaseSceneCloths;
    }
};
// Exists for its constructor, which sets the hooks during static initialisation.
const InstallSceneHooks s_InstallSceneHooks;
}  // namespace clothdetail
}  // namespace physics3d
