// The Animator level's show, on "Root": asks for 60 frames a second, gives Root and its child "Bone" their cubes'
// renderers (the level's mesh filters hold the built-in cube), sets the controller's "Speed" to 0.5 at frame 30
// (Idle blends into Move) and back to 0 at frame 90, and logs every 15 frames the current state and Bone's local
// position, after the Animator has written them, and each animation event (fired in the Animator's first pass,
// before the frame's pose is written).
// HumanShow, on the humanoid "HumanDemo": every 15 frames, when its Animator calls OnAnimatorIK, logs the IK
// layer and the right hand's world position (the pose of the frame, retargeted and solved, already written).
#include "Game/Demo/DemoScripts.h"

#include <cstdio>
#include <string>
#include "Platform/Managed/Image.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
class AnimatorShow : public MonoBehaviour
{
    VELMO_SCRIPT("Game", AnimatorShow, MonoBehaviour)
    VELMO_METHODS(OnStep)
    VELMO_FIELDS(managed::kFieldPublic, rootMaterial, boneMaterial)
    VELMO_FIELDS(0, m_Frames)
    static constexpr int kMoveFrame = 30;
    static constexpr int kIdleFrame = 90;

    void Start()
    {
        // A frame a refresh, so the quarter-second transitions take 15 frames.
        VelmoEngine::Application::set_targetFrameRate(60);
        m_Animator = GetComponent<VelmoEngine::Animator>();
        if (!m_Animator)
            Debug::LogError("animator: no Animator on " + get_gameObject()->get_name()->ToUtf8());
        if (get_transform()->get_childCount() > 0)
            m_Bone = get_transform()->GetChild(0);
        if (!m_Bone)
            Debug::LogError("animator: " + get_gameObject()->get_name()->ToUtf8() + " has no bone");
        Show(get_gameObject(), rootMaterial);
        if (m_Bone)
            Show(m_Bone->get_gameObject(), boneMaterial);
    }
    // Before the Animator's first pass of the frame, so the new speed counts in this frame's step.
    void Update()
    {
        ++m_Frames;
        if (!m_Animator)
            return;
        if (m_Frames == kMoveFrame)
            m_Animator->SetFloat("Speed"_s, 0.5f);
        else if (m_Frames == kIdleFrame)
            m_Animator->SetFloat("Speed"_s, 0.0f);
    }
    // After the Animator's second pass, which wrote this frame's pose.
    void LateUpdate()
    {
        if (m_Frames % 15 == 0 && m_Animator && m_Bone)
            Debug::Log("animator " + std::to_string(m_Frames) + " " + StateName() + " " +
                       ShowPositionText(m_Bone->get_localPosition()));
    }
    void OnStep()
    {
        Debug::Log("animator " + std::to_string(m_Frames) + " event OnStep");
    }

    std::string StateName()
    {
        const VelmoEngine::AnimatorStateInfo state = m_Animator->GetCurrentAnimatorStateInfo(0);
        for (const char* name : {"Idle", "Move"})
            if (state.IsName(Str(name)))
                return name;
        return "unknown";
    }
    void Show(const Ref<VelmoEngine::GameObject>& object, const Ref<VelmoEngine::Material>& material)
    {
        Ref<VelmoEngine::MeshRenderer> renderer = object->AddComponent<VelmoEngine::MeshRenderer>();
        if (renderer && material)
            renderer->set_sharedMaterial(material);
        else
            Debug::LogError("animator: " + object->get_name()->ToUtf8() + " has no renderer or material");
    }

public:
    Ref<VelmoEngine::Material> rootMaterial;
    Ref<VelmoEngine::Material> boneMaterial;

private:
    int m_Frames = 0;
    Ref<VelmoEngine::Animator> m_Animator;
    Ref<VelmoEngine::Transform> m_Bone;
};

class HumanShow : public MonoBehaviour
{
    VELMO_SCRIPT("Game", HumanShow, MonoBehaviour)
    VELMO_METHODS(OnAnimatorIK)
    VELMO_FIELDS(0, m_Frames)

    void Start()
    {
        m_RightHand = get_transform()->Find("Hips/Spine/RightUpperArm/RightLowerArm/RightHand"_s);
        if (!m_RightHand)
            Debug::LogError("human: " + get_gameObject()->get_name()->ToUtf8() + " has no right hand");
    }
    // Counted as AnimatorShow counts, so both logs name the same frames.
    void Update() { ++m_Frames; }
    void OnAnimatorIK(int32_t layerIndex)
    {
        if (m_Frames == 0 || m_Frames % 15 != 0 || !m_RightHand)
            return;
        const VelmoEngine::Vector3 hand = m_RightHand->get_position();
        char text[96];
        // Four decimals: the player command test compares them with its own run of the stages.
        std::snprintf(text, sizeof text, "human %d ik %d (%.4f, %.4f, %.4f)", m_Frames, int(layerIndex), hand.x,
                      hand.y, hand.z);
        Debug::Log(text);
    }

private:
    int m_Frames = 0;
    Ref<VelmoEngine::Transform> m_RightHand;
};
} // namespace

void DeclareAnimatorShow(managed::Image& image)
{
    managed::DeclareScriptClasses<AnimatorShow, HumanShow>(image);
}

} // namespace Game
