#pragma once
// Process-wide slots for the interfaces of the optional modules (physics,
// 2D physics, raycasts, terrain, audio, animation). A module installs its implementation
// in its class initialisation (audio: at module registration) and its class
// clean-up frees it and installs null. Every reader tests for null first: a
// build without the module leaves its slot empty. Each slot is a plain global;
// written only at start-up and shutdown on the main thread.
// Also here: the player's active colour space and two helpers of the batched
// segment query of the raycast interface.
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Owned by the mesh and physics modules; only passed through here.
class Mesh;
class Rigidbody;
class CapsuleCollider;
class PhysicsMesh;       // a module triangle or convex mesh
class CookedMeshStream;  // cooked mesh data in memory, made by the physics module
class SkinnedCloth;      // a cloth driven by a skinned mesh renderer's vertices

enum PhysicsMeshKind
{
    kPhysicsTriangleMesh = 0,
    kPhysicsConvexMesh = 1,
};

// The physics module. Only the operations used outside the module are
// declared here, in the module's order; the module adds its own.
class IPhysics
{
public:
    virtual ~IPhysics() {}

    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
    // Gravity of the physics manager.
    virtual Vector3f GetGravity() = 0;
    // A physics mesh from cooked data; null when the data cannot be read.
    // The caller keeps the stream.
    virtual PhysicsMesh* CreatePhysicsMeshFromStream(CookedMeshStream& stream, PhysicsMeshKind kind) = 0;
    virtual void ReleaseTriangleMesh(PhysicsMesh* mesh) = 0;
    virtual void ReleaseConvexMesh(PhysicsMesh* mesh) = 0;
    // Sets the height and refreshes the collider's shape.
    virtual void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) = 0;
    // Cooks the mesh's geometry (under transform) and makes the physics mesh;
    // null when cooking fails.
    virtual PhysicsMesh* CookAndCreateMesh(Mesh* mesh, PhysicsMeshKind kind, const Matrix4x4f& transform,
                                           int options) = 0;
    // Cooks into a new stream (any thread); null when cooking fails. Freed
    // with DeleteCookedStream.
    virtual CookedMeshStream* CookMeshToStream(Mesh* mesh, PhysicsMeshKind kind) = 0;
    virtual void DeleteCookedStream(CookedMeshStream* stream) = 0;
    // The skinning pass hands a cloth-driven renderer's freshly skinned vertices
    // to its cloth: positions, normals and tangents (null when not skinned) at
    // stride bytes per vertex, read during the call. Without physics: nothing.
    virtual void UpdateSkinnedCloth(SkinnedCloth& cloth, const void* vertices, const void* normals,
                                    const void* tangents, int stride)
    {
        (void)cloth, (void)vertices, (void)normals, (void)tangents, (void)stride;
    }
};

// The 2D physics module's manager. Published for symmetry with the other
// modules; nothing outside the module reads it.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}

    // One fixed step; once per frame after the fixed-step loop.
    virtual void Step() = 0;
    virtual void Interpolate() = 0;
};

// Segment records are 7 floats: a word of the caller's, then one end point
// (floats 1-3) and the other (floats 4-6).
struct SegmentRecord
{
    float userData;
    Vector3f start;
    Vector3f end;
};
static_assert(sizeof(SegmentRecord) == 7 * sizeof(float), "segment records are 7 floats");

// One hit of the raycast interface: the collider's instance identifier and
// that of its attached rigid body (the collider's own without one).
struct IRaycastHit
{
    Vector3f point;
    Vector3f normal;
    SInt32 colliderInstanceID;
    SInt32 bodyInstanceID;
};

// One hit of a batched cast: which segment (its position in the input) and
// the hit nearest to the segment's start.
struct RaycastSegmentHit
{
    SInt32 segmentIndex;
    IRaycastHit hit;
};

// Ray casts for modules that must not depend on physics (lens flares,
// particle collision). Both may run on job threads. Without a physics module
// nothing answers (the defaults: no hits).
class IRaycast
{
public:
    virtual ~IRaycast() {}

    // Every segment against the scene's solid colliders (never triggers) on
    // the layers of layerMask (only static ones with staticOnly). Segments
    // with a hit are written compacted into out, which has room for one per
    // segment; returns the count written.
    virtual int BatchedRaycast(const dynamic_array<SegmentRecord>& /*segments*/, RaycastSegmentHit* /*out*/,
                               int /*layerMask*/, bool /*staticOnly*/)
    {
        return 0;
    }
    // The closest hit of the ray (unit direction) within maxDistance.
    virtual bool Raycast(const Ray& /*ray*/, float /*maxDistance*/, int /*layerMask*/, IRaycastHit& /*out*/)
    {
        return false;
    }
};

// The remaining module interfaces: their operations come with their modules.

class Camera;
class Object;
struct SceneNode;

class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
    // The height of the terrain data object (placed at terrainPosition) under
    // worldPosition's x and z: false for anything but terrain data and outside
    // its extent, the out height then untouched. Any thread: it only reads.
    virtual bool GetInterpolatedHeight(const Object* /*object*/, const Vector3f& /*terrainPosition*/,
                                       const Vector3f& /*worldPosition*/, float& /*height*/) const
    {
        return false;
    }
    // Culls and prepares every terrain for the camera and its culling mask.
    virtual void CullAllTerrains(Camera& /*camera*/, UInt32 /*cullingMask*/) {}
    // Appends the terrains' renderer nodes and their world bounds, one each:
    // the camera's terrain culling list. (The node array's alignment is
    // spelled out: the node type is only declared here.)
    virtual void CollectTerrainNodes(dynamic_array<SceneNode, 16>& /*nodes*/, dynamic_array<AABB>& /*bounds*/) {}
};

class Object;
class AudioClip;
class AudioDownload;
namespace soundkit
{
class DSP;
}

// The audio module as the player sees it, in the module's order.
class IAudio
{
public:
    virtual ~IAudio() {}

    // True pauses every source (player paused), false resumes.
    virtual void SetPause(bool pause) = 0;
    // Once per fixed step.
    virtual void FixedUpdate() = 0;
    // Once per frame: sources, listeners, reverb zones, the sound kit.
    virtual void Update() = 0;
    virtual void StopVideoTextures() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;

    // The rest: the audio module's; the defaults answer as without it.
    // A clip from a download (AudioDownload, declared by the module); null on failure.
    virtual AudioClip* CreateAudioClipFromDownload(AudioDownload& /*download*/, bool /*threeD*/, bool /*stream*/,
                                                   int /*type*/)
    {
        return nullptr;
    }
    // A clip from a named file's bytes (named by the last path component); null on failure.
    virtual AudioClip* CreateAudioClipFromFile(const char* /*name*/, const UInt8* /*bytes*/, size_t /*size*/)
    {
        return nullptr;
    }
    // The file extension names a format the module plays.
    virtual bool IsAudioFormatSupported(const char* /*extension*/) { return false; }
    // The script filter of a behaviour: its DSP (made on demand), a new filter,
    // its existing DSP (or null), and switching a DSP's bypass.
    virtual soundkit::DSP* GetScriptFilterDSP(void* /*filter*/) { return nullptr; }
    virtual void* CreateScriptFilter(Object& /*behaviour*/) { return nullptr; }
    virtual soundkit::DSP* GetExistingScriptFilterDSP(void* /*filter*/) { return nullptr; }
    virtual void SetScriptFilterBypass(soundkit::DSP* /*dsp*/, bool /*bypass*/) {}
    // Applies the audio settings again (the manager's PostLoad with mode).
    virtual void ApplyAudioSettings(int /*mode*/) {}
};

// The animator's side of skinning. Animator is the animation module's
// class 95; it raises object event 3 when it releases its bound data
// (controller and avatar runtime), after which skeleton indices are stale.
class Animator;

// One pose job: the animation module's job function turns an Animator's
// evaluated pose into boneCount skinning matrices on a worker thread
// (output[i] = base x node world matrix of skeletonIndices[i] x bindPoses[i]).
// The skinning pass fills the record; every pointer stays valid until the
// job group finished. pose null: no job.
struct AnimatorPoseJob
{
    const void* pose = nullptr;
    const UInt16* skeletonIndices = nullptr;
    Matrix4x4f base;
    UInt32 boneCount = 0;
    const Matrix4x4f* bindPoses = nullptr; // null: identity bind poses
    Matrix4x4f* output = nullptr;
};
// Compatible with the job scheduler's function: userData is an AnimatorPoseJob*.
typedef SInt32 (*AnimatorPoseJobFunction)(void* job);

class IAnimation
{
public:
    virtual ~IAnimation() {}

    // The Animator's evaluated skeleton pose, or null (not evaluated, no avatar).
    virtual const void* GetSkeletonPose(Animator& animator) = 0;
    // World matrices of count skeleton nodes (indices from BindSkinnedBones)
    // into out (count entries, the caller's); false when the Animator has no pose.
    virtual bool GetSkinnedBoneMatrices(Animator& animator, const UInt16* skeletonIndices, int count,
                                        Matrix4x4f* out) = 0;
    // The job function for AnimatorPoseJob records; null when there is none.
    virtual AnimatorPoseJobFunction GetPoseJobFunction() = 0;
    // Maps count bone name hashes to skeleton node indices (out: count
    // entries). False, after reporting "The input bones do not match the
    // skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in
    // optimized mode, or if the Avatar is valid for the attached
    // SkinnedMeshRenderer." on the Animator's game object, when a hash is missing.
    virtual bool BindSkinnedBones(Animator& animator, const UInt32* boneNameHashes, int count, UInt16* out) = 0;
};

// Network state synchronisation of an Animation component's states, in
// state-list order, 12 bytes a state (byte 0 enabled, 1-3 unwritten, 4-7 the
// weight, 8-11 the time as a float). A count above the state count is
// clamped. Installed by the animation module.
class Animation;
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
    // The number of states (built first).
    virtual int GetNetworkAnimationStateCount(Animation& animation) = 0;
    // Fills count records into buffer.
    virtual void GetNetworkAnimationState(Animation& animation, void* buffer, int count) = 0;
    // Applies count records from buffer.
    virtual void SetNetworkAnimationState(Animation& animation, const void* buffer, int count) = 0;
};

// Getters return the installed interface or null; setters store the argument
// as it is (null clears). The slot does not own the object: the installer does.
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics2D);
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);
ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* terrain);
IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);

// -1 while there are no player settings (slot 0); the player setting
// m_ActiveColorSpace (1 linear) when the device supports sRGB; else 0 (gamma).
int GetActiveColorSpace();

// What the colour-space query needs of the graphics device and the player
// settings, implemented by those modules. The defaults: no sRGB support, gamma.
class ActiveColorSpaceHooks
{
public:
    virtual bool HasSRGBSupport() { return false; }
    // The m_ActiveColorSpace value of the player settings.
    virtual int GetPlayerColorSpace() { return 0; }

protected:
    ActiveColorSpaceHooks() = default;
    ~ActiveColorSpaceHooks() = default;
};
// Installs the implementation (null: the defaults); the caller keeps it alive.
void SetActiveColorSpaceHooks(ActiveColorSpaceHooks* hooks);


struct SegmentBounds
{
    Vector3f min;
    Vector3f max;
};

// Bounds of every end point; an empty list gives min +infinity, max -infinity.
SegmentBounds SegmentListBounds(const SegmentRecord* segments, size_t count);
// True when the segment's box touches or overlaps any of the boxes (checked
// in order); touching counts.
bool SegmentOverlapsAnyBox(const SegmentRecord& segment, const AABB* boxes, size_t count);
