/*
 * Holds the settings of a cloth, builds its particle and render buffers from the source mesh and
 * looks after the kit cloth that runs on them. SetupMeshData welds mesh vertices into particles
 * and sizes the buffers; FillClothDesc then cooks them and hands their addresses to the kit, so it
 * has to come second. Setters store a value and pass it to a live cloth, except the accelerations,
 * which wait for FixedUpdate. Disabling works through a suspend count that puts the kit cloth to
 * sleep and wakes it again. After a tear, UpdateTornMesh brings the render data back in line with
 * the particles.
 */
#include "Runtime/Physics/Cloth.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Velmo::Cloth)

void RegisterClothClass() { DeclareClass<Velmo::Cloth>(); }

namespace ClothRandom
{
namespace
{
// State of a xorshift generator shared by all cloths. It must not become all zero, since the
// generator would then return nothing but zeros.
UInt32 s_X = 1, s_Y = 0x6C078966, s_Z = 0x714ACB3F, s_W = 0xDBFFE6DC;
bool s_Installed = false;
}  // namespace

// Restores the starting state, so the sequence of random accelerations begins anew at class
// initialization and after each scene load.
void Reset()
{
    s_X = 1;
    s_Y = 0x6C078966;
    s_Z = 0x714ACB3F;
    s_W = 0xDBFFE6DC;
}

// One xorshift step: the oldest word is mixed into the newest and the other words move down. The
// low 23 bits are scaled by about 2^-23 to a value from 0 to about 1; bits of 0x400000, for
// instance, give about 0.5.
float Next()
{
    UInt32 t = s_X ^ (s_X << 11);
    s_X = s_Y;
    s_Y = s_Z;
    s_Z = s_W;
    s_W = s_W ^ (s_W >> 19) ^ t ^ (t >> 8);
    return float(s_W & 0x7FFFFF) * 1.192093e-7f;
}

void InstallLevelLoadReset()
{
    // Guards against a second registration, which would put Reset in the callback list twice.
    if (s_Installed)
        return;
    s_Installed = true;
    GetGlobalCallbacks().lists[kDidLoadSceneCallbacks].Register(&Reset);
}
}  // namespace ClothRandom

// Zero and negative input is reported and comes back as 0, so callers must still expect a 0 from
// it.
float ClothRequirePositive(float value)
{
    if (value <= 0.0f)
    {
        ErrorString("value must be greater than 0");
        return 0.0f;
    }
    return value;
}

float ClothRequireNonNegative(float value)
{
    if (value < 0.0f)
    {
        ErrorString("value must be greater than or equal to 0");
        return 0.0f;
    }
    return value;
}

// Caps from above only. Setters that need 0..1 pass the value through one of the lower checks
// first: -0.5 becomes 0 there, and 1.5 becomes 1 here.
float ClothRequireAtMostOne(float value)
{
    if (value > 1.0f)
    {
        ErrorString("value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

// Null for no object and for an object of another class, so the cast below is reached only by
// meshes.
Mesh* ClothMeshOf(Object* object)
{
    if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), kMeshClassID))
        return nullptr;
    // Mesh is the mesh module's (single inheritance from Object); physics
    // only hands the pointer to the mesh services.
    return reinterpret_cast<Mesh*>(object);
}

namespace Velmo
{
Cloth::Cloth(MemLabelId label, int mode) : Super(label, mode), m_FixedUpdateNode(this)
{
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_Damping = 0.0f;
    m_Thickness = 0.2f;
    m_UseGravity = true;
    m_SelfCollision = false;
    m_ExternalAcceleration = Vector3f(0, 0, 0);
    m_RandomAcceleration = Vector3f(0, 0, 0);
}

// Names the Cloth version outright, because the derived part of the object is already gone when
// this runs.
Cloth::~Cloth() { Cloth::Cleanup(); }

void Cloth::InitializeClass()
{
    ClothRandom::Reset();
    ClothRandom::InstallLevelLoadReset();
}

// The scene load callback stays registered; s_Installed stays true with it, so a later
// InitializeClass does not add another.
void Cloth::CleanupClass() {}

void Cloth::Reset()
{
    Super::Reset();
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_Damping = 0.0f;
    m_Thickness = 0.2f;
    m_UseGravity = true;
    m_SelfCollision = false;
    m_ExternalAcceleration = Vector3f(0, 0, 0);
    m_RandomAcceleration = Vector3f(0, 0, 0);
}

Mesh* Cloth::GetSourceMesh() const { return ClothMeshOf(m_SourceMesh.Dereference()); }

namespace
{
bool Differs(bool a, bool b) { return a != b; }
// Written as a negated equality so that NaN counts as a change.
bool Differs(float a, float b) { return !(a == b); }
bool Differs(const Vector3f& a, const Vector3f& b) { return !(a.x == b.x && a.y == b.y && a.z == b.z); }

void SetClothFlag(physics3d::Cloth* cloth, UInt32 flag, bool on)
{
    // Reads the flags first so that the bits of the other settings survive.
    UInt32 flags = cloth->getFlags();
    cloth->setFlags(on ? flags | flag : flags & ~flag);
}

// A changed setting wakes the cloth at the next fixed step; a live cloth
// takes the new value at once.
template<class T, class Apply>
void StoreSetting(bool& changed, T& setting, const T& value, physics3d::Cloth* cloth, Apply apply)
{
    // The comparison has to come before the store, or no change would ever be seen. The flag is
    // only raised here; FixedUpdate lowers it.
    if (Differs(value, setting))
        changed = true;
    setting = value;
    if (cloth != nullptr)
        apply(cloth, setting);
}

// The accelerations reach the kit in the fixed update.
constexpr auto kAppliedInFixedUpdate = [](physics3d::Cloth*, const Vector3f&) {};
}  // namespace

void Cloth::SetThickness(float value)
{
    StoreSetting(m_SettingsChanged, m_Thickness, ClothRequirePositive(value), m_Cloth,
                 [](physics3d::Cloth* cloth, float v) {
                     // One setting drives both kit values, just as FillClothDesc does for a new
                     // cloth.
                     cloth->setThickness(v);
                     cloth->setSelfCollisionThickness(v);
                 });
}

void Cloth::SetBendingStiffness(float value)
{
    StoreSetting(m_SettingsChanged, m_BendingStiffness, ClothRequireAtMostOne(ClothRequireNonNegative(value)), m_Cloth,
                 [](physics3d::Cloth* cloth, float v) {
                     // Zero is expressed by clearing the bending flag, not by writing a stiffness
                     // of 0; the kit keeps its former number, unused until the flag is set again.
                     if (v > 0.0f)
                         cloth->setBendingStiffness(v);
                     SetClothFlag(cloth, physics3d::kClothBending, v > 0.0f);
                 });
}

void Cloth::SetStretchingStiffness(float value)
{
    StoreSetting(m_SettingsChanged, m_StretchingStiffness, ClothRequireAtMostOne(ClothRequirePositive(value)), m_Cloth,
                 [](physics3d::Cloth* cloth, float v) { cloth->setStretchingStiffness(v); });
}

void Cloth::SetDamping(float value)
{
    StoreSetting(m_SettingsChanged, m_Damping, ClothRequireAtMostOne(ClothRequireNonNegative(value)), m_Cloth,
                 [](physics3d::Cloth* cloth, float v) {
                     // As with bending, no damping means the flag is off and the coefficient is
                     // left alone.
                     if (v > 0.0f)
                         cloth->setDampingCoefficient(v);
                     SetClothFlag(cloth, physics3d::kClothDamping, v > 0.0f);
                 });
}

void Cloth::SetUseGravity(bool value)
{
    StoreSetting(m_SettingsChanged, m_UseGravity, value, m_Cloth,
                 [](physics3d::Cloth* cloth, bool v) { SetClothFlag(cloth, physics3d::kClothGravity, v); });
}

void Cloth::SetSelfCollision(bool value)
{
    StoreSetting(m_SettingsChanged, m_SelfCollision, value, m_Cloth,
                 [](physics3d::Cloth* cloth, bool v) { SetClothFlag(cloth, physics3d::kClothSelfCollision, v); });
}

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    StoreSetting(m_SettingsChanged, m_ExternalAcceleration, value, m_Cloth, kAppliedInFixedUpdate);
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    StoreSetting(m_SettingsChanged, m_RandomAcceleration, value, m_Cloth, kAppliedInFixedUpdate);
}

// Counts the reasons to stay asleep, so the cloth resumes only when the last one is gone: with a
// count of 2, removing one still leaves it suspended. Without a kit cloth only the count changes,
// and PostLoad applies it after creating one.
void Cloth::ChangeSuspendCount(bool add)
{
    m_SuspendCount += add ? 1 : -1;
    if (m_Cloth == nullptr)
        return;
    if (m_SuspendCount != 0)
        Suspend();
    else
        Resume();
}

// Turns the enabled switch into one entry of the suspend count. m_DisabledSuspension remembers
// whether that entry is held, so repeated calls with the same switch do nothing and return 0.
// Otherwise the result is -1 when just disabled and 1 when just enabled.
int Cloth::SyncEnabledSuspension()
{
    const bool disabled = !GetEnabled();
    if (disabled == m_DisabledSuspension)
        return 0;
    m_DisabledSuspension = disabled;
    ChangeSuspendCount(disabled);
    EnabledChanged(!disabled);
    return disabled ? -1 : 1;
}

void Cloth::Suspend()
{
    if (m_Cloth != nullptr && !m_Cloth->isSleeping())
    {
        // Set only if the cloth was awake. One that had already come to rest by itself is left
        // unmarked, and Resume will not wake it.
        m_RestedBySuspension = true;
        m_Cloth->putToSleep();
    }
}

void Cloth::Resume()
{
    if (!m_RestedBySuspension)
        return;
    // Cleared even without a kit cloth, so the mark cannot carry over to one created later.
    m_RestedBySuspension = false;
    if (m_Cloth != nullptr)
        m_Cloth->wakeUp(kClothWakeCounter);
}

void Cloth::Cleanup()
{
    // A scene released under the cloth (physics shut down first) took the
    // cloth with it: only the pointers are dropped then.
    if (m_Cloth != nullptr && physics3d::hasCloth(m_ClothScene, m_Cloth))
    {
        // The mesh pointer must be fetched while the cloth still exists, and the mesh is released
        // only after the cloth that uses it.
        physics3d::ClothMesh* mesh = m_Cloth->getClothMesh();
        physics3d::releaseCloth(*m_ClothScene, m_Cloth);
        if (physics3d::SDK* sdk = GetPhysicsSDK())
            physics3d::releaseClothMesh(*sdk, mesh);
        else
            physics3d::releaseUnusedClothMesh(mesh);
    }
    else if (m_Cloth != nullptr)
        physics3d::releaseUnusedClothMesh(m_ClothMesh);
    // From here on both cases are alike: pointers, the suspension mark and all counts go back to
    // empty. m_SuspendCount is kept, because the reasons for suspension outlive the kit cloth.
    m_Cloth = nullptr;
    m_ClothMesh = nullptr;
    m_ClothScene = nullptr;
    m_RestedBySuspension = false;
    m_NumVertices = m_NumCurrentVertices = m_NumVerticesFromTearing = 0;
    m_NumIndices = m_NumCurrentIndices = m_NumRenderIndices = m_NumCurrentParentIndices = 0;
    m_NumRenderVertices = 0;
}

// The kit cloth is released before the base class deactivates; PostLoad creates one again only on
// an active game object.
void Cloth::Deactivate(int deactivationMode)
{
    Cleanup();
    Super::Deactivate(deactivationMode);
}

// Syncing along with the list change picks up an enabled switch that moved in the meantime;
// RemoveFromManager does the same on the way out.
void Cloth::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
    SyncEnabledSuspension();
}

void Cloth::RemoveFromManager()
{
    m_FixedUpdateNode.RemoveFromList();
    SyncEnabledSuspension();
}

// Each axis becomes e + r * (1 - 2 * random), so it lies within r of the external acceleration.
// With e.x = 1, r.x = 2 and a draw of 0.25 the result is 1 + 1.5 - 0.5 = 2. The three draws are
// taken in x, y, z order and advance the shared generator.
Vector3f Cloth::DrawAcceleration() const
{
    const float rx = ClothRandom::Next(), ry = ClothRandom::Next(), rz = ClothRandom::Next();
    const Vector3f& e = m_ExternalAcceleration;
    const Vector3f& r = m_RandomAcceleration;
    return Vector3f(e.x + r.x * (1.0f - rx) - r.x * rx, e.y + r.y * (1.0f - ry) - r.y * ry,
                    e.z + r.z * (1.0f - rz) - r.z * rz);
}

void Cloth::ApplyExternalAcceleration(const Vector3f& acceleration)
{
    if (m_Cloth == nullptr)
        return;
    m_Cloth->setExternalAcceleration({acceleration.x, acceleration.y, acceleration.z});
    // A changed setting may not wake a cloth that suspension put to sleep; Resume does that later.
    if (m_SettingsChanged && !m_RestedBySuspension)
        m_Cloth->wakeUp(kClothWakeCounter);
}

void Cloth::FixedUpdate()
{
    if (m_Cloth != nullptr)
        ApplyExternalAcceleration(DrawAcceleration());
    // Lowered after the acceleration is applied, since the wake-up above depends on it. It is
    // lowered without a kit cloth as well.
    m_SettingsChanged = false;
}

void Cloth::PostLoad(int mode)
{
    // Passing the loaded fields through their own setters checks their ranges and sends them to
    // the live cloth. As old and new values are usually the same by then, the setters alone would
    // not mark a change, hence the explicit flag further down.
    if (m_Cloth != nullptr)
    {
        SetBendingStiffness(m_BendingStiffness);
        SetStretchingStiffness(m_StretchingStiffness);
        SetDamping(m_Damping);
        SetThickness(m_Thickness);
        SetUseGravity(m_UseGravity);
        SetSelfCollision(m_SelfCollision);
        SetExternalAcceleration(m_ExternalAcceleration);
        SetRandomAcceleration(m_RandomAcceleration);
    }
    Super::PostLoad(mode);
    GameObject* go = GetGameObjectOrNull();
    if (go == nullptr || !go->IsActive())
        Cleanup();
    else if (m_Cloth != nullptr)
        m_SettingsChanged = true;
    else
        Create();
    // A switch loaded off holds its suspension like one turned off.
    SyncEnabledSuspension();
    // A cloth just created above starts outside the suspension. If the switch was already off, the
    // sync finds nothing new and does not suspend it, so that is done here.
    if (!(GetEnabled() && m_SuspendCount == 0))
        Suspend();
}

// Drawing reads separate render arrays when a render map is in use and the particle arrays
// otherwise. These getters have to agree on the choice, because indices of one set do not fit the
// vertices of the other.
UInt32 Cloth::GetNumRenderIndices() const { return HasRenderMap() ? m_NumRenderIndices : m_NumIndices; }
UInt32 Cloth::GetNumRenderVertices() const { return HasRenderMap() ? m_NumRenderVertices : m_NumVertices; }
const dynamic_array<Vector3f>& Cloth::GetRenderPositions() const { return HasRenderMap() ? m_RenderPositions : m_Positions; }
const dynamic_array<Vector3f>& Cloth::GetRenderNormals() const { return HasRenderMap() ? m_RenderNormals : m_Normals; }
const dynamic_array<UInt16>& Cloth::GetRenderIndices() const { return HasRenderMap() ? m_RenderIndices : m_Indices; }

namespace
{
// Welds equal positions: welded points in first-seen order, the triangle
// list over them, and the map from every mesh vertex to its welded point.
bool ExtractClothData(Mesh& mesh, dynamic_array<Vector3f>& points, dynamic_array<UInt16>& triangles,
                      dynamic_array<UInt16>& map)
{
    MeshServices& services = GetMeshServices();
    if (!services.IsReadable(mesh))
    {
        ErrorString("The mesh of a cloth must be readable");
        return false;
    }
    MeshChannelData vertices = services.GetChannel(mesh, kMeshChannelVertex);
    dynamic_array<UInt32> indices;
    services.GetTriangles(mesh, indices);
    if (vertices.data == nullptr || indices.empty())
    {
        ErrorString("The mesh of a cloth needs vertices and triangles");
        return false;
    }
    // With at most 65536 vertices the highest index is 65535, which fits the 16-bit map and
    // triangle list.
    if (vertices.count > int(physics3d::kClothMaxVertices16))
    {
        ErrorString("The mesh of a cloth has more than 65536 vertices");
        return false;
    }
    std::map<std::tuple<float, float, float>, UInt16> seen;
    points.clear();
    map.resize_uninitialized(vertices.count);
    for (int i = 0; i < vertices.count; ++i)
    {
        const Vector3f& p = vertices.At<Vector3f>(i);
        // Positions weld only when exactly equal. Mesh vertices A, B, C, C, B, D give the points
        // A, B, C, D and the map 0, 1, 2, 2, 1, 3.
        auto [it, added] = seen.emplace(std::make_tuple(p.x, p.y, p.z), UInt16(points.size()));
        if (added)
            points.push_back(p);
        map[i] = it->second;
    }
    triangles.clear();
    for (UInt32 index : indices)
    {
        // Checked before the map is read; on failure the triangles are only partly filled and the
        // caller gives the result up.
        if (index >= UInt32(vertices.count))
        {
            ErrorString("The mesh of a cloth has a triangle index out of range");
            return false;
        }
        triangles.push_back(map[index]);
    }
    return true;
}

// A channel the mesh lacks counts as equal; otherwise the two values must match bit for bit.
template<class T>
bool SameAt(const MeshChannelData& channel, int a, int b)
{
    return channel.data == nullptr || std::memcmp(&channel.At<T>(a), &channel.At<T>(b), sizeof(T)) == 0;
}

// Leaves the array empty when the mesh lacks the channel. Otherwise it gets the full size, with
// the entries beyond source left at their default as room for vertices made by tearing.
template<class T>
void CopyChannel(const MeshChannelData& channel, dynamic_array<T>& out, size_t size, const dynamic_array<int>& source)
{
    out.clear();
    if (channel.data == nullptr)
        return;
    out.resize_initialized(size, T());
    for (size_t i = 0; i < source.size(); ++i)
        out[i] = channel.At<T>(source[i]);
}
}  // namespace

// Fills the particle arrays, the render arrays and the counts from the source mesh, and returns
// false if the mesh is absent or unusable. Run it before FillClothDesc, which takes sizes and
// addresses from these arrays.
bool Cloth::SetupMeshData(bool worldSpace, bool singleBuffer, int tearMultiplier)
{
    Mesh* mesh = GetSourceMesh();
    if (mesh == nullptr)
        return false;
    MeshServices& services = GetMeshServices();
    dynamic_array<Vector3f> points;
    dynamic_array<UInt16> triangles;
    if (!ExtractClothData(*mesh, points, triangles, m_RenderToSimMap))
    {
        m_RenderToSimMap.clear();
        return false;
    }
    const int meshVertices = int(m_RenderToSimMap.size());
    m_NumVertices = UInt32(points.size());
    m_NumIndices = UInt32(triangles.size());

    MeshChannelData uv0 = services.GetChannel(*mesh, kMeshChannelTexCoord0);
    MeshChannelData uv1 = services.GetChannel(*mesh, kMeshChannelTexCoord1);
    MeshChannelData colors = services.GetChannel(*mesh, kMeshChannelColor);
    MeshChannelData normals = services.GetChannel(*mesh, kMeshChannelNormal);
    MeshChannelData tangents = services.GetChannel(*mesh, kMeshChannelTangent);

    // The first mesh vertex of every welded point.
    dynamic_array<int> first(m_NumVertices, -1);
    for (int i = 0; i < meshVertices; ++i)
        if (first[m_RenderToSimMap[i]] < 0)
            first[m_RenderToSimMap[i]] = i;
    // Particles can be drawn directly if every mesh vertex has the same texture coordinates and
    // colour as the first vertex at its point; the map is then dropped. Normals and tangents are
    // not compared, so vertices that differ only in those end up sharing one. With singleBuffer
    // the map is kept.
    if (!singleBuffer)
    {
        bool same = true;
        for (int i = 0; i < meshVertices && same; ++i)
        {
            const int f = first[m_RenderToSimMap[i]];
            same = SameAt<Vector2f>(uv0, i, f) && SameAt<Vector2f>(uv1, i, f) && SameAt<ColorRGBA32>(colors, i, f);
        }
        if (same)
            m_RenderToSimMap.clear();
    }

    // Tearing room, within what 16-bit indices address.
    const UInt32 multiplier = UInt32(std::max(1, tearMultiplier));
    // The arrays never shrink below their earlier size. 100 points with a multiplier of 2 get room
    // for 200 vertices, while 40000 points would need 80000 and are held to 65536.
    UInt32 maxVertices = std::max<UInt32>({m_NumVertices, UInt32(m_Positions.size()), m_NumVertices * multiplier});
    maxVertices = std::min(maxVertices, physics3d::kClothMaxVertices16);
    const UInt32 maxIndices = m_NumIndices * multiplier;
    m_Positions.resize_initialized(maxVertices, Vector3f(0, 0, 0));
    m_Normals.resize_initialized(maxVertices, Vector3f(0, 0, 0));
    m_Indices.resize_initialized(maxIndices, 0);
    // Wipes indices of an earlier setup, which could otherwise remain after the new triangles.
    std::fill(m_Indices.begin(), m_Indices.end(), UInt16(0));
    std::copy(points.begin(), points.end(), m_Positions.begin());
    std::copy(triangles.begin(), triangles.end(), m_Indices.begin());
    m_ParentIndices.clear();
    // Only a cloth with tearing room records parents, and FillMeshDataDesc hands the array over
    // only if it is not empty.
    if (multiplier >= 2)
        m_ParentIndices.resize_initialized(maxVertices, 0);

    // The render vertices and which mesh vertex each comes from.
    dynamic_array<int> source;
    size_t renderSize;
    if (HasRenderMap())
    {
        dynamic_array<UInt32> meshIndices;
        services.GetTriangles(*mesh, meshIndices);
        m_RenderIndices.clear();
        m_RenderIndices.reserve(meshIndices.size() + m_NumIndices * (multiplier - 1));
        // Narrowing is lossless here, as ExtractClothData has already refused any index at or
        // beyond the vertex count.
        for (UInt32 index : meshIndices)
            m_RenderIndices.push_back(UInt16(index));
        m_NumRenderIndices = UInt32(meshIndices.size());
        // Room for each mesh vertex plus one more render vertex per spare particle: 6 mesh
        // vertices over 4 points with a multiplier of 2 make 6 + 4 = 10.
        renderSize = std::min<size_t>(meshVertices + m_NumVertices * (multiplier - 1), physics3d::kClothMaxVertices16);
        m_NumRenderVertices = UInt32(meshVertices);
        for (int i = 0; i < meshVertices; ++i)
            source.push_back(i);
        m_RenderPositions.resize_initialized(renderSize, Vector3f(0, 0, 0));
        m_RenderNormals.resize_initialized(renderSize, Vector3f(0, 0, 0));
        for (int i = 0; i < meshVertices; ++i)
            m_RenderPositions[i] = m_Positions[m_RenderToSimMap[i]];
    }
    else
    {
        renderSize = maxVertices;
        m_NumRenderVertices = m_NumVertices;
        m_NumRenderIndices = m_NumIndices;
        m_RenderPositions.clear();
        m_RenderNormals.clear();
        m_RenderIndices.clear();
        // Without a map a particle is its own render vertex and takes its attributes from the
        // first mesh vertex at its position.
        for (UInt32 i = 0; i < m_NumVertices; ++i)
            source.push_back(first[i]);
    }

    dynamic_array<Vector3f>& renderNormals = HasRenderMap() ? m_RenderNormals : m_Normals;
    if (normals.data == nullptr)
    {
        WarningString("Cloth simulation requires normals!");
        std::fill(renderNormals.begin(), renderNormals.end(), Vector3f(0, 0, 0));
    }
    else
    {
        for (size_t r = 0; r < source.size(); ++r)
            renderNormals[r] = normals.At<Vector3f>(source[r]);
        // The simulation needs a normal for each particle as well; the one of the first mesh
        // vertex at the point is used.
        if (HasRenderMap())
            for (UInt32 i = 0; i < m_NumVertices; ++i)
                m_Normals[i] = normals.At<Vector3f>(first[i]);
    }

    if (!singleBuffer)
    {
        CopyChannel(uv0, m_UV0, renderSize, source);
        CopyChannel(uv1, m_UV1, renderSize, source);
        CopyChannel(colors, m_Colors, renderSize, source);
        CopyChannel(tangents, m_Tangents, renderSize, source);
    }

    if (worldSpace)
    {
        Transform* transform = static_cast<Transform*>(GetGameObjectOrNull() != nullptr ? GetGameObjectOrNull()->GetTransformComponent() : nullptr);
        if (transform != nullptr)
        {
            // Points take the full matrix, directions the one without scale, so that scaling does
            // not change the length of the normals.
            const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
            const Matrix4x4f rotation = transform->GetLocalToWorldMatrixNoScale();
            for (UInt32 i = 0; i < m_NumVertices; ++i)
            {
                m_Positions[i] = localToWorld.MultiplyPoint3(m_Positions[i]);
                m_Normals[i] = rotation.MultiplyVector3(m_Normals[i]);
            }
            if (HasRenderMap())
                for (UInt32 r = 0; r < m_NumRenderVertices; ++r)
                {
                    m_RenderPositions[r] = localToWorld.MultiplyPoint3(m_RenderPositions[r]);
                    m_RenderNormals[r] = rotation.MultiplyVector3(m_RenderNormals[r]);
                }
            for (Vector4f& t : m_Tangents)
            {
                Vector3f v = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                // A tangent too short to normalise becomes zero instead of being divided by almost
                // nothing. Its w is no direction and is carried over as it is.
                v = length > 1e-5f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
                t = Vector4f(v.x, v.y, v.z, t.w);
            }
        }
    }
    // UpdateTornMesh finds new vertices by comparing these counters with the plain counts, so both
    // must start out equal.
    m_NumCurrentVertices = m_NumVertices;
    m_NumCurrentIndices = m_NumIndices;
    return true;
}

// The descriptor gets addresses inside this object, both of the arrays and of the current
// counters. Resizing an array while they are in use would leave the pointers dangling. Maximum
// sizes include the tearing room; strides are in bytes, 12 for a Vector3f and 2 for a 16-bit
// index.
void Cloth::FillMeshDataDesc(physics3d::ClothDesc& desc)
{
    physics3d::ClothMeshData& m = desc.meshData;
    m.verticesPos = m_Positions.data();
    m.verticesPosByteStride = 12;
    m.verticesNormal = m_Normals.empty() ? nullptr : m_Normals.data();
    m.verticesNormalByteStride = 12;
    m.maxVertices = UInt32(m_Positions.size());
    m.numVerticesPtr = &m_NumCurrentVertices;
    m.indices = m_Indices.data();
    m.indicesByteStride = 2;
    m.maxIndices = UInt32(m_Indices.size());
    m.numIndicesPtr = &m_NumCurrentIndices;
    m.flags = physics3d::kMeshData16BitIndices;
    if (!m_ParentIndices.empty())
    {
        m.parentIndices = m_ParentIndices.data();
        m.parentIndicesByteStride = 2;
        m.maxParentIndices = UInt32(m_ParentIndices.size());
        m.numParentIndicesPtr = &m_NumCurrentParentIndices;
    }
}

// Cooks only the used part of the buffers, without the tearing room, from positions as
// SetupMeshData left them, in world space if that was asked for. A triangle is three 16-bit
// indices, hence the stride of 6. Returns null after an error when there is no SDK or cooking
// fails.
physics3d::ClothMesh* Cloth::CookClothMesh(bool tearable)
{
    physics3d::SDK* sdk = GetPhysicsSDK();
    physics3d::ClothMeshDesc desc;
    desc.numVertices = m_NumVertices;
    desc.numTriangles = m_NumIndices / 3;
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = m_Positions.data();
    desc.triangles = m_Indices.data();
    desc.flags = physics3d::kClothMesh16BitIndices | (tearable ? physics3d::kClothMeshTearable : 0);
    std::vector<uint8_t> cooked;
    if (sdk == nullptr || !physics3d::cookClothMesh(desc, cooked))
    {
        ErrorString("Failed cooking cloth");
        return nullptr;
    }
    return physics3d::createClothMesh(*sdk, cooked.data(), cooked.size());
}

bool Cloth::FillClothDesc(physics3d::ClothDesc& desc, bool tearable)
{
    FillMeshDataDesc(desc);
    GameObject* go = GetGameObjectOrNull();
    desc.collisionGroup = UInt16(go != nullptr ? go->GetLayer() : 0);
    desc.clothMesh = CookClothMesh(tearable);
    if (desc.clothMesh == nullptr)
        return false;
    // Kept beside the cloth because Cleanup cannot ask the cloth for its mesh once the scene has
    // taken the cloth away.
    m_ClothMesh = desc.clothMesh;
    desc.bendingStiffness = m_BendingStiffness;
    desc.stretchingStiffness = m_StretchingStiffness;
    desc.dampingCoefficient = m_Damping;
    desc.thickness = m_Thickness;
    desc.selfCollisionThickness = m_Thickness;
    desc.userData = this;
    // Changes single bits, so descriptor flags not named here keep their initial state.
    auto set = [&desc](UInt32 flag, bool on) { desc.flags = on ? desc.flags | flag : desc.flags & ~flag; };
    set(physics3d::kClothBending, m_BendingStiffness > 0.0f);
    set(physics3d::kClothDamping, m_Damping > 0.0f);
    set(physics3d::kClothGravity, m_UseGravity);
    set(physics3d::kClothSelfCollision, m_SelfCollision);
    return true;
}

// Compares the current counters with the counts of the last call, gives each new particle its
// render attributes and then updates the triangles. The plain counts are raised only after their
// old values have been used to find what is new.
void Cloth::UpdateTornMesh()
{
    const bool mapped = HasRenderMap();
    if (m_NumCurrentVertices > m_NumVertices)
    {
        const UInt32 added = m_NumCurrentVertices - m_NumVertices;
        for (UInt32 v = m_NumVertices; v < m_NumCurrentVertices; ++v)
        {
            // A particle beyond the recorded parents counts as its own parent.
            const UInt32 parent = v < m_ParentIndices.size() ? m_ParentIndices[v] : v;
            UInt32 to = v, from = parent;
            if (mapped)
            {
                // The new render vertex maps to the new particle; its
                // attributes come from a render vertex of the parent.
                to = m_NumRenderVertices++;
                if (to >= m_RenderPositions.size())
                    break;
                m_RenderToSimMap.push_back(UInt16(v));
                from = 0;
                // Going through new particles in ascending order lets this search also find a
                // parent that was itself added earlier in the same pass.
                for (UInt32 r = 0; r < to; ++r)
                    if (m_RenderToSimMap[r] == parent)
                    {
                        from = r;
                        break;
                    }
            }
            // Positions and normals are not copied here, as they come from the particle arrays;
            // only the attributes the simulation does not hold are taken from the parent.
            if (to < m_UV0.size()) m_UV0[to] = m_UV0[from];
            if (to < m_UV1.size()) m_UV1[to] = m_UV1[from];
            if (to < m_Colors.size()) m_Colors[to] = m_Colors[from];
            if (to < m_Tangents.size()) m_Tangents[to] = m_Tangents[from];
        }
        m_NumVertices = m_NumCurrentVertices;
        m_NumVerticesFromTearing += added;
    }
    // Particles and render vertices are the same here, so taking over the counts completes the
    // update.
    if (!mapped)
    {
        m_NumIndices = m_NumCurrentIndices;
        m_NumRenderVertices = m_NumVertices;
        m_NumRenderIndices = m_NumIndices;
        return;
    }
    // The second test keeps the loop to render vertices that have an entry in the map.
    for (UInt32 r = 0; r < m_NumRenderVertices && r < m_RenderToSimMap.size(); ++r)
    {
        m_RenderPositions[r] = m_Positions[m_RenderToSimMap[r]];
        m_RenderNormals[r] = m_Normals[m_RenderToSimMap[r]];
    }
    // The render vertex of a particle: the first one mapping to it.
    auto renderOf = [this](UInt16 particle) -> UInt16 {
        for (UInt32 r = 0; r < m_RenderToSimMap.size(); ++r)
            if (m_RenderToSimMap[r] == particle)
                return UInt16(r);
        return 0;
    };
    // Render triangles follow the particle triangles one for one: a torn
    // one points at the new particle's render vertex.
    const UInt32 common = std::min<UInt32>(m_NumRenderIndices, std::min(m_NumIndices, m_NumCurrentIndices));
    for (UInt32 k = 0; k < common; ++k)
        if (m_RenderToSimMap[m_RenderIndices[k]] != m_Indices[k])
            m_RenderIndices[k] = renderOf(m_Indices[k]);
    // Indices beyond the old count have no render corner yet, so they are appended in particle
    // order, which keeps the two lists parallel.
    for (UInt32 k = m_NumIndices; k < m_NumCurrentIndices; ++k)
        m_RenderIndices.push_back(renderOf(m_Indices[k]));
    m_NumRenderIndices = UInt32(m_RenderIndices.size());
    m_NumIndices = m_NumCurrentIndices;
}
}  // namespace Velmo
