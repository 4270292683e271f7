#include "Runtime/Animator/Evaluation/ControllerRuntime.h"

namespace tavrin::animation
{

bool IsHumanAvatar(const AvatarConstant&) { return false; }
bool HasRootMotionBone(const AvatarConstant& avatar) { return avatar.m_RootMotionBoneIndex != -1; }

AvatarConstant* CreateAvatarConstant(const Skeleton*, const SkeletonPose*, const SkeletonPose*, const Human*,
                                     const Skeleton*, SInt32, const math::xform&, memory::Allocator&)
{
    return nullptr;
}
void DestroyAvatarConstant(AvatarConstant*, memory::Allocator&) {}
LayerConstant* CreateLayerConstant(UInt32, UInt32, memory::Allocator&) { return nullptr; }
void DestroyLayerConstant(LayerConstant*, memory::Allocator&) {}
ControllerConstant* CreateControllerConstant(UInt32, LayerConstant* const*, UInt32, StateMachineConstant* const*,
                                             ValueArrayConstant*, ValueArray*, memory::Allocator&)
{
    return nullptr;
}
void DestroyControllerConstant(ControllerConstant*, memory::Allocator&) {}
void AssignLeafOffsets(ControllerConstant&) {}

AvatarInput* CreateAvatarInput(memory::Allocator&) { return nullptr; }
void DestroyAvatarInput(AvatarInput*, memory::Allocator&) {}
AvatarMemory* CreateAvatarMemory(memory::Allocator&) { return nullptr; }
void DestroyAvatarMemory(AvatarMemory*, memory::Allocator&) {}
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant&, memory::Allocator&) { return nullptr; }
void DestroyAvatarWorkspace(AvatarWorkspace*, memory::Allocator&) {}
AvatarOutput* CreateAvatarOutput(const AvatarConstant&, bool, memory::Allocator&) { return nullptr; }
void DestroyAvatarOutput(AvatarOutput*, memory::Allocator&) {}
ControllerMemory* CreateControllerMemory(const ControllerConstant&, const AvatarConstant&, const ValueArrayConstant*,
                                         memory::Allocator&)
{
    return nullptr;
}
void DestroyControllerMemory(ControllerMemory*, memory::Allocator&) {}
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant&, const AvatarConstant&, UInt32,
                                               const ValueArrayConstant*, memory::Allocator&)
{
    return nullptr;
}
void DestroyControllerWorkspace(ControllerWorkspace*, memory::Allocator&) {}
LeafOutputs* CreateLeafOutputs(UInt32, bool, bool, memory::Allocator&) { return nullptr; }
void DestroyLeafOutputs(LeafOutputs*, memory::Allocator&) {}
LeafRecord* CreateLeafRecords(UInt32, memory::Allocator&) { return nullptr; }
void DestroyLeafRecords(LeafRecord*, memory::Allocator&) {}

} // namespace tavrin::animation
