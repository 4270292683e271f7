#pragma once
// Test support of the Animation component and its sampling: the module's
// classes on the scene runtime, a root with a two-level child hierarchy
// ("Root" -> "Arm" -> "Hand") carrying an Animation, clips of linear
// curves made from code, a stand-in renderer class and a fake MeshServices
// whose renderer visibility the tests set. Frames move the time manager's
// clock; Step updates the component with the new current time.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace animcomptest
{
// Class 25 for the renderer watch: the mesh module is not linked here.
class CompTestRenderer : public Component
{
    DECLARE_OBJECT_CLASS(CompTestRenderer, Component, kRendererClassID)
public:
    CompTestRenderer(MemLabelId label, int mode) : Component(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(CompTestRenderer)
inline scenetest::SceneTestClass<CompTestRenderer> s_CompTestRenderer;

class FakeRendererVisibility : public MeshServices
{
public:
    bool IsRendererVisible(Component& renderer) override { return visible.count(&renderer) != 0; }
    std::set<Component*> visible;
};

struct Vec3Key
{
    float time;
    Vector3f value;
};

// Keys with the slopes of their segments, so values are linear between keys.
inline AnimationCurveVec3 LinearCurve(const std::vector<Vec3Key>& keys)
{
    AnimationCurveVec3 curve;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        KeyframeTpl<Vector3f> key(keys[i].time, keys[i].value);
        if (i + 1 < keys.size())
            key.outSlope = (keys[i + 1].value - keys[i].value) / (keys[i + 1].time - keys[i].time);
        if (i > 0)
            key.inSlope = (keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time);
        curve.m_Curve.push_back(key);
    }
    curve.InvalidateCache();
    return curve;
}

inline AnimationCurveQuat ConstantRotation(const Quaternionf& q, float length = 1.0f)
{
    AnimationCurveQuat curve;
    KeyframeTpl<Quaternionf> first(0.0f, q);
    KeyframeTpl<Quaternionf> last(length, q);
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    curve.m_Curve.push_back(first);
    curve.m_Curve.push_back(last);
    curve.InvalidateCache();
    return curve;
}

inline std::vector<std::string> MessagesOf(LogCapture& log, LogType type)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == type)
            out.push_back(entry.message);
    return out;
}

class AnimationComponentTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        scenetest::EnsureModuleRuntime<&DeclareAnimationClasses>();
        // A fresh clock: the first frame after the reset and the resync
        // frame pass here, later frames follow the clock.
        StartFrameClock(0.02f);
        GetTimeManager().ResetTime();
        GetTimeManager().Update();
        GetTimeManager().Update();
        SetMeshServices(&m_Visibility);
        m_Root = &MakeGameObject("Root");
        m_Arm = &MakeGameObject("Arm", Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), &TransformOf(*m_Root));
        m_Hand = &MakeGameObject("Hand", Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), &TransformOf(*m_Arm));
    }

    void TearDown() override
    {
        DestroyObjects();
        for (SInt32 id : m_Clips)
            if (Object* clip = Object::IDToPointer(id))
                DestroyObjectChecked(clip);
        m_Clips.clear();
        SetMeshServices(nullptr);
    }

    void RunFrame() override { Step(static_cast<float>(kFrameTime)); }

    // The clock moves by dt in frames of at most 0.1 s (the time manager
    // clamps long frames); the component updates at each new current time.
    void Step(float dt)
    {
        while (dt > 1e-6f)
        {
            const float frame = std::min(dt, 0.1f);
            dt -= frame;
            scenetest::s_FrameClock += frame;
            GetTimeManager().Update();
            if (m_Animation != nullptr)
                m_Animation->UpdateAnimation(GetTimeManager().GetCurTime());
        }
    }

    AnimationClip& MakeClip(const char* name, int wrapMode = kWrapModeDefault)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        clip->SetWrapMode(wrapMode);
        m_Clips.push_back(clip->GetInstanceID());
        return *clip;
    }

    static void AddPosition(AnimationClip& clip, const char* path, const std::vector<Vec3Key>& keys)
    {
        Vector3Curve record;
        record.path = path;
        record.curve = LinearCurve(keys);
        clip.GetPositionCurves().push_back(record);
        clip.ClipWasModified();
    }
    static void AddConstantPosition(AnimationClip& clip, const char* path, const Vector3f& value, float length = 1.0f)
    {
        AddPosition(clip, path, {{0.0f, value}, {length, value}});
    }
    static void AddRotation(AnimationClip& clip, const char* path, const Quaternionf& value)
    {
        QuaternionCurve record;
        record.path = path;
        record.curve = ConstantRotation(value);
        clip.GetRotationCurves().push_back(record);
        clip.ClipWasModified();
    }

    // The Animation on the root with the clips (the first is the default).
    Animation& MakeAnimation(const std::vector<AnimationClip*>& clips, bool playAutomatically = false)
    {
        m_Animation = &AddComponent<Animation>(*m_Root);
        m_Animation->SetPlayAutomatically(playAutomatically);
        Animation::Animations list;
        for (AnimationClip* clip : clips)
            list.push_back(PPtr<AnimationClip>(clip));
        m_Animation->SetClips(list);
        if (!clips.empty())
            m_Animation->SetClip(clips[0]);
        return *m_Animation;
    }

    Transform& Arm() { return TransformOf(*m_Arm); }
    Transform& Hand() { return TransformOf(*m_Hand); }
    Transform& Root() { return TransformOf(*m_Root); }

    FakeRendererVisibility m_Visibility;
    GameObject* m_Root = nullptr;
    GameObject* m_Arm = nullptr;
    GameObject* m_Hand = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<SInt32> m_Clips;
};

inline void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}
} // namespace animcomptest
