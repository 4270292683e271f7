/*
 * Keeps an SDK's scenes, collision skeletons and numbered parameters, and routes Bullet's
 * allocations to an allocator chosen at run time. The constructor installs the allocation hook
 * before a scene can exist; the destructor drops the scenes before giving the hook up. Creating
 * calls log themselves, check their input, store an owned object in a list and hand out its plain
 * pointer, which the releasing calls look up again. Releasing a skeleton or changing a sleep
 * parameter also walks the scenes to update the actors.
 */
#include "Platform/Physics3D/Physics3D.h"

#include "Platform/Physics3D/Physics3DInternal.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace physics3d
{
namespace
{
class HeapAllocator : public Allocator
{
public:
    void* malloc(size_t size) override { return std::malloc(size); }
    void free(void* memory) override { std::free(memory); }
};
class StderrStream : public OutputStream
{
public:
    void reportError(const char* message) override { std::fprintf(stderr, "physics3d: %s\n", message); }
};

// Bullet's allocation hook is process-wide: it serves the newest SDK's allocator.
// Each block remembers its allocator, so frees go back to the right one.
HeapAllocator gHeap;
std::atomic<Allocator*> gBulletAllocator{&gHeap};
constexpr size_t kBlockHeader = 16;  // keeps Bullet's own alignment step working

// The allocator's address sits in front of the memory Bullet gets: a request for 100 bytes asks
// for 116 and returns the block's address plus 16.
void* bulletAlloc(size_t size)
{
    // Read once, so the allocator that serves the block is also the one written into it, even if
    // the hook changes meanwhile.
    Allocator* a = gBulletAllocator.load();
    auto* block = static_cast<char*>(a->malloc(size + kBlockHeader));
    if (!block) return nullptr;
    *reinterpret_cast<Allocator**>(block) = a;
    return block + kBlockHeader;
}

void bulletFree(void* memory)
{
    // Null has no header in front of it, so it must leave before the subtraction.
    if (!memory) return;
    char* block = static_cast<char*>(memory) - kBlockHeader;
    (*reinterpret_cast<Allocator**>(block))->free(block);
}
}  // namespace

// No triangles is valid, even with a null triangle pointer; no vertices is not. A stride below 12
// would make three 4-byte values overlap the next element.
bool SimpleTriangleMesh::isValid() const
{
    if (numVertices > 0 && (!points || pointStrideBytes < 12)) return false;
    if (numTriangles > 0 && (!triangles || triangleStrideBytes < 12)) return false;
    return numVertices > 0;
}

// ---- SDK ----

SDK::SDK(Allocator* allocator, OutputStream* stream)
{
    if (!allocator) ownAllocator_ = std::make_unique<HeapAllocator>();
    if (!stream) ownStream_ = std::make_unique<StderrStream>();
    allocator_ = allocator ? allocator : ownAllocator_.get();
    btAlignedAllocSetCustom(bulletAlloc, bulletFree);
    gBulletAllocator.store(allocator_);
    stream_ = stream ? stream : ownStream_.get();
    std::fill(std::begin(params_), std::end(params_), 0.0f);
    // Sleep parameters hold squared speeds: 0.15 is stored as 0.0225, 0.14 as 0.0196.
    params_[kParamSleepLinear] = 0.15f * 0.15f;
    params_[kParamSleepAngular] = 0.14f * 0.14f;
    params_[kParamBounce] = -2;
    params_[kParamMaxAngular] = 7;
}

SDK::~SDK()
{
    // Scenes go while the allocator, the stream and the skeletons their shapes may point to still
    // exist.
    scenes_.clear();
    Allocator* mine = allocator_;
    // Falls back to the heap only if the hook still serves this SDK's allocator; a different one
    // installed since stays.
    gBulletAllocator.compare_exchange_strong(mine, &gHeap);
}

void SDK::error(const char* message) const { stream_->reportError(message); }

void SDK::record(const char* op, const void* object, std::vector<float> values)
{
    if (recording_) log_.push_back({op, object, std::move(values)});
}

Scene* SDK::createScene(const SceneDesc& desc)
{
    // Logged before the check, so refused calls appear in the log too.
    record("SDK.createScene", this, {desc.gravity.x, desc.gravity.y, desc.gravity.z});
    if (!desc.isValid())
    {
        error("createScene: invalid scene descriptor");
        return nullptr;
    }
    scenes_.emplace_back(new Scene(*this, desc));
    return scenes_.back().get();
}

void SDK::releaseScene(Scene* scene)
{
    record("SDK.releaseScene", this, {});
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [scene](auto& s) { return s.get() == scene; });
    // The pointer is only compared, never followed, so null or a stale address ends here.
    if (it == scenes_.end()) return error("releaseScene: scene is not of this SDK");
    scenes_.erase(it);
}

CCDSkeleton* SDK::createCCDSkeleton(const SimpleTriangleMesh& mesh)
{
    record("SDK.createCCDSkeleton", this, {float(mesh.numVertices), float(mesh.numTriangles)});
    if (!mesh.isValid())
    {
        error("createCCDSkeleton: invalid mesh");
        return nullptr;
    }
    // Built outside the list, so a bad index further down discards the partial copy and leaves the
    // list unchanged.
    auto skeleton = std::make_unique<CCDSkeleton>();
    const auto* points = static_cast<const char*>(mesh.points);
    for (uint32_t i = 0; i < mesh.numVertices; ++i)
    {
        // Widened before multiplying, since a large index times the stride can exceed 32 bits.
        const auto* p = reinterpret_cast<const float*>(points + size_t(i) * mesh.pointStrideBytes);
        skeleton->points_.push_back({p[0], p[1], p[2]});
    }
    const auto* tris = static_cast<const char*>(mesh.triangles);
    for (uint32_t i = 0; i < mesh.numTriangles; ++i)
    {
        const auto* t = reinterpret_cast<const uint32_t*>(tris + size_t(i) * mesh.triangleStrideBytes);
        for (int c = 0; c < 3; ++c)
        {
            if (t[c] >= mesh.numVertices)
            {
                error("createCCDSkeleton: index out of range");
                return nullptr;
            }
            skeleton->triangles_.push_back(t[c]);
        }
    }
    skeletons_.push_back(std::move(skeleton));
    return skeletons_.back().get();
}

void SDK::releaseCCDSkeleton(CCDSkeleton* skeleton)
{
    record("SDK.releaseCCDSkeleton", this, {});
    auto it = std::find_if(skeletons_.begin(), skeletons_.end(), [skeleton](auto& s) { return s.get() == skeleton; });
    if (it == skeletons_.end()) return error("releaseCCDSkeleton: skeleton is not of this SDK");
    // Shapes still holding it forget it.
    for (auto& sc : scenes_)
        for (auto& a : sc->getActors())
            for (auto& sh : a->getShapes())
                if (sh->desc_.ccdSkeleton == skeleton)
                {
                    // Cleared before the body update and the erase below, so no shape in these
                    // scenes keeps a pointer to the deleted skeleton.
                    sh->desc_.ccdSkeleton = nullptr;
                    a->applyBodyState();
                }
    skeletons_.erase(it);
}

bool SDK::setParameter(int index, float value)
{
    record("SDK.setParameter", this, {float(index), value});
    if (index < 0 || index >= kParamCount || !std::isfinite(value))
    {
        error("setParameter: unknown parameter or value not finite");
        return false;
    }
    // Stored before the loop, which makes the bodies take up the new value.
    params_[index] = value;
    // Bodies without thresholds of their own follow the SDK's.
    if (index == kParamSleepLinear || index == kParamSleepAngular)
        for (auto& s : scenes_)
            for (auto& a : s->getActors()) a->applyBodyState();
    return true;
}

// An index out of range quietly reads as 0, the same as a parameter that was never set.
float SDK::getParameter(int index) const { return index >= 0 && index < kParamCount ? params_[index] : 0.0f; }
}  // namespace physics3d
