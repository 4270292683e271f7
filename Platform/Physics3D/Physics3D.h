#pragma once
// The 3D physics kit layer: SDK, scenes, actors, shapes and materials over
// Bullet. Bullet stays behind this header; callers see plain records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace physics3d
{
struct Vec3
{
    float x = 0, y = 0, z = 0;
};
struct Quat
{
    float x = 0, y = 0, z = 0, w = 1;
};
struct Pose
{
    Vec3 p;
    Quat q;
};
struct Bounds
{
    Vec3 min, max;
};

// The engine hands these in; the layer allocates and reports through them.
class Allocator
{
public:
    virtual ~Allocator() = default;
    virtual void* malloc(size_t size) = 0;
    virtual void free(void* memory) = 0;
};
class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual void reportError(const char* message) = 0;
};

// Shape flags.
constexpr uint32_t kShapeTrigger = 0x7;  // all three trigger bits
constexpr uint32_t kShapeDisableRaycast = 0x40;
constexpr uint32_t kShapeDynamicCCD = 0x2000;

// Trigger report status: 1 enter, 2 stay, 4 leave.
constexpr uint32_t kTriggerEnter = 1, kTriggerStay = 2, kTriggerLeave = 4;
// Contact report events (also the actor-group pair flags that ask for them).
constexpr uint32_t kContactStart = 2, kContactEnd = 4, kContactTouch = 8;

// SDK parameters by number; only these are live, the rest are stored.
constexpr int kParamSleepLinear = 2;   // squared linear speed
constexpr int kParamSleepAngular = 3;  // squared angular speed
constexpr int kParamBounce = 4;        // negated approach speed
constexpr int kParamMaxAngular = 7;
constexpr int kParamCount = 64;

enum class ShapeType
{
    Box,
    Sphere,
    Capsule,
    Plane
};

// Combine modes: 0 average, 1 minimum, 2 product, 3 maximum.
struct MaterialDesc
{
    float dynamicFriction = 0, staticFriction = 0, restitution = 0;
    int frictionCombine = 0, restitutionCombine = 0;
    bool isValid() const;
};

struct ShapeDesc
{
    ShapeType type = ShapeType::Box;
    Pose localPose;
    Vec3 dimensions{1, 1, 1};  // box half extents
    float radius = 1;          // sphere and capsule
    float height = 1;          // capsule: between the cap centres, along y
    Vec3 normal{0, 1, 0};      // plane: normal . x = d
    float d = 0;
    uint16_t group = 0;  // 0-31
    uint32_t flags = 0;
    uint16_t materialIndex = 0;
    void* userData = nullptr;
    bool isValid() const;
};

struct BodyDesc
{
    float mass = 0;  // 0: from the actor's density
    Vec3 linearVelocity, angularVelocity;
    float linearDamping = 0, angularDamping = 0.05f;
    bool kinematic = false;
    bool isValid() const;
};

struct ActorDesc
{
    Pose globalPose;
    std::vector<ShapeDesc> shapes;
    const BodyDesc* body = nullptr;  // null: static actor
    float density = 1;
    uint16_t group = 0;  // actor group for pair flags
    void* userData = nullptr;
    bool isValid() const;
};

struct SceneDesc
{
    Vec3 gravity{0, -9.81f, 0};
    bool isValid() const;
};

class Actor;
class Scene;
class SDK;

class Shape
{
public:
    Actor& getActor() const { return *actor_; }
    ShapeType getType() const { return desc_.type; }
    void setGroup(uint16_t group);
    uint16_t getGroup() const { return desc_.group; }
    void setFlag(uint32_t flag, bool on);
    bool getFlag(uint32_t flag) const { return (desc_.flags & flag) == flag; }
    void setMaterial(uint16_t index);
    uint16_t getMaterial() const { return desc_.materialIndex; }
    Pose getLocalPose() const { return desc_.localPose; }
    void setLocalPose(const Pose& pose);
    void setGlobalPose(const Pose& pose);  // moves the shape within its actor
    void setDimensions(const Vec3& halfExtents);  // box
    void setRadius(float radius);                 // sphere, capsule
    void setHeight(float height);                 // capsule
    Pose getGlobalPose() const;
    Bounds getWorldBounds() const;
    const ShapeDesc& desc() const { return desc_; }
    void* userData = nullptr;

private:
    friend class Actor;
    friend class Scene;
    Shape(Actor& a, const ShapeDesc& d) : userData(d.userData), actor_(&a), desc_(d) {}
    Actor* actor_;
    ShapeDesc desc_;
};

struct ActorImpl;
class Actor
{
public:
    ~Actor();
    Scene& getScene() const { return *scene_; }
    bool isDynamic() const;
    const std::vector<std::unique_ptr<Shape>>& getShapes() const { return shapes_; }
    Shape* createShape(const ShapeDesc& desc);
    void releaseShape(Shape* shape);
    void setGroup(uint16_t group);
    uint16_t getGroup() const { return group_; }
    Pose getGlobalPose() const;
    void setGlobalPosition(const Vec3& p);
    void setGlobalOrientationQuat(const Quat& q);
    float getMass() const;
    // The mass from the shapes: totalMass when above 0, else density x volume.
    bool updateMassFromShapes(float density, float totalMass);
    Vec3 getLinearVelocity() const;
    void addForce(const Vec3& f);
    void addTorque(const Vec3& t);
    void addLocalForce(const Vec3& f);
    void addLocalTorque(const Vec3& t);
    bool isSleeping() const;
    void* userData = nullptr;

private:
    friend class Scene;
    friend class Shape;
    friend class SDK;
    explicit Actor(Scene& s);
    void rebuildShapes();
    void buildCompound();
    void changeShape(Shape& shape, const ShapeDesc& desc, const char* what);
    Scene* scene_;
    uint16_t group_ = 0;
    std::vector<std::unique_ptr<Shape>> shapes_;
    std::unique_ptr<ActorImpl> impl_;
};

struct RaycastHit
{
    Shape* shape = nullptr;
    Vec3 point, normal;
    float distance = 0;
};

struct ContactPoint
{
    Vec3 point, normal;
    float separation = 0;
    Shape* shapeA = nullptr;
    Shape* shapeB = nullptr;
};
struct ContactPair
{
    Actor* actors[2] = {nullptr, nullptr};
    std::vector<ContactPoint> points;
    Vec3 sumNormalForce;
};

class UserContactReport
{
public:
    virtual ~UserContactReport() = default;
    virtual void onContactNotify(const ContactPair& pair, uint32_t events) = 0;
};
class UserTriggerReport
{
public:
    virtual ~UserTriggerReport() = default;
    virtual void onTrigger(Shape& triggerShape, Shape& otherShape, uint32_t status) = 0;
};

struct SceneImpl;
class Scene
{
public:
    ~Scene();
    SDK& getSDK() const { return *sdk_; }
    Actor* createActor(const ActorDesc& desc);
    void releaseActor(Actor* actor);
    const std::vector<std::unique_ptr<Actor>>& getActors() const { return actors_; }

    // One material table per scene; index 0 is the default and always exists.
    int createMaterial(const MaterialDesc& desc);
    bool setMaterial(int index, const MaterialDesc& desc);
    const MaterialDesc* getMaterial(int index) const;

    // The 32 x 32 shape-group filter (symmetric, all on at start).
    void setGroupCollisionFlag(uint16_t a, uint16_t b, bool collide);
    bool getGroupCollisionFlag(uint16_t a, uint16_t b) const;
    // Which contact events an actor-group pair reports (none at start).
    void setActorGroupPairFlags(uint16_t a, uint16_t b, uint32_t flags);
    uint32_t getActorGroupPairFlags(uint16_t a, uint16_t b) const;

    void setUserContactReport(UserContactReport* r) { contactReport_ = r; }
    void setUserTriggerReport(UserTriggerReport* r) { triggerReport_ = r; }
    void setGravity(const Vec3& g);

    // One Bullet step of exactly dt, then the reports.
    void simulate(float dt);

    // Exact hits; groups: bit mask of shape groups that may be hit. Safe for
    // concurrent callers while nothing simulates or changes the scene.
    bool raycastClosestShape(const Vec3& origin, const Vec3& dir, float maxDistance, bool hitTriggers,
                             uint32_t groups, RaycastHit& hit) const;
    std::vector<RaycastHit> raycastAllShapes(const Vec3& origin, const Vec3& dir, float maxDistance,
                                             bool hitTriggers, uint32_t groups) const;

private:
    friend class SDK;
    friend class Actor;
    friend class Shape;
    Scene(SDK& sdk, const SceneDesc& desc);
    void report();
    SDK* sdk_;
    std::vector<std::unique_ptr<Actor>> actors_;
    std::vector<MaterialDesc> materials_;
    uint32_t groupMatrix_[32];
    uint32_t pairFlags_[32][32] = {};
    UserContactReport* contactReport_ = nullptr;
    UserTriggerReport* triggerReport_ = nullptr;
    std::unique_ptr<SceneImpl> impl_;
};

// The recording log: (operation, object, values) per call.
struct LogEntry
{
    std::string op;
    const void* object = nullptr;
    std::vector<float> values;
};

class SDK
{
public:
    // Null allocator or stream: the layer's own (heap, stderr).
    SDK(Allocator* allocator, OutputStream* stream);
    ~SDK();
    Scene* createScene(const SceneDesc& desc);
    void releaseScene(Scene* scene);
    bool setParameter(int index, float value);
    float getParameter(int index) const;
    Allocator& allocator() const { return *allocator_; }
    void error(const char* message) const;

    void setRecording(bool on) { recording_ = on; }
    const std::vector<LogEntry>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    void record(const char* op, const void* object, std::vector<float> values = {});

private:
    Allocator* allocator_;
    OutputStream* stream_;
    std::unique_ptr<Allocator> ownAllocator_;
    std::unique_ptr<OutputStream> ownStream_;
    float params_[kParamCount];
    bool recording_ = false;
    std::vector<LogEntry> log_;
    std::vector<std::unique_ptr<Scene>> scenes_;
};
}  // namespace physics3d
