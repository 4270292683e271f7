// Pair filtering, triggers, sleeping next to kinematic bodies and breaking
// distance joints.
#include "Platform/Physics3D/Physics3D.h"
#include "Platform/Physics3D/Physics3DJoint.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

using namespace physics3d;

namespace Physics3DFilterTests
{
struct Errors : OutputStream
{
    std::vector<std::string> messages;
    void reportError(const char* m) override { messages.push_back(m); }
};

struct Contacts : UserContactReport
{
    std::vector<uint32_t> events;
    void onContactNotify(const ContactPair&, uint32_t e) override { events.push_back(e); }
};

struct Triggers : UserTriggerReport
{
    std::vector<uint32_t> status;
    void onTrigger(Shape&, Shape&, uint32_t s) override { status.push_back(s); }
};

struct Breaks : UserNotify
{
    std::vector<std::pair<Joint*, float>> seen;
    bool onJointBreak(float impulse, Joint& joint) override
    {
        seen.push_back({&joint, impulse});
        return false;
    }
};

enum class Kind
{
    Static,
    Kinematic,
    Dynamic
};

struct Physics3DFilter : ::testing::Test
{
    Errors errors;
    SDK sdk{nullptr, &errors};
    Scene* scene = sdk.createScene(SceneDesc{});

    Actor* box(Kind kind, Vec3 p, Vec3 half, uint32_t shapeFlags = 0, float mass = 1)
    {
        BodyDesc b;
        b.mass = mass;
        b.kinematic = kind == Kind::Kinematic;
        ActorDesc a;
        a.globalPose.p = p;
        a.body = kind == Kind::Static ? nullptr : &b;
        ShapeDesc s;
        s.dimensions = half;
        s.flags = shapeFlags;
        a.shapes.push_back(s);
        return scene->createActor(a);
    }
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i) scene->simulate(1.0f / 50);
    }
};

// Actor flag 1 parts an actor from trigger pairs as from solid ones, on either
// side; clearing it lets the pair report again.
TEST_F(Physics3DFilter, DisabledCollisionPartsTheActorFromTriggers)
{
    Triggers triggers;
    scene->setUserTriggerReport(&triggers);
    scene->setGravity({0, 0, 0});
    struct Row
    {
        const char* name;
        Kind zone;          // the actor holding the trigger shape
        bool flagOnMover;   // else on the trigger's actor
    };
    for (const Row& row : {Row{"mover off, static trigger", Kind::Static, true},
                           Row{"mover off, body trigger", Kind::Kinematic, true},
                           Row{"trigger's body off", Kind::Kinematic, false}})
    {
        Actor* zone = box(row.zone, {0, 0, 0}, {1, 1, 1}, kShapeTrigger);
        Actor* mover = box(Kind::Dynamic, {0, 5, 0}, {0.5f, 0.5f, 0.5f});
        (row.flagOnMover ? mover : zone)->raiseActorFlag(kActorDisableCollision);
        triggers.status.clear();
        run(1);
        mover->setGlobalPosition({0, 0, 0});
        run(3);
        EXPECT_TRUE(triggers.status.empty()) << row.name;
        (row.flagOnMover ? mover : zone)->clearActorFlag(kActorDisableCollision);
        run(1);
        EXPECT_EQ(triggers.status, (std::vector<uint32_t>{kTriggerEnter})) << row.name;
        scene->releaseActor(zone);
        scene->releaseActor(mover);
    }
    EXPECT_TRUE(errors.messages.empty());
}
}  // namespace Physics3DFilterTests
