#pragma once
// The 3D physics kit layer: SDK, scenes, actors, shapes and materials over
// Bullet. Bullet stays behind this header; callers see plain records.
// Ownership runs down the tree: the SDK owns its scenes and skeletons, a scene its
// actors, joints and materials, an actor its shapes. Pointers handed out stay valid
// until their release call or their owner goes; callers never delete them. userData
// pointers are the caller's and never touched. One thread at a time uses an SDK and
// its scenes, except the scene ray casts (see there). Bad input is reported through
// the SDK's stream and the call does nothing (creations answer null, materials -1).
#include <cfloat>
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

// The engine hands these in; the layer allocates and reports through them. They stay the
// engine's and must outlive the SDK.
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

// Trigger report status (also the three trigger bits of kShapeTrigger): 1 enter, 2 leave, 4 stay.
constexpr uint32_t kTriggerEnter = 1, kTriggerLeave = 2, kTriggerStay = 4;
// Contact report events (also the actor-group pair flags that ask for them).
constexpr uint32_t kContactStart = 2, kContactEnd = 4, kContactTouch = 8;

// SDK parameters by number; only these are live, the rest are stored.
constexpr int kParamSleepLinear = 2;   // squared linear speed
constexpr int kParamSleepAngular = 3;  // squared angular speed
constexpr int kParamBounce = 4;        // negated approach speed
constexpr int kParamMaxAngular = 7;
constexpr int kParamCount = 128;

// Body flags (BodyDesc::flags, Actor::raiseBodyFlag).
constexpr uint32_t kBodyDisableGravity = 1;
constexpr uint32_t kBodyFrozenPosX = 2, kBodyFrozenPosY = 4, kBodyFrozenPosZ = 8;
constexpr uint32_t kBodyFrozenRotX = 16, kBodyFrozenRotY = 32, kBodyFrozenRotZ = 64;
constexpr uint32_t kBodyFrozen = 0x7e;
constexpr uint32_t kBodyKinematic = 128;
// Actor flags (ActorDesc::flags, Actor::raiseActorFlag).
constexpr uint32_t kActorDisableCollision = 1;

// Force modes: 0 force, 1 impulse, 2 velocity change, 3 smooth impulse,
// 4 smooth velocity change, 5 acceleration.
enum ForceMode
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kSmoothImpulse = 3,
    kSmoothVelocityChange = 4,
    kAcceleration = 5
};

// Wheel flags (WheelDesc::wheelFlags); stored, the wheel model reads none of them.
constexpr uint32_t kWheelAxleSpeedOverride = 2, kWheelInputLatSlipVelocity = 4;

enum class ShapeType
{
    Box,
    Sphere,
    Capsule,
    Plane,
    TriangleMesh,  // mesh shapes are built by Physics3DMesh through the layer's hooks
    ConvexMesh,
    Wheel,
    HeightField
};

class TriangleMesh;
class ConvexMesh;
class HeightField;
class CCDSkeleton;

// A spring: the wheel's suspension, the joints' springs.
struct SpringDesc
{
    float spring = 0, damper = 0, targetValue = 0;
};

// A tire force curve: extremum and asymptote points, scaled by the stiffness.
struct TireFunctionDesc
{
    float extremumSlip = 1, extremumValue = 0.02f, asymptoteSlip = 2, asymptoteValue = 0.01f,
          stiffnessFactor = 1000000;
    bool isValid() const;
};

// The wheel: a suspension ray of length radius + suspensionTravel along the
// shape's local -y, tire forces in the shape's x (forward: z) frame.
struct WheelDesc
{
    float suspensionTravel = 1;
    SpringDesc suspension;
    TireFunctionDesc longitudalTireForceFunction, lateralTireForceFunction;
    float inverseWheelMass = 1;
    uint32_t wheelFlags = 0;
    float motorTorque = 0, brakeTorque = 0, steerAngle = 0;
};

// What a wheel touches after the last step.
struct WheelContactData
{
    Vec3 contactPoint, contactNormal, longitudalDirection, lateralDirection;
    float contactForce = 0, longitudalSlip = 0, lateralSlip = 0, longitudalImpulse = 0, lateralImpulse = 0;
    uint16_t otherShapeMaterialIndex = 0;
    float contactPosition = 0;  // distance from the wheel's centre to the contact, along the suspension
};

// Combine modes: 0 average, 1 minimum, 2 product, 3 maximum.
struct MaterialDesc
{
    float dynamicFriction = 0, staticFriction = 0, restitution = 0;
    int frictionCombine = 0, restitutionCombine = 0;
    float dynamicFrictionV = 0, staticFrictionV = 0;  // stored: along dirOfAnisotropy
    Vec3 dirOfAnisotropy{1, 0, 0};
    uint32_t flags = 0;  // stored; 1 anisotropic, 16 the wheel's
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
    uint32_t capsuleFlags = 0;  // stored
    // Mesh shapes: the mesh (owned by the caller, outlives the shape) and its flags.
    TriangleMesh* triangleMesh = nullptr;
    ConvexMesh* convexMesh = nullptr;
    HeightField* heightField = nullptr;
    uint32_t meshFlags = 0;
    Vec3 heightFieldScale{1, 1, 1};  // row, height, column scale
    WheelDesc wheel;                 // wheel: radius is the wheel's radius
    CCDSkeleton* ccdSkeleton = nullptr;
    float density = 1, mass = -1, skinWidth = -1;  // stored; the actor's mass decides
    uint16_t group = 0;  // 0-31
    uint32_t flags = 0;
    uint16_t materialIndex = 0;
    void* userData = nullptr;
    bool isValid() const;
};

struct BodyDesc
{
    Pose massLocalPose;      // centre of mass and principal axes in the actor's frame
    Vec3 massSpaceInertia;   // (0, 0, 0): from the shapes
    float mass = 0;          // 0: from the actor's density
    Vec3 linearVelocity, angularVelocity;
    float wakeUpCounter = 0.4f;
    float linearDamping = 0, angularDamping = 0.05f;
    float maxAngularVelocity = -1;  // -1: the SDK's
    float CCDMotionThreshold = 0;
    uint32_t flags = 0;          // kBody*; kinematic also sets kBodyKinematic
    float sleepLinearVelocity = -1, sleepAngularVelocity = -1, sleepEnergyThreshold = -1;  // -1: the SDK's
    float sleepDamping = 0;
    float contactReportThreshold = FLT_MAX;
    int solverIterationCount = 4;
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
    uint32_t flags = 0;  // kActor*
    void* userData = nullptr;
    bool isValid() const;
};

struct SceneDesc
{
    Vec3 gravity{0, -9.81f, 0};
    // A parked (holding) scene keeps its actors in a list: no Bullet world, never
    // simulated, no pairs, no ray hits; bodies keep their state until moved out.
    bool parked = false;
    bool isValid() const;
};

// The points of a continuous-collision skeleton: 12-byte points, 32-bit indices.
struct SimpleTriangleMesh
{
    uint32_t numVertices = 0, numTriangles = 0;
    uint32_t pointStrideBytes = 12, triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
    bool isValid() const;
};

class Actor;
class Scene;
class SDK;
struct RaycastHit;

// Owned by its actor (Actor::createShape, releaseShape); valid until released or the actor goes.
class Shape
{
public:
    Actor& getActor() const { return *actor_; }
    ShapeType getType() const { return desc_.type; }
    // Group (below 32) and flags: a change drops the actor's cached pairs, so it takes at the
    // next step.
    void setGroup(uint16_t group);
    uint16_t getGroup() const { return desc_.group; }
    void setFlag(uint32_t flag, bool on);
    bool getFlag(uint32_t flag) const { return (desc_.flags & flag) == flag; }
    // An index of the scene's table; contacts read a freed or unknown index as the default.
    void setMaterial(uint16_t index);
    uint16_t getMaterial() const { return desc_.materialIndex; }
    // Pose and size: the actor's Bullet shapes are rebuilt and its inertia follows unless it
    // was set; the mass and the centre of mass stay. A refused value leaves the shape as it was.
    Pose getLocalPose() const { return desc_.localPose; }
    void setLocalPose(const Pose& pose);
    void setGlobalPose(const Pose& pose);  // moves the shape within its actor
    void setDimensions(const Vec3& halfExtents);  // box
    void setRadius(float radius);                 // sphere, capsule
    void setHeight(float height);                 // capsule
    Pose getGlobalPose() const;
    Bounds getWorldBounds() const;
    const ShapeDesc& desc() const { return desc_; }
    // This shape alone, whatever its trigger and ray flags; a ray that cannot hit (not finite,
    // no direction, negative length) and any ray in a parked scene miss quietly. It is
    // recorded, so it is no call for other threads.
    bool raycast(const Vec3& origin, const Vec3& dir, float maxDistance, RaycastHit& hit) const;
    // The skeleton stays the SDK's; releasing it there clears it here.
    void setCCDSkeleton(CCDSkeleton* skeleton);
    CCDSkeleton* getCCDSkeleton() const { return desc_.ccdSkeleton; }

    // The wheel (type Wheel); setRadius serves it too. The setters store the values (other
    // shape types and values that are not finite are refused); the next step reads them.
    void setSuspensionTravel(float travel);
    void setSuspension(const SpringDesc& spring);
    void setLongitudalTireForceFunction(const TireFunctionDesc& f);
    void setLateralTireForceFunction(const TireFunctionDesc& f);
    void setInverseWheelMass(float inverseMass);
    void setWheelFlags(uint32_t flags);
    void setMotorTorque(float torque);
    void setBrakeTorque(float torque);
    void setSteerAngle(float radians);
    float getAxleSpeed() const;  // radians per second
    // The shape the wheel touches after the last step (null when in the air); a contact whose
    // shape or actor is released is forgotten at once.
    Shape* getContact(WheelContactData& data) const;
    void* userData = nullptr;

private:
    friend class Actor;
    friend class Scene;
    friend class SDK;
    Shape(Actor& a, const ShapeDesc& d) : userData(d.userData), actor_(&a), desc_(d) {}
    bool wheelCall(const char* op, std::vector<float> values);
    Actor* actor_;
    ShapeDesc desc_;
};

struct ActorImpl;
// Owned by its scene (Scene::createActor, releaseActor); valid until released or the scene
// goes. The destructor is the scene's to run.
class Actor
{
public:
    ~Actor();
    Scene& getScene() const { return *scene_; }
    // Whether the actor has a body (kinematic ones too).
    bool isDynamic() const;
    const std::vector<std::unique_ptr<Shape>>& getShapes() const { return shapes_; }
    // A new shape of this actor (null for a refused descriptor, a plane on a body, a wheel on
    // a static actor). Bullet's shapes are rebuilt and the inertia follows unless it was set;
    // the mass stays (updateMassFromShapes recomputes it).
    Shape* createShape(const ShapeDesc& desc);
    // Deletes the shape; its trigger pairs and wheel contacts are forgotten without reports.
    void releaseShape(Shape* shape);
    // The actor group (below 32) that the scene's pair flags read.
    void setGroup(uint16_t group);
    uint16_t getGroup() const { return group_; }
    // The set* calls teleport: no sweep, the kinematic target is dropped, the body wakes.
    Pose getGlobalPose() const;
    void setGlobalPosition(const Vec3& p);
    void setGlobalOrientationQuat(const Quat& q);
    void setGlobalPose(const Pose& pose);
    // Kinematic targets: the body moves there during the next step (kinematic bodies only).
    void moveGlobalPose(const Pose& pose);
    void moveGlobalPosition(const Vec3& p);
    void moveGlobalOrientationQuat(const Quat& q);

    // Mass and inertia: body only (the setters of a static actor report an error).
    float getMass() const;
    void setMass(float mass);
    Vec3 getMassSpaceInertiaTensor() const;
    // A tensor set here is kept across shape changes until the next updateMassFromShapes.
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    Pose getCMassLocalPose() const;
    // Moves the centre of mass; the actor's pose stays.
    void setCMassOffsetLocalPosition(const Vec3& p);
    Vec3 getCMassGlobalPosition() const;
    // The mass from the shapes: totalMass when above 0, else density x volume. False (nothing
    // changed) without a body or without mass from either.
    bool updateMassFromShapes(float density, float totalMass);

    // Velocities and damping: body only, as the mass. Damping is kept within 0..1.
    Vec3 getLinearVelocity() const;
    void setLinearVelocity(const Vec3& v);
    Vec3 getAngularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    float getLinearDamping() const;
    void setLinearDamping(float d);
    float getAngularDamping() const;
    void setAngularDamping(float d);
    // -1: the SDK's kParamMaxAngular, applied before each step.
    float getMaxAngularVelocity() const;
    void setMaxAngularVelocity(float w);
    float getCCDMotionThreshold() const;
    void setCCDMotionThreshold(float t);
    Vec3 getPointVelocity(const Vec3& worldPoint) const;
    Vec3 getLocalPointVelocity(const Vec3& localPoint) const;

    // Forces: body only, mode a ForceMode. Impulses and velocity changes apply at once,
    // forces and accelerations during the next step.
    void addForce(const Vec3& f, int mode = kForce, bool wakeUp = true);
    void addTorque(const Vec3& t, int mode = kForce, bool wakeUp = true);
    void addLocalForce(const Vec3& f, int mode = kForce, bool wakeUp = true);
    void addLocalTorque(const Vec3& t, int mode = kForce, bool wakeUp = true);
    void addForceAtPos(const Vec3& f, const Vec3& worldPos, int mode = kForce, bool wakeUp = true);
    void addForceAtLocalPos(const Vec3& f, const Vec3& localPos, int mode = kForce, bool wakeUp = true);

    // Body flags need a body (clearing kinematic drops the target); actor flags drop the
    // actor's cached pairs, so they take at the next step.
    void raiseBodyFlag(uint32_t flag);
    void clearBodyFlag(uint32_t flag);
    bool readBodyFlag(uint32_t flag) const;
    void raiseActorFlag(uint32_t flag);
    void clearActorFlag(uint32_t flag);
    bool readActorFlag(uint32_t flag) const;

    // Static actors never sleep and ignore both calls; putToSleep leaves kinematic bodies awake.
    bool isSleeping() const;
    void wakeUp(float wakeCounter = 0.4f);
    void putToSleep();
    void setSleepLinearVelocity(float v);   // -1: the SDK's
    void setSleepAngularVelocity(float v);  // -1: the SDK's
    int getSolverIterationCount() const;
    void setSolverIterationCount(int count);
    // The body's state as a descriptor (moves a body between scenes); false for static actors.
    bool saveBodyToDesc(BodyDesc& desc) const;

    // The Bullet side, for the layer's own sources only.
    ActorImpl& internal() const { return *impl_; }
    void* userData = nullptr;

private:
    friend class Scene;
    friend class Shape;
    friend class SDK;
    explicit Actor(Scene& s);
    void rebuildShapes();
    void buildCompound();
    void changeShape(Shape& shape, const ShapeDesc& desc, const char* what);
    bool needsBody(const char* op) const;
    bool forceCall(const char* op, const Vec3& v, int mode) const;
    void massFromShapes(float density, float totalMass);
    void applyBodyState();  // flags, mass, damping factors and sleep thresholds into Bullet
    Scene* scene_;
    uint16_t group_ = 0;
    uint32_t actorFlags_ = 0;
    std::vector<std::unique_ptr<Shape>> shapes_;
    std::unique_ptr<ActorImpl> impl_;
};

struct RaycastHit
{
    Shape* shape = nullptr;
    Vec3 point, normal;
    float distance = 0;
    uint32_t faceID = 0;  // triangle meshes: the face; else 0
    float u = 0, v = 0;   // barycentric coordinates within the face
};

struct ContactPoint
{
    Vec3 point, normal;
    float separation = 0;
    Shape* shapeA = nullptr;
    Shape* shapeB = nullptr;
};
// The pair and its points live only for the callback; copy what is kept.
struct ContactPair
{
    Actor* actors[2] = {nullptr, nullptr};
    std::vector<ContactPoint> points;
    Vec3 sumNormalForce;
};

// The reports of a step are sent from inside simulate, on its thread, after the step's
// bookkeeping: a callback may create and release actors and shapes, cast rays and even
// simulate again. The later reports of the same step still name what it released: a
// callback must not read a pair member that an earlier one released. Contacts come first
// (in pair order, then the ended pairs), then triggers (enter and stay, then leave).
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

class Joint;
struct JointDesc;

// Joint breaks, sent after the step and before the reports; true hands the joint's release
// to the layer, which releases it once every break is sent. The joint is broken already; a
// callback must not release joints itself.
class UserNotify
{
public:
    virtual ~UserNotify() = default;
    virtual bool onJointBreak(float breakingImpulse, Joint& joint) = 0;
};

struct SceneImpl;
// Owned by its SDK (SDK::createScene, releaseScene); valid until released or the SDK goes.
// The destructor is the SDK's to run: it releases the cloths, joints and actors.
class Scene
{
public:
    ~Scene();
    SDK& getSDK() const { return *sdk_; }
    // A new actor of this scene, null for a refused descriptor.
    Actor* createActor(const ActorDesc& desc);
    // Deletes the actor and its shapes. Its joints break without a report and stay for their
    // owners to release; its pairs and wheel contacts vanish without end reports.
    void releaseActor(Actor* actor);
    const std::vector<std::unique_ptr<Actor>>& getActors() const { return actors_; }
    bool isParked() const { return parked_; }
    size_t getNbActors() const { return actors_.size(); }
    size_t getNbStaticShapes() const;
    size_t getNbDynamicShapes() const;

    // Joints (Physics3DJoint.h); null when the descriptor is refused. Releasing
    // an actor leaves its joints broken (state 2, no report) for their owners to release.
    Joint* createJoint(const JointDesc& desc);
    void releaseJoint(Joint* joint);
    const std::vector<std::unique_ptr<Joint>>& getJoints() const { return joints_; }
    size_t getNbJoints() const { return joints_.size(); }

    // One material table per scene; index 0 is the default and always exists. The
    // descriptors are copied; getMaterial's pointer holds until the table next grows.
    int createMaterial(const MaterialDesc& desc);
    bool setMaterial(int index, const MaterialDesc& desc);
    const MaterialDesc* getMaterial(int index) const;
    // Frees the index (0 is refused); shapes using it fall back to the default;
    // createMaterial reuses freed indices first.
    bool releaseMaterial(int index);
    int getMaterialCount() const;  // live materials, the default included

    // The 32 x 32 shape-group filter (symmetric, all on at start); a change drops every
    // actor's cached pairs.
    void setGroupCollisionFlag(uint16_t a, uint16_t b, bool collide);
    bool getGroupCollisionFlag(uint16_t a, uint16_t b) const;
    // Which contact events an actor-group pair reports (none at start).
    void setActorGroupPairFlags(uint16_t a, uint16_t b, uint32_t flags);
    uint32_t getActorGroupPairFlags(uint16_t a, uint16_t b) const;

    // The receivers stay the caller's and must outlive their installation; null stops them.
    void setUserContactReport(UserContactReport* r) { contactReport_ = r; }
    void setUserTriggerReport(UserTriggerReport* r) { triggerReport_ = r; }
    void setUserNotify(UserNotify* n) { notify_ = n; }
    // Every body without kBodyDisableGravity takes it at once.
    void setGravity(const Vec3& g);
    Vec3 getGravity() const;

    // One Bullet step of exactly dt, then the reports (parked scenes refuse).
    // A dt of 0 steps nothing and sends the reports of the current state. In order:
    // kinematic targets, wheels, joint drives, the step, the sweeps of fast bodies, the
    // ray index, joint breaks (UserNotify), the reports, the cloths.
    void simulate(float dt);
    // Recorded only: simulate already holds the results when it returns.
    void setTiming(float maxTimestep, int maxIterations, int method);
    void flushCaches();
    void flushStream();
    bool fetchResults(uint32_t status, bool block);

    // Shapes whose world bounds overlap the box; shapeTypes 1 static, 2 dynamic, 3 all;
    // at most maxShapes, in actor and shape order. None in a parked scene.
    std::vector<Shape*> overlapAABBShapes(const Bounds& box, uint32_t shapeTypes, size_t maxShapes,
                                          uint32_t groups) const;

    // Exact hits; groups: bit mask of shape groups that may be hit; shapes flagged
    // kShapeDisableRaycast never are. Safe for concurrent callers while nothing simulates or
    // changes the scene. A ray that cannot hit misses quietly; a parked scene has no hits.
    // Of equally near hits the closest cast answers the first in actor and shape order;
    // raycastAllShapes answers every hit in that order (not by distance).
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
    void prepareJoints(float dt);  // springs, motors and distance limits before the step
    void stepJoints(float dt);     // breaking after the step
    void stepWheels(float dt);
    void addToWorld(Actor& actor);
    void forgetWheelContacts(const Actor* actor, const Shape* shape);
    void removeFromWorld(Actor& actor);
    SDK* sdk_;
    bool parked_ = false;
    std::vector<std::unique_ptr<Actor>> actors_;
    std::vector<std::unique_ptr<Joint>> joints_;
    std::vector<MaterialDesc> materials_;
    std::vector<bool> materialUsed_;
    uint32_t groupMatrix_[32];
    uint32_t pairFlags_[32][32] = {};
    UserContactReport* contactReport_ = nullptr;
    UserTriggerReport* triggerReport_ = nullptr;
    UserNotify* notify_ = nullptr;
    std::unique_ptr<SceneImpl> impl_;

public:
    // The Bullet side, for the layer's own sources only.
    SceneImpl& internal() const { return *impl_; }
};

// The recording log: (operation, object, values) per call; object is an identity only
// (it may be released since).
struct LogEntry
{
    std::string op;
    const void* object = nullptr;
    std::vector<float> values;
};

class SDK
{
public:
    // Null allocator or stream: the layer's own (heap, stderr). Bullet's allocation hook is
    // process-wide: it serves the newest SDK's allocator, and each block goes back to the
    // allocator that made it.
    SDK(Allocator* allocator, OutputStream* stream);
    // Releases every scene (with its actors and joints) and skeleton.
    ~SDK();
    // A new scene of this SDK, null for a refused descriptor.
    Scene* createScene(const SceneDesc& desc);
    // Deletes the scene and everything in it; pointers into it die with it.
    void releaseScene(Scene* scene);
    // Parameters by number (below kParamCount); a change of the sleep speeds reaches every
    // body that has no thresholds of its own.
    bool setParameter(int index, float value);
    float getParameter(int index) const;
    // Continuous-collision skeletons: the mesh's points and indices are copied; owned by the
    // SDK until released. Releasing one clears it from every shape that holds it.
    CCDSkeleton* createCCDSkeleton(const SimpleTriangleMesh& mesh);
    void releaseCCDSkeleton(CCDSkeleton* skeleton);
    size_t getNbCCDSkeletons() const { return skeletons_.size(); }
    Allocator& allocator() const { return *allocator_; }
    // To the stream: every refused call reports here.
    void error(const char* message) const;

    // While recording, every operation but the getters and the scene's queries appends its
    // entry to the log.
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
    std::vector<std::unique_ptr<CCDSkeleton>> skeletons_;
};

class CCDSkeleton
{
public:
    const std::vector<Vec3>& points() const { return points_; }
    const std::vector<uint32_t>& triangles() const { return triangles_; }

private:
    friend class SDK;
    std::vector<Vec3> points_;
    std::vector<uint32_t> triangles_;
};
}  // namespace physics3d
