/*
 * Checks when MeshCollisionData cooks, reuses, hands out and frees physics meshes, without a real
 * physics module. A recording module is installed in its place; it turns each relevant call into a
 * line of text and returns numbered handles. The tests drive the object through threaded load,
 * wake, request and release, and compare the lines in order, so a changed call order fails as much
 * as a missing call.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Scene/MeshCollisionData.h"
#include "Runtime/Scene/PhysicsInterface.h"

namespace
{
// Compares bit for bit with a default-constructed matrix, so a -0 in place of a 0 would count as a
// difference.
bool IsIdentity(const Matrix4x4f& m) { return std::memcmp(m.m_Data, Matrix4x4f().m_Data, sizeof(m.m_Data)) == 0; }

// Records every call; handles and streams are distinct fake addresses.
class RecordingPhysics : public IPhysics
{
public:
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(); }
    Vector3f GetGravity() override { return Vector3f(0, -9.81f, 0); }
    PhysicsMesh* CreatePhysicsMeshFromStream(CookedMeshStream& stream, PhysicsMeshKind kind) override
    {
        Log("create from " + Name(&stream) + " kind " + std::to_string(kind));
        return Make<PhysicsMesh>("mesh");
    }
    void ReleaseTriangleMesh(PhysicsMesh* mesh) override { Log("release triangle " + Name(mesh)); }
    void ReleaseConvexMesh(PhysicsMesh* mesh) override { Log("release convex " + Name(mesh)); }
    void SetCapsuleColliderHeight(CapsuleCollider&, float) override {}
    PhysicsMesh* CookAndCreateMesh(Mesh*, PhysicsMeshKind kind, const Matrix4x4f& transform, int options) override
    {
        // Logged before the failure check, so an attempt that fails still shows up in calls.
        Log("cook kind " + std::to_string(kind) + (IsIdentity(transform) ? " identity" : " transformed") +
            " options " + std::to_string(options));
        return failCooking ? nullptr : Make<PhysicsMesh>("mesh");
    }
    CookedMeshStream* CookMeshToStream(Mesh*, PhysicsMeshKind kind) override
    {
        Log("cook stream kind " + std::to_string(kind));
        return failCooking ? nullptr : Make<CookedMeshStream>("stream");
    }
    void DeleteCookedStream(CookedMeshStream* stream) override { Log("delete " + Name(stream)); }

    std::vector<std::string> calls;
    bool failCooking = false;

private:
    // Meshes and streams share one numbering: a stream made first is stream1 with address 16, and
    // a mesh made next is mesh2 with address 32. Numbering from 1 keeps every handle different
    // from null.
    template<class T> T* Make(const char* what)
    {
        m_Names.push_back(std::string(what) + std::to_string(m_Names.size() + 1));
        return reinterpret_cast<T*>(m_Names.size() * 16); // never dereferenced
    }
    std::string Name(const void* handle) const
    {
        // Reverses Make: 32 / 16 = 2 gives the second name. Null or an unknown handle gives "?",
        // which makes the comparison fail visibly instead of reading outside the vector.
        const size_t index = reinterpret_cast<size_t>(handle) / 16;
        return index >= 1 && index <= m_Names.size() ? m_Names[index - 1] : "?";
    }
    void Log(const std::string& call) { calls.push_back(call); }
    std::vector<std::string> m_Names;
};

class MeshCollisionDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The module pointer is global, so the earlier one is kept and restored for tests that run
        // later.
        m_Previous = GetIPhysics();
        SetIPhysics(&physics);
    }
    void TearDown() override { SetIPhysics(m_Previous); }
    Mesh* const mesh = nullptr; // the mesh is only passed through to the module
    RecordingPhysics physics;
    IPhysics* m_Previous = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(MeshCollisionDataTest, SharedMeshesAreCookedOnceOnFirstUse)
{
    MeshCollisionData data;
    PhysicsMesh* triangle = data.GetSharedTriangleMesh(mesh);
    EXPECT_NE(triangle, nullptr);
    // The same pointer comes back and no further cook line appears in the list below. Kind 0 is
    // the triangle mesh and kind 1 the convex one.
    EXPECT_EQ(data.GetSharedTriangleMesh(mesh), triangle);
    EXPECT_NE(data.GetSharedConvexMesh(mesh), nullptr);
    EXPECT_EQ(physics.calls, (Calls{"cook kind 0 identity options 0", "cook kind 1 identity options 0"}));

    physics.calls.clear();
    data.Release();
    EXPECT_EQ(physics.calls, (Calls{"release triangle mesh1", "release convex mesh2"}));
    EXPECT_FALSE(data.HasTriangle());
    EXPECT_FALSE(data.HasConvex());
    physics.calls.clear();
    data.Release(); // nothing left
    EXPECT_TRUE(physics.calls.empty());
}

TEST_F(MeshCollisionDataTest, FailedCookingGivesNullAndIsRetried)
{
    MeshCollisionData data;
    physics.failCooking = true;
    EXPECT_EQ(data.GetSharedConvexMesh(mesh), nullptr);
    physics.failCooking = false;
    EXPECT_NE(data.GetSharedConvexMesh(mesh), nullptr);
    // One line per attempt: a failure is not remembered, so the second request cooks again.
    EXPECT_EQ(physics.calls.size(), 2u);
}

TEST_F(MeshCollisionDataTest, OutOfDateOnlyOnceAPhysicsMeshExistsAndForGood)
{
    MeshCollisionData data;
    // Without a physics mesh there is nothing that could be out of date, so this call leaves no
    // mark.
    data.MarkOutOfDate(); // no physics mesh yet
    EXPECT_FALSE(data.IsOutOfDate());
    PhysicsMesh* shared = data.GetSharedTriangleMesh(mesh);
    data.MarkOutOfDate(); // a script changed the geometry after a collider used it
    EXPECT_TRUE(data.IsOutOfDate());
    EXPECT_EQ(data.GetSharedTriangleMesh(mesh), shared); // kept for its users
    data.Release();
    // Releasing the meshes does not clear the mark.
    EXPECT_TRUE(data.IsOutOfDate());
}

TEST_F(MeshCollisionDataTest, PrecookedStreamsBecomeMeshesOnWake)
{
    struct Case
    {
        int usageFlags;
        int mode;
        Calls threaded;
        Calls woken;
        bool outOfDate;
    };
    // Flag 0x4 asks for the triangle mesh and 0x2 for the convex one, so 0x6 cooks both, triangle
    // first. Modes 2 and 3 turn streams into meshes, mode 0 does not. The object ends out of date
    // in exactly the rows that include 0x2, even in the one that is not woken.
    const Case cases[] = {
        {0x6, 2, {"cook stream kind 0", "cook stream kind 1"},
         {"create from stream1 kind 0", "delete stream1", "create from stream2 kind 1", "delete stream2"}, true},
        {0x4, 3, {"cook stream kind 0"}, {"create from stream1 kind 0", "delete stream1"}, false},
        {0x2, 0, {"cook stream kind 1"}, {}, true}, // not woken: the stream stays
        {0x0, 2, {}, {}, false},                    // nothing asked for ahead of time
    };
    for (const Case& c : cases)
    {
        // A fresh recorder for each case restarts the numbering at stream1. The inner block ends
        // the data's life while this recorder is still installed and alive.
        RecordingPhysics local;
        SetIPhysics(&local);
        {
            MeshCollisionData data;
            data.PostLoadThreaded(mesh, c.usageFlags);
            EXPECT_EQ(local.calls, c.threaded) << c.usageFlags;
            local.calls.clear();
            data.PostLoad(c.mode);
            EXPECT_EQ(local.calls, c.woken) << c.usageFlags;
            EXPECT_EQ(data.IsOutOfDate(), c.outOfDate) << c.usageFlags;
            local.calls.clear();
            data.PostLoad(c.mode); // a second wake finds meshes, not streams
            EXPECT_TRUE(local.calls.empty()) << c.usageFlags;
        }
        SetIPhysics(&physics);
    }
}

TEST_F(MeshCollisionDataTest, UnwokenStreamsAreDeletedNotReleasedAsMeshes)
{
    MeshCollisionData data;
    data.PostLoadThreaded(mesh, 0x6);
    physics.calls.clear();
    // A stream that never became a mesh has to go back through DeleteCookedStream; the two mesh
    // release calls must not see it.
    data.Release();
    EXPECT_EQ(physics.calls, (Calls{"delete stream1", "delete stream2"}));
}

TEST_F(MeshCollisionDataTest, AskedForBeforeTheWakeTheStreamIsUsed)
{
    MeshCollisionData data;
    data.PostLoadThreaded(mesh, 0x4);
    physics.calls.clear();
    // The request does the conversion that the wake would have done. No cook line appears, so the
    // work done ahead of time is not repeated.
    EXPECT_NE(data.GetSharedTriangleMesh(mesh), nullptr);
    EXPECT_EQ(physics.calls, (Calls{"create from stream1 kind 0", "delete stream1"}));
}

TEST_F(MeshCollisionDataTest, WithoutPhysicsNothingIsMade)
{
    SetIPhysics(nullptr);
    MeshCollisionData data;
    data.PostLoadThreaded(mesh, 0x6);
    data.PostLoad(2);
    EXPECT_EQ(data.GetSharedTriangleMesh(mesh), nullptr);
    EXPECT_EQ(data.GetSharedConvexMesh(mesh), nullptr);
    // The same flags 0x6 leave the object out of date when a module is present; without one, not
    // even that mark is set.
    EXPECT_FALSE(data.IsOutOfDate());
    EXPECT_TRUE(physics.calls.empty());
}
} // namespace
