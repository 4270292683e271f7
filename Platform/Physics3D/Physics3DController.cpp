#include "Platform/Physics3D/Physics3DController.h"

#include <cstdlib>
#include <new>

namespace physics3d
{
bool ControllerDesc::isValid() const { return false; }
bool CapsuleControllerDesc::isValid() const { return false; }
bool BoxControllerDesc::isValid() const { return false; }

Controller::~Controller() = default;
void Controller::move(const Vec3&, uint32_t, float, uint32_t& collisionFlags, float, const GroupsMask*)
{
    collisionFlags = 0;
}
bool Controller::setPosition(const ExtendedVec3& p)
{
    position_ = filtered_ = p;
    return true;
}
void Controller::setCollision(bool enabled) { collision_ = enabled; }
void Controller::reportSceneChanged() {}
void Controller::setStepOffset(float offset) { desc_.stepOffset = offset; }
bool Controller::setRadius(float) { return false; }
bool Controller::setHeight(float) { return false; }
bool Controller::setExtents(const Vec3&) { return false; }

Controller* ControllerManager::createController(Scene* scene, const CapsuleControllerDesc&)
{
    if (scene) scene->getSDK().error("createController: not built yet");
    return nullptr;
}
Controller* ControllerManager::createController(Scene* scene, const BoxControllerDesc&)
{
    if (scene) scene->getSDK().error("createController: not built yet");
    return nullptr;
}
void ControllerManager::releaseController(Controller&) {}
void ControllerManager::purgeControllers() {}
Controller* ControllerManager::getController(size_t index) const
{
    return index < controllers_.size() ? controllers_[index] : nullptr;
}
Controller* ControllerManager::controllerOf(const Actor*) const { return nullptr; }
ControllerManager::~ControllerManager() = default;

ControllerManager* createControllerManager(Allocator* allocator) { return new ControllerManager(allocator); }
void releaseControllerManager(ControllerManager* manager) { delete manager; }
}  // namespace physics3d
