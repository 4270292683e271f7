#pragma once
// The Animator side for the controller binding tests: a controller constant
// with layers, masks and parameters read through stand-in services, a
// stand-in controller (class 91) that plays a clip list, a stand-in user
// (class 95) that counts controller change notices, and builders of clip
// muscle constants and avatar constants from tables.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorConstantServices.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

// The stand-in's controller constant (the Animator's record is opaque to the module).
struct AnimatorControllerConstant
{
    // One list of mask elements for each layer; a layer without a mask has an empty list.
    std::vector<std::vector<SkeletonMaskElement>> layers;
    // Not owned. Null is handed on as it is and stands for a controller without a parameter
    // layout.
    tavrin::animation::ValueArrayConstant* parameters = nullptr;
    // Goes by parameter index. It may be shorter than the set's parameter list; parameters past
    // its end keep the value they had.
    std::vector<float> parameterDefaults;
};

namespace ctrltest
{
namespace anim = tavrin::animation;

// Hashes the characters without the terminating zero. Callers that mean the root do not hash the
// empty path but write 0 themselves.
inline UInt32 Hash(const char* text)
{
    return CRC32Final(ComputeCRC32(CRC32Init, text, std::strlen(text)));
}

class StandInServices : public AnimatorConstantServices
{
public:
    UInt32 GetLayerCount(const AnimatorControllerConstant& c) const override { return UInt32(c.layers.size()); }
    UInt32 GetSkeletonMaskCount(const AnimatorControllerConstant& c, UInt32 layer) const override
    {
        return UInt32(c.layers[layer].size());
    }
    SkeletonMaskElement GetSkeletonMaskElement(const AnimatorControllerConstant& c, UInt32 layer, UInt32 i) const override
    {
        // Neither index is checked here: layer must be below GetLayerCount and i below that
        // layer's mask count.
        return c.layers[layer][i];
    }
    const anim::ValueArrayConstant* GetParameterLayout(const AnimatorControllerConstant& c) const override
    {
        return c.parameters;
    }
    // Writes each parameter's default into the float slot its curve index names. With curve
    // indices {2, -1} and defaults {0.5, 1.0}, slot 2 becomes 0.5 and the second default goes
    // nowhere.
    void ApplyParameterDefaults(const AnimatorControllerConstant& c, const AnimationSet& set, ValueArray& values) const override
    {
        for (UInt32 p = 0; p < set.parameterCount && p < c.parameterDefaults.size(); ++p)
        {
            const SInt32 index = set.parameterCurveIndices[p];
            // The sign is tested before the cast, and the upper bound keeps the write inside the
            // float values.
            if (index >= 0 && UInt32(index) < values.floatCount)
                values.floatValues[index] = c.parameterDefaults[p];
        }
    }
};

inline StandInServices& GetStandInServices()
{
    // One instance serves all tests; that works because it has no fields and reads everything from
    // its arguments.
    static StandInServices services;
    return services;
}

// ---- curves of a clip ----
inline GenericBinding TransformBinding(const char* path, UInt32 attribute)
{
    GenericBinding b;
    // The root is ID 0, the same rule MakeAvatar follows for its nodes, so a binding and a node
    // with the same path get the same ID.
    b.path = path[0] == '\0' ? 0 : Hash(path);
    b.attribute = attribute;
    b.classID = kTransformClassID;
    return b;
}

// Unlike TransformBinding, which takes the attribute as a number, this one hashes the attribute's
// name.
inline GenericBinding FloatBinding(const char* path, const char* attribute, UInt16 classID, UInt8 customType = 0)
{
    GenericBinding b;
    b.path = path[0] == '\0' ? 0 : Hash(path);
    b.attribute = Hash(attribute);
    b.classID = classID;
    b.customType = customType;
    return b;
}

inline GenericBinding ReferenceBinding(const char* path, UInt32 attribute, UInt16 classID, UInt8 customType)
{
    GenericBinding b = FloatBinding(path, "", classID, customType);
    // Replaces the hash of the empty name that FloatBinding has just put there.
    b.attribute = attribute;
    b.isPPtrCurve = 1;
    return b;
}

// A clip slot: its bindings and a muscle constant whose first `sampled`
// curves are streamed or dense and whose constant part holds `constants`.
struct ClipTable
{
    std::vector<GenericBinding> bindings;
    UInt32 sampled = 0;
    std::vector<float> constants;
    // When false, MakeMuscle still fills the index array but attaches no clip, which gives a slot
    // without curves.
    bool withClip = true;
    std::vector<SInt32> indexArray; // leading m_IndexArray entries
};

// Owns the constants made for one test (one chain of blocks).
class ConstantBuilder
{
public:
    ConstantBuilder() : m_Allocator(4096) {}
    // Gives back all blocks at once. No destructor is called for the records in them, so only
    // plain records belong there.
    ~ConstantBuilder() { m_Allocator.Reset(); }

    tavrin::memory::ChainedAllocator& Allocator() { return m_Allocator; }

    // Copies a list into the blocks, building each item in place because the memory is raw. An
    // empty list takes no memory and gives null, so callers store the count beside the pointer.
    template<class T>
    T* Copy(const std::vector<T>& values)
    {
        if (values.empty())
            return nullptr;
        T* items = static_cast<T*>(m_Allocator.Allocate(sizeof(T) * values.size(), alignof(T)));
        for (size_t i = 0; i < values.size(); ++i)
            new (items + i) T(values[i]);
        return items;
    }

    const anim::ClipMuscleConstant* MakeMuscle(const ClipTable& table)
    {
        anim::ClipMuscleConstant* muscle = anim::CreateClipMuscleConstant(m_Allocator);
        // The length is not checked, so a table must not list more entries than m_IndexArray
        // holds.
        for (size_t i = 0; i < table.indexArray.size(); ++i)
            muscle->m_IndexArray[i] = table.indexArray[i];
        if (!table.withClip)
            return muscle;
        // The streamed and dense parts get curve counts but no samples; the constant describes a
        // layout and is not meant to be played.
        anim::Clip* clip = static_cast<anim::Clip*>(m_Allocator.Allocate(sizeof(anim::Clip), alignof(anim::Clip)));
        new (clip) anim::Clip();
        // Split the sampled curves between the streamed and the dense part.
        clip->m_StreamedClip.curveCount = table.sampled / 2;
        // The dense part takes the odd curve: 5 sampled curves become 2 streamed and 3 dense.
        clip->m_DenseClip.m_CurveCount = table.sampled - table.sampled / 2;
        clip->m_ConstantClip.dataSize = UInt32(table.constants.size());
        clip->m_ConstantClip.data = Copy(table.constants);
        muscle->m_Clip = clip;
        return muscle;
    }

    // The sources point into the bindings of the given tables and do not copy them. The tables
    // must therefore stay alive and unchanged for as long as the sources are used.
    std::vector<AnimationSetClipSource> Sources(const std::vector<ClipTable>& tables)
    {
        std::vector<AnimationSetClipSource> sources;
        for (const ClipTable& table : tables)
        {
            AnimationSetClipSource source;
            source.bindings = table.bindings.data();
            source.bindingCount = table.bindings.size();
            source.constant = MakeMuscle(table);
            sources.push_back(source);
        }
        return sources;
    }

    anim::ValueArrayConstant* Parameters(const std::vector<const char*>& names)
    {
        anim::ValueArrayConstant* layout = CreateValueArrayConstant(UInt32(names.size()), m_Allocator);
        for (size_t i = 0; i < names.size(); ++i)
        {
            layout->m_ValueArray[i].m_ID = Hash(names[i]);
            layout->m_ValueArray[i].m_Type = kAnimatorValueFloat;
            // All parameters are floats, so a parameter's position is also its index among the
            // floats: the second name gets index 1.
            layout->m_ValueArray[i].m_Index = UInt32(i);
        }
        return layout;
    }

    // An avatar whose skeleton has these parents and node paths ("" is the
    // root, ID 0), name IDs of the last path component, a default pose
    // translating node i by (i, 0, 0), and these human skeleton indices.
    const anim::AvatarConstant* MakeAvatar(const std::vector<SInt32>& parents, const std::vector<const char*>& paths,
                                           const std::vector<SInt32>& humanIndices, SInt32 rootMotionBone = -1)
    {
        // The loop runs over parents and reads paths at the same index unchecked, so paths needs
        // at least as many entries.
        std::vector<anim::Node> nodes;
        std::vector<UInt32> ids, names;
        std::vector<tavrin::math::xform> pose;
        for (size_t i = 0; i < parents.size(); ++i)
        {
            nodes.push_back(anim::Node{parents[i], -1});
            ids.push_back(paths[i][0] == '\0' ? 0 : Hash(paths[i]));
            const char* slash = std::strrchr(paths[i], '/');
            // For "arm/hand" the ID is the hash of the whole path and the name ID the hash of
            // "hand". A path without a slash is hashed whole for both.
            names.push_back(paths[i][0] == '\0' ? 0 : Hash(slash != nullptr ? slash + 1 : paths[i]));
            tavrin::math::xform x;
            x.t = tavrin::math::float4(float(i), 0.0f, 0.0f, 0.0f);
            pose.push_back(x);
        }
        anim::Skeleton* skeleton = static_cast<anim::Skeleton*>(m_Allocator.Allocate(sizeof(anim::Skeleton), 16));
        // Constructed in place so that fields not assigned below hold their initial values instead
        // of whatever the block contained.
        new (skeleton) anim::Skeleton();
        skeleton->nodeCount = UInt32(nodes.size());
        skeleton->m_Node = Copy(nodes);
        skeleton->m_ID = Copy(ids);
        anim::SkeletonPose* defaultPose =
            static_cast<anim::SkeletonPose*>(m_Allocator.Allocate(sizeof(anim::SkeletonPose), 16));
        new (defaultPose) anim::SkeletonPose();
        defaultPose->count = UInt32(pose.size());
        defaultPose->m_X = Copy(pose);
        anim::AvatarConstant* avatar =
            static_cast<anim::AvatarConstant*>(m_Allocator.Allocate(sizeof(anim::AvatarConstant), 16));
        new (avatar) anim::AvatarConstant();
        avatar->m_AvatarSkeleton = skeleton;
        avatar->m_DefaultPose = defaultPose;
        avatar->m_SkeletonNameIDCount = UInt32(names.size());
        avatar->m_SkeletonNameIDArray = Copy(names);
        avatar->m_HumanSkeletonIndexCount = UInt32(humanIndices.size());
        avatar->m_HumanSkeletonIndexArray = Copy(humanIndices);
        avatar->m_RootMotionBoneIndex = rootMotionBone;
        return avatar;
    }

private:
    tavrin::memory::ChainedAllocator m_Allocator;
};

// A controller that plays a clip list with a constant (null: none).
class StandInController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(StandInController, RuntimeAnimatorController, kAnimatorControllerClassID)
public:
    StandInController(MemLabelId label, int mode) : RuntimeAnimatorController(label, mode), m_Allocator(kMemAnimation) {}
    ~StandInController() override
    {
        // Users are told before the set is freed, so a user holding the pointer can drop it while
        // it is still valid.
        NotifyUsersOfDestruction();
        DestroyAnimationSetBindings(m_Bindings, m_Allocator);
    }

    AnimatorControllerConstant* GetControllerConstant() override { return m_Constant; }
    AnimationSetBindings* GetAnimationSetBindings() override
    {
        // A set once built is kept, so later edits of m_Clips do not show in it. Once destruction
        // has begun none is built, even if a user asks while it handles the last notice.
        if (m_Bindings == nullptr && !IsBeingDestroyed())
            m_Bindings = BuildAnimationSetBindings(m_Constant, m_Clips, m_Allocator);
        return m_Bindings;
    }
    AnimationClipVector GetAnimationClips() const override { return m_Clips; }
    // The text carries the number, 5 giving "id5", so a test can see that a lookup reached this
    // controller.
    EngineString StringFromID(UInt32 id) const override { return EngineString(("id" + std::to_string(id)).c_str()); }
    AnimationClipVector GetDependencyClips() const override { return m_Clips; }

    AnimatorControllerConstant* m_Constant = nullptr;
    AnimationClipVector m_Clips;
    // Owned. The destructor's body frees it through m_Allocator, which as a member is still alive
    // at that point.
    AnimationSetBindings* m_Bindings = nullptr;
    tavrin::memory::TavrinAllocator m_Allocator;
};

// Plays a controller: linked into its user list, counts change notices and
// fetches the controller's set on each, as an Animator rebinding would.
class StandInAnimatorUser : public NamedObject
{
    DECLARE_OBJECT_CLASS(StandInAnimatorUser, NamedObject, kAnimatorClassID)
public:
    StandInAnimatorUser(MemLabelId label, int mode) : NamedObject(label, mode), m_Link(this) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnDidModifyAnimatorController, &Heard, kMessageParameterNone);
    }
    // The cast holds because the handler is registered under this class's ID.
    static void Heard(Object& receiver, int, MessageData&)
    {
        StandInAnimatorUser& user = static_cast<StandInAnimatorUser&>(receiver);
        // Counted before the controller is looked at, so a notice from a controller on its way out
        // counts as well.
        ++user.m_Notices;
        ObjectUserList* list = user.m_Link.GetList();
        RuntimeAnimatorController* controller =
            list != nullptr ? static_cast<RuntimeAnimatorController*>(list->GetOwner()) : nullptr;
        // Without a list, or with a controller being destroyed, the user forgets its set and does
        // not keep a pointer that is about to go stale.
        user.m_LastSet = controller != nullptr && !controller->IsBeingDestroyed() ? controller->GetAnimationSetBindings()
                                                                                  : nullptr;
    }
    // Only links; the set is fetched when the first notice arrives.
    void Play(RuntimeAnimatorController& controller) { m_Link.Set(controller.GetUserList()); }

    ObjectUserLink m_Link;
    int m_Notices = 0;
    AnimationSetBindings* m_LastSet = nullptr;
};

// Inline variables, so that all sources including this header share one registration object for
// each class.
inline scenetest::SceneTestClass<StandInController> s_StandInControllerClass;
inline scenetest::SceneTestClass<StandInAnimatorUser> s_StandInAnimatorUserClass;

class AnimatorTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        scenetest::EnsureModuleRuntime<&DeclareAnimationClasses>();
        SetAnimatorConstantServices(&GetStandInServices());
    }
    void TearDown() override
    {
        // The objects go first, while the services are still there for anything their teardown may
        // read.
        DestroyObjects();
        SetAnimatorConstantServices(nullptr);
    }
    void RunFrame() override {}

    // A child named name under parent.
    Transform& Child(Transform& parent, const char* name)
    {
        return TransformOf(MakeGameObject(name, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), &parent));
    }
};
} // namespace ctrltest

IMPLEMENT_OBJECT_CLASS_INLINE(ctrltest::StandInController)
IMPLEMENT_OBJECT_CLASS_INLINE(ctrltest::StandInAnimatorUser)
