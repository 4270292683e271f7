// Level 1's tween show: a value tween reporting through its step and finish messages, a relative move that faces
// along its way, and a recoil of scale paused and resumed, each logging where it ended; and the report of the
// level's stored tween along the path "intro".
#include "Game/Demo/DemoScripts.h"

#include <cstdio>
#include <string>
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Prelude.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
using Tween::Tweener;

std::string ShowText(const VelmoEngine::Vector3& value)
{
    return value.ToString()->ToUtf8();
}

// Two decimals, so 10 gives "10.00"; snprintf cuts anything longer than 31 characters instead of
// overrunning the buffer.
std::string ShowText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Builds the argument table of a tween in one chained expression. Each setter returns the builder
// itself, and the chain ends by taking its table, which is what the tweener receives.
class TweenTable
{
public:
    TweenTable& Set(const char* key, Ref<managed::Object> value)
    {
        table->Set(Ref<managed::Object>(Str(key)), value);
        return *this;
    }
    // The boxed type is the one deduced from the argument: 10.0f is stored as a float, while a
    // plain 10 would be stored as an int.
    template <typename T>
    TweenTable& Put(const char* key, T value)
    {
        return Set(key, managed::Box(value));
    }
    // Stores the name of the method as text, so a renamed method must be changed here and in the
    // class's VELMO_METHODS list as well; the compiler won't notice a mismatch.
    TweenTable& Message(const char* key, const char* method)
    {
        return Set(key, Ref<managed::Object>(Str(method)));
    }
    Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
};

class TweenShow : public MonoBehaviour
{
    VELMO_SCRIPT("Game", TweenShow, MonoBehaviour)
    VELMO_METHODS(OnValue, OnValueDone, OnMoved, OnRecoiled, OnIntroWalked)
    VELMO_FIELDS(0, m_Frames, m_Steps, m_LastValue)
    VELMO_FIELDS(managed::kFieldNotSerialized, m_Mover, m_Bouncer)
    // The recoil is paused this many frames after the start and resumed this many later.
    static constexpr int kPauseAt = 10;
    // Counted from the pause, not from the start: the recoil resumes on frame 10 + 30 = 40.
    static constexpr int kPausedFrames = 30;

    void Start()
    {
        using namespace Tween::Params;
        Ref<GameObject> self = get_gameObject();
        // The tween's target is this object, which also has the handlers, so no host is named for
        // its messages.
        Tweener::ValueTo(self, TweenTable()
                                   .Put(kOrigin, 0.0f)
                                   .Put(kToward, 10.0f)
                                   .Put(kDuration, 1.0f)
                                   .Message(kOnStep, "OnValue")
                                   .Message(kOnFinish, "OnValueDone")
                                   .table);

        m_Mover = GameObject::Create("TweenMover"_s);
        m_Mover->get_transform()->set_position(VelmoEngine::Vector3(0.0f, 0.0f, 40.0f));
        // Moves from (0, 0, 40) by (3, 0, 4), so the walk should end at (3, 0, 44). The target is
        // another object without these handlers, hence the finish host that sends OnMoved back to
        // this script.
        Tweener::MoveBy(m_Mover, TweenTable()
                                     .Put(kExtent, VelmoEngine::Vector3(3.0f, 0.0f, 4.0f))
                                     .Put(kDuration, 1.5f)
                                     .Put(kFaceAlong, true)
                                     .Message(kOnFinish, "OnMoved")
                                     .Set(kOnFinishHost, Ref<managed::Object>(self))
                                     .table);

        m_Bouncer = GameObject::Create("TweenBouncer"_s);
        m_Bouncer->get_transform()->set_position(VelmoEngine::Vector3(4.0f, 0.0f, 40.0f));
        // Lasts half a second, so the pause on frame 10 catches it midway only if those ten frames
        // take less than 0.5 s.
        Tweener::RecoilScale(m_Bouncer, TweenTable()
                                            .Put(kExtent, VelmoEngine::Vector3(1.0f, 1.0f, 1.0f))
                                            .Put(kDuration, 0.5f)
                                            .Message(kOnFinish, "OnRecoiled")
                                            .Set(kOnFinishHost, Ref<managed::Object>(self))
                                            .table);
        Debug::Log("Tween show: " + std::to_string(Tweener::Count()) + " tweens launched");
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == kPauseAt)
        {
            Tweener::Pause(m_Bouncer);
            Debug::Log("Tween show: recoil paused at scale " + ShowText(m_Bouncer->get_transform()->get_localScale()));
        }
        else if (m_Frames == kPauseAt + kPausedFrames)
        {
            // Read before the resume, so the line shows the scale as it was held; equal to the one
            // logged at the pause, it shows that the recoil stood still.
            Debug::Log("Tween show: recoil resumed at scale " + ShowText(m_Bouncer->get_transform()->get_localScale()));
            Tweener::Resume(m_Bouncer);
        }
    }

    // Only counts and remembers, which keeps the log to one line: OnValueDone prints the last
    // value and the number of steps.
    void OnValue(float value)
    {
        ++m_Steps;
        m_LastValue = value;
    }
    void OnValueDone()
    {
        Debug::Log("Tween show: value reached " + ShowText(m_LastValue) + " after " + std::to_string(m_Steps) + " steps");
    }
    void OnMoved()
    {
        Ref<VelmoEngine::Transform> moved = m_Mover->get_transform();
        Debug::Log("Tween show: mover at " + ShowText(moved->get_position()) + ", facing " + ShowText(moved->get_eulerAngles()));
    }
    // The level's stored tween along the path "intro" reports here.
    void OnIntroWalked()
    {
        // The walker is not created by this script, so it is looked up by name when the message
        // arrives; a null result is logged as "(no walker)".
        Ref<GameObject> walker = GameObject::Find("IntroWalker"_s);
        Debug::Log("Tween show: intro walk ended at " +
                   (walker ? ShowText(walker->get_transform()->get_position()) : std::string("(no walker)")));
    }
    void OnRecoiled()
    {
        Debug::Log("Tween show: recoil ended at scale " + ShowText(m_Bouncer->get_transform()->get_localScale()));
    }

    int m_Frames = 0;
    int m_Steps = 0;
    float m_LastValue = 0.0f;
    // Both objects are kept from Start on because Update and the finish handlers read their
    // transforms later.
    Ref<GameObject> m_Mover;
    Ref<GameObject> m_Bouncer;
};
} // namespace

// The class sits in an unnamed namespace, so other files can reach it only through this function.
void DeclareTweenShow(managed::Image& image)
{
    managed::DeclareScriptClasses<TweenShow>(image);
}

} // namespace Game
