#include "Platform/Physics3D/Physics3DJoint.h"

#include "Platform/Physics3D/Physics3DInternal.h"

namespace physics3d
{
bool JointDesc::isValid() const { return false; }
bool RevoluteJointDesc::isValid() const { return false; }
bool DistanceJointDesc::isValid() const { return false; }
bool D6JointDesc::isValid() const { return false; }

struct JointImpl
{
};

Joint::Joint(Scene& scene, const JointDesc&) : scene_(&scene) {}
Joint::~Joint() = default;
bool Joint::saveToDesc(JointDesc&) const { return false; }
bool Joint::loadFromDesc(const JointDesc&) { return false; }
void Joint::setBreakable(float, float) {}
void Joint::setDriveOrientation(const Quat&) {}
void Joint::setDrivePosition(const Vec3&) {}
void Joint::setDriveLinearVelocity(const Vec3&) {}
void Joint::setDriveAngularVelocity(const Vec3&) {}
float Joint::getAngle() const { return 0; }
float Joint::getVelocity() const { return 0; }
bool Joint::build() { return false; }
void Joint::unbuild() {}
void Joint::detach(Actor*) {}

Joint* Scene::createJoint(const JointDesc& desc)
{
    sdk_->record("Scene.createJoint", this, {float(int(desc.type()))});
    sdk_->error("createJoint: not built yet");
    return nullptr;
}

void Scene::releaseJoint(Joint* joint)
{
    sdk_->record("Scene.releaseJoint", this, {});
    auto it = std::find_if(joints_.begin(), joints_.end(), [joint](auto& j) { return j.get() == joint; });
    if (it == joints_.end()) return sdk_->error("releaseJoint: joint is not in this scene");
    joints_.erase(it);
}

void Scene::stepJoints(float) {}
void Scene::stepWheels(float) {}
}  // namespace physics3d
