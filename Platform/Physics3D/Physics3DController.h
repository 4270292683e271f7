#pragma once
// Character controllers: a kinematic actor that moves by collide-and-slide
// over convex sweeps instead of being pushed by the solver.
#include "Platform/Physics3D/Physics3D.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace physics3d
{
// Collision flags of a move.
constexpr uint32_t kControllerSides = 1, kControllerUp = 2, kControllerDown = 4;

struct ExtendedVec3
{
    double x = 0, y = 0, z = 0;
};

class Controller;

struct ControllerShapeHit
{
    Controller* controller = nullptr;
    Shape* shape = nullptr;
    ExtendedVec3 worldPos;
    Vec3 worldNormal;
    Vec3 dir;  // unit direction of the motion that hit
    float length = 0;  // length of that motion
};
struct ControllersHit
{
    Controller* controller = nullptr;
    Controller* other = nullptr;
};

// Answers the action the layer should take: 0 none (the only one we act on), 1 push.
class UserControllerHitReport
{
public:
    virtual ~UserControllerHitReport() = default;
    virtual int onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual int onControllerHit(const ControllersHit& hit) = 0;
};

enum class ControllerType
{
    Box,
    Capsule
};

// The 128-bit group masks; accepted and stored only: our shapes carry none.
struct GroupsMask
{
    uint32_t bits0 = 0, bits1 = 0, bits2 = 0, bits3 = 0;
};

struct ControllerDesc
{
    ExtendedVec3 position;  // the shape's centre
    int upDirection = 1;    // 0 x, 1 y, 2 z
    float slopeLimit = 0.707f;  // cosine of the steepest walkable slope; 0: any
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    UserControllerHitReport* callback = nullptr;
    int interactionMode = 0;  // stored only
    void* userData = nullptr;
    bool isValid() const;
};
struct CapsuleControllerDesc : ControllerDesc
{
    float radius = 0, height = 0;  // height between the cap centres
    int climbingMode = 0;          // stored only
    bool isValid() const;
};
struct BoxControllerDesc : ControllerDesc
{
    Vec3 extents{0.5f, 1, 0.5f};  // half extents
    bool isValid() const;
};

class ControllerManager;

class Controller
{
public:
    ~Controller();
    ControllerType getType() const { return type_; }
    // Moves by disp; activeGroups: shape groups collided with (bit mask). Fills
    // collisionFlags (1 sides, 2 above, 4 below).
    void move(const Vec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags,
              float sharpness = 1.0f, const GroupsMask* groupsMask = nullptr);
    bool setPosition(const ExtendedVec3& position);
    const ExtendedVec3& getPosition() const { return position_; }
    const ExtendedVec3& getFilteredPosition() const { return filtered_; }
    Actor* getActor() const { return actor_; }
    void setCollision(bool enabled);
    bool getCollision() const { return collision_; }
    void reportSceneChanged();
    void setStepOffset(float offset);
    float getStepOffset() const { return desc_.stepOffset; }
    // Capsule only.
    bool setRadius(float radius);
    bool setHeight(float height);
    float getRadius() const { return radius_; }
    float getHeight() const { return height_; }
    // Box only.
    bool setExtents(const Vec3& extents);
    Vec3 getExtents() const { return extents_; }
    void* getUserData() const { return desc_.userData; }
    ControllerManager& getManager() const { return *manager_; }
    Scene& getScene() const { return *scene_; }
    void* userData = nullptr;

private:
    friend class ControllerManager;
    Controller(ControllerManager& manager, Scene& scene, ControllerType type, const ControllerDesc& desc);
    ShapeDesc castShape(float inflate) const;
    void placeActor();
    void recover(ExtendedVec3& position, uint32_t groups);
    double halfHeight() const;  // centre to base along the up axis
    uint32_t slide(ExtendedVec3& pos, Vec3 disp, uint32_t passFlag, uint32_t groups, float minDist,
                   bool steepIsWall, float& steepestUp, std::vector<ControllerShapeHit>& hits);
    ControllerManager* manager_;
    Scene* scene_;
    ControllerType type_;
    ControllerDesc desc_;
    float radius_ = 0, height_ = 0;
    Vec3 extents_;
    ExtendedVec3 position_, filtered_;
    Actor* actor_ = nullptr;
    bool collision_ = true;
};

// Made and released with a caller allocator (null: the heap), which holds the
// controllers; releasing the manager releases its controllers.
class ControllerManager
{
public:
    Controller* createController(Scene* scene, const CapsuleControllerDesc& desc);
    Controller* createController(Scene* scene, const BoxControllerDesc& desc);
    void releaseController(Controller& controller);
    void purgeControllers();
    size_t getNbControllers() const { return controllers_.size(); }
    Controller* getController(size_t index) const;
    // The controller whose actor this is, else null.
    Controller* controllerOf(const Actor* actor) const;
    Allocator* allocator() const { return allocator_; }
    ~ControllerManager();

private:
    friend ControllerManager* createControllerManager(Allocator*);
    friend void releaseControllerManager(ControllerManager*);
    explicit ControllerManager(Allocator* allocator) : allocator_(allocator) {}
    Controller* adopt(Scene* scene, ControllerType type, const ControllerDesc& desc, const ShapeDesc& shape);
    Allocator* allocator_;
    std::vector<Controller*> controllers_;
};

ControllerManager* createControllerManager(Allocator* allocator);
void releaseControllerManager(ControllerManager* manager);
}  // namespace physics3d
