/*
 * Checks the order in which the camera manager culls and renders, and what happens when cameras
 * are added, removed, disabled or destroyed in the middle of that loop. A probe on each camera and
 * a callback on the recording device write cull and render steps to one shared log, which the
 * tests compare with an expected sequence. The same two places run a test's own action, which is
 * how a test changes things inside the loop. The fixture installs a new manager for each test and
 * resets the shared log and actions. Other tests cover the viewport, render-object behaviours,
 * renderables, one-frame renderers and the module hooks.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraModuleHooksInstall.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/Tests/SceneTestSupport.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The steps of each camera, in order: 'c' cull, 'r' render, with the camera's depth.
struct Step
{
    char kind;
    float depth;
    bool operator==(const Step& o) const { return kind == o.kind && depth == o.depth; }
};

// These are shared by the whole file because the static handler and the free functions below have
// no fixture to reach. SetUp has to reset them, or one test's steps and actions would show up in
// the next.
std::vector<Step> s_Steps;
std::function<void(Camera&)> s_OnCull;
std::function<void(Camera&)> s_OnRender;
std::vector<Behaviour*> s_RenderObjectCalls;
std::function<void(Behaviour&)> s_OnRenderObject;

// A camera's cull step sends "OnPreCull" to its game object, on which every test camera has this probe.
class CullStepProbe : public Behaviour
{
    DECLARE_OBJECT_CLASS(CullStepProbe, Behaviour, 222)
public:
    CullStepProbe(MemLabelId label, int mode) : Behaviour(label, mode) {}
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnPreCull, &PreCull, kMessageParameterNone); }
    static void PreCull(Object& receiver, int, MessageData&)
    {
        // The camera is used without a null check, so the probe may only sit on a game object that
        // has one, as MakeCamera sees to.
        Camera& camera = *static_cast<CullStepProbe&>(receiver).GetGameObject()->QueryComponent<Camera>();
        // Logged before the action runs, so the cull step is on record even when the action
        // disables the camera.
        s_Steps.push_back({'c', camera.GetDepth()});
        if (s_OnCull)
            s_OnCull(camera);
    }
};
IMPLEMENT_OBJECT_CLASS_INLINE(CullStepProbe)
scenetest::SceneTestClass<CullStepProbe> s_CullStepProbeClass;

// A camera's render step sets its projection on the recording device (once,
// without depth textures), the camera manager's current camera by then.
void RecordRenderStep(const RecordedCall& call)
{
    // The device reports its other calls here too. Keeping just this one gives a single render
    // step for each camera.
    if (call.name != "SetProjectionMatrix")
        return;
    // Goes through the global accessor, which returns the fixture's manager as long as that is
    // installed. A projection set with no current camera would dereference null here.
    Camera& camera = *GetCameraManager().GetCurrentCamera();
    s_Steps.push_back({'r', camera.GetDepth()});
    if (s_OnRender)
        s_OnRender(camera);
}

void RecordRenderObject(Behaviour& behaviour)
{
    s_RenderObjectCalls.push_back(&behaviour);
    if (s_OnRenderObject)
        s_OnRenderObject(behaviour);
}

class CameraManagerTest : public scenetestsupport::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The manager is installed before a test makes cameras, so that they register with this
        // one and not with the previous one.
        m_Manager = std::make_unique<CameraManager>();
        m_PreviousManager = ExchangeCameraManager(m_Manager.get());
        Device().onRecord = &RecordRenderStep;
        CameraManager::SetRenderObjectFunction(&RecordRenderObject);
        s_Steps.clear();
        s_OnCull = s_OnRender = nullptr;
        s_RenderObjectCalls.clear();
        s_OnRenderObject = nullptr;
    }
    void TearDown() override
    {
        // The actions capture locals of the finished test body by reference, so they are cleared
        // before teardown can set off a cull or a render.
        s_OnCull = s_OnRender = nullptr;
        s_OnRenderObject = nullptr;
        Device().onRecord = nullptr;
        // The base teardown runs while the test's manager is still installed. The previous manager
        // is put back before this one is freed, so the global never points at a freed manager.
        SceneTest::TearDown();
        CameraManager::SetRenderObjectFunction(nullptr);
        ExchangeCameraManager(m_PreviousManager);
        m_Manager.reset();
    }
    CameraManager& Manager() { return *m_Manager; }

    // An enabled camera on an active game object (in the manager), at depth.
    Camera& MakeCamera(float depth, RenderTexture* target = nullptr)
    {
        // The null pointer ends the list of component names. The probe is part of it, because
        // without one the camera's cull would leave no step in the log.
        GameObject* go = CreateGameObject(EngineString("Camera"), "Transform", "Camera", "CullStepProbe", nullptr);
        Track(*go);
        Camera* camera = static_cast<Camera*>(go->QueryComponentExactClassID(kCameraClassID));
        // The camera is already in the manager at this point, so setting the depth also has to
        // move it to its place in the sorted list.
        camera->SetDepth(depth);
        if (target != nullptr)
            camera->SetTargetTexture(target);
        return *camera;
    }
    RenderTexture& MakeTarget()
    {
        RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
        Track(*texture);
        texture->SetWidth(16);
        texture->SetHeight(16);
        return *texture;
    }
    void Frame()
    {
        Manager().RenderOffscreenCameras();
        Manager().RenderCameras();
    }
    // Expands depths into the expected log: {0, 2} becomes cull 0, render 0, cull 2, render 2. A
    // camera is thus rendered before the next one is culled.
    static std::vector<Step> Rendered(std::initializer_list<float> depths)
    {
        std::vector<Step> steps;
        for (float d : depths)
        {
            steps.push_back({'c', d});
            steps.push_back({'r', d});
        }
        return steps;
    }
    std::vector<float> Depths(const CameraManager::CameraList& list)
    {
        std::vector<float> depths;
        for (const PPtr<Camera>& c : list)
            depths.push_back(c.Dereference() != nullptr ? c->GetDepth() : NAN);
        return depths;
    }

    std::unique_ptr<CameraManager> m_Manager;
    CameraManager* m_PreviousManager = nullptr;
};

TEST_F(CameraManagerTest, CamerasRenderByDepthOffScreenFirstEqualDepthsInOrderAdded)
{
    MakeCamera(1.0f);
    MakeCamera(-1.0f);
    MakeCamera(0.0f);
    Camera& late = MakeCamera(0.0f);
    MakeCamera(5.0f, &MakeTarget());
    MakeCamera(-7.0f, &MakeTarget());
    // Added as 1, -1, 0, 0 and listed by depth. The two zeros keep the order in which they were
    // made, so the later one is at index 2.
    EXPECT_EQ(Depths(Manager().GetOnscreenCameras()), (std::vector<float>{-1, 0, 0, 1}));
    EXPECT_EQ(Manager().GetOnscreenCameras()[2].GetInstanceID(), late.GetInstanceID());
    EXPECT_EQ(Manager().GetCameraCount(), 6);
    Frame();
    // Each pass sorts only its own cameras: the off-screen ones at -7 and 5 come first, though 5
    // is deeper than any camera on the screen.
    EXPECT_EQ(s_Steps, Rendered({-7, 5, -1, 0, 0, 1}));
    EXPECT_EQ(Manager().GetCurrentCamera()->GetDepth(), 1.0f) << "the last rendered stays current";
}

TEST_F(CameraManagerTest, CamerasEnabledOrDisabledInsideTheLoopChangeAfterIt)
{
    Camera& first = MakeCamera(0.0f);
    Camera& second = MakeCamera(1.0f);
    Camera& third = MakeCamera(2.0f);
    // Disabled before the frame, so the loop starts with only the first two cameras in the list.
    third.SetEnabled(false);
    // The first camera's render enables the third and disables the second.
    s_OnRender = [&](Camera& camera) {
        if (&camera != &first)
            return;
        third.SetEnabled(true);
        second.SetEnabled(false);
    };
    Frame();
    EXPECT_EQ(s_Steps, Rendered({0})) << "the second is visited but disabled, the third waits";
    // After the loop both changes have reached the list: the second camera is out and the third is
    // in. The next frame then renders the third.
    EXPECT_EQ(Depths(Manager().GetOnscreenCameras()), (std::vector<float>{0, 2}));
    s_Steps.clear();
    s_OnRender = nullptr;
    Frame();
    EXPECT_EQ(s_Steps, Rendered({0, 2}));
}

TEST_F(CameraManagerTest, ACameraDisabledByItsCullingIsNotRendered)
{
    MakeCamera(0.0f);
    // Disabling happens between the cull and the render of the same camera, so the log holds a
    // cull step without its render step.
    s_OnCull = [](Camera& camera) { camera.SetEnabled(false); };
    Frame();
    EXPECT_EQ(s_Steps, (std::vector<Step>{{'c', 0.0f}}));
}

TEST_F(CameraManagerTest, AddingAndRemovingInsideTheLoopNetOut)
{
    Camera& host = MakeCamera(0.0f);
    Camera& a = MakeCamera(3.0f);
    Camera& b = MakeCamera(4.0f);
    // Taken out before the loop, so the two cameras start from opposite states: one outside the
    // list and one inside it. For each, the last request made during the loop decides.
    Manager().RemoveCamera(a);
    s_OnRender = [&](Camera&) {
        Manager().AddCamera(a); // added then removed: in no list
        Manager().RemoveCamera(a);
        Manager().RemoveCamera(b); // removed then added: in one list
        Manager().AddCamera(b);
    };
    Manager().RenderCameras();
    EXPECT_EQ(Depths(Manager().GetOnscreenCameras()), (std::vector<float>{0, 4}));
    (void)host;
}

TEST_F(CameraManagerTest, APendingCameraThatIsGoneIsSkipped)
{
    Camera& host = MakeCamera(0.0f);
    Camera& doomed = MakeCamera(2.0f);
    doomed.SetEnabled(false);
    s_OnRender = [&](Camera&) {
        // Enabling inside the loop only queues the camera, and it is destroyed before the queue is
        // applied. The entry left behind must be skipped, leaving the host as the only camera.
        doomed.SetEnabled(true); // pending add
        Destroy(*doomed.GetGameObject());
    };
    Manager().RenderCameras();
    EXPECT_EQ(Manager().GetCameraCount(), 1);
    EXPECT_EQ(Manager().GetOnscreenCameras()[0].GetInstanceID(), host.GetInstanceID());
}

TEST_F(CameraManagerTest, RemovingTheCurrentCameraMakesTheFirstOnScreenCurrent)
{
    Camera& a = MakeCamera(0.0f);
    Camera& b = MakeCamera(1.0f);
    Manager().SetCurrentCamera(&b);
    // Disabling removes the camera from the manager. The current camera then falls back to the
    // first on the screen, and to null once none is left.
    b.SetEnabled(false);
    EXPECT_EQ(Manager().GetCurrentCamera(), &a);
    a.SetEnabled(false);
    EXPECT_EQ(Manager().GetCurrentCamera(), nullptr);
}

TEST_F(CameraManagerTest, TheWindowRectangleSetsAspectsAndTheRoundedViewport)
{
    Camera& implicit = MakeCamera(0.0f);
    Camera& fixed = MakeCamera(1.0f);
    fixed.SetAspect(0.5f);
    Manager().SetWindowRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
    // 200 by 100 gives an aspect of 2. The camera whose aspect was set explicitly keeps its 0.5.
    EXPECT_FLOAT_EQ(implicit.GetAspect(), 2.0f);
    EXPECT_FLOAT_EQ(fixed.GetAspect(), 0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round up, also below zero: 0.5 becomes 1, 99.5 becomes 100, -0.5 becomes 0 and -0.6
    // becomes -1. Values beyond the int range stop at its limits, and NaN becomes 0.
    const struct
    {
        Rectf rect;
        int expected[4];
    } cases[] = {
        {Rectf(0.4f, 0.5f, 99.5f, 100.49f), {0, 1, 100, 100}},
        {Rectf(-0.6f, -0.5f, 1e20f, -1e20f), {-1, 0, 2147483647, -2147483647 - 1}},
        {Rectf(nan, 1.0f, 2.0f, nan), {0, 1, 2, 0}},
    };
    for (const auto& c : cases)
    {
        Manager().SetWindowRect(c.rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Manager().GetCurrentViewport()[i], c.expected[i]) << c.rect.x << " component " << i;
    }
}

TEST_F(CameraManagerTest, TheOffScreenPassKeepsTheViewportAndAppliesTheScenesRemovals)
{
    MakeCamera(0.0f, &MakeTarget());
    MeshRenderer& renderer = MakeRenderer();
    Manager().SetWindowRect(Rectf(0.0f, 0.0f, 64.0f, 32.0f));
    s_OnRender = [&](Camera&) {
        // Changes the viewport in the middle of the pass. The window's 64 by 32 must be back once
        // the pass ends.
        const int other[4] = {1, 2, 3, 4};
        Manager().SetCurrentViewport(other);
        // While the scene prevents changes, disabling the renderer can only queue its removal.
        // Lifting the block does not finish the job, so the node count of 0 checked below depends
        // on the pass applying what is queued.
        Scene().SetPreventAddRemove(true);
        renderer.SetEnabled(false);
        Scene().SetPreventAddRemove(false);
    };
    Manager().RenderOffscreenCameras();
    EXPECT_EQ(Manager().GetCurrentViewport()[2], 64);
    EXPECT_EQ(Manager().GetCurrentViewport()[3], 32);
    EXPECT_EQ(Scene().GetNodeCount(), 0);
}

TEST_F(CameraManagerTest, EachRenderObjectBehaviourIsCalledOnceAndARemovedOneNotAtAll)
{
    Camera& a = MakeCamera(0.0f);
    Camera& b = MakeCamera(1.0f);
    Camera& c = MakeCamera(2.0f);
    // The cameras serve only as three behaviours to call. The nodes are locals that the manager
    // links into its list.
    BehaviourListNode na(&a), nb(&b), nc(&c);
    Manager().AddRenderObjectBehaviour(na);
    Manager().AddRenderObjectBehaviour(nb);
    Manager().AddRenderObjectBehaviour(nc);
    s_OnRenderObject = [&](Behaviour& behaviour) {
        // Removes the behaviour that is due next while the list is being walked. The walk must not
        // call it and must still reach the one after it.
        if (&behaviour == &a)
            nb.RemoveFromList();
    };
    Manager().InvokeOnRenderObject();
    EXPECT_EQ(s_RenderObjectCalls, (std::vector<Behaviour*>{&a, &c}));
    s_RenderObjectCalls.clear();
    s_OnRenderObject = nullptr;
    Manager().InvokeOnRenderObject();
    EXPECT_EQ(s_RenderObjectCalls, (std::vector<Behaviour*>{&a, &c})) << "the list keeps its order";
}

TEST_F(CameraManagerTest, RenderablesKeepQueueThenInsertionOrder)
{
    struct Named final : Renderable
    {
        void RenderRenderable(const CameraCullingResults&) override {}
    } x, y, z;
    // One renderable may be added under several queues. Sorted by queue and then by order of
    // adding, the list reads 1000 y, 2000 x, 3000 x, 3000 z.
    Manager().AddRenderable(3000, &x);
    Manager().AddRenderable(1000, &y);
    Manager().AddRenderable(3000, &z);
    Manager().AddRenderable(2000, &x);
    std::vector<Renderable*> order;
    for (const auto& entry : Manager().GetRenderables())
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<Renderable*>{&y, &x, &x, &z}));
    // Removal goes by the object and not by the queue, so both entries of x disappear and two
    // remain.
    Manager().RemoveRenderable(&x);
    EXPECT_EQ(Manager().GetRenderables().size(), 2u);
}

TEST_F(CameraManagerTest, ACamerasOneFrameRenderersLiveInItsOwnList)
{
    Camera& camera = MakeCamera(0.0f);
    MeshIntermediateRenderer* r =
        AddMeshIntermediateRenderer(Matrix4x4f(), nullptr, PPtr<Material>(), 2, true, true, 0, &camera);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(camera.GetIntermediateRenderers().GetRendererCount(), 1);
    EXPECT_EQ(Scene().GetIntermediateRenderers().GetRendererCount(), 0);
    // Destroying the camera frees its list with the renderer (ASan watches).
    Destroy(*camera.GetGameObject());
}

TEST_F(CameraManagerTest, TheModuleHooksDriveTheManagerAndTheScene)
{
    CameraModuleHooks& hooks = GetCameraModuleHooksObject();
    MakeCamera(0.0f);
    MakeCamera(-3.0f, &MakeTarget());
    // A single hook call runs both passes, the off-screen camera at -3 before the one on the
    // screen.
    hooks.RenderCameras();
    EXPECT_EQ(s_Steps, Rendered({-3, 0}));

    hooks.SetCameraWindowRect(1, 2, 300, 200);
    int x = -1, y = -1, width = -1, height = -1;
    hooks.GetCameraWindowRect(x, y, width, height);
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{1, 2, 300, 200}));

    scenetestsupport::RecordRenderer& record = MakeRecord();
    const SceneHandle h = Scene().AddBaseRenderer(record, 0);
    // The record is marked visible once. Two updates follow with no new sighting, and together
    // they report the loss of visibility exactly once.
    Scene().NotifyVisible(nullptr, 0, &h, 1);
    hooks.UpdateRendererVisibility();
    hooks.UpdateRendererVisibility();
    EXPECT_EQ(record.becameInvisible, 1);

    // Without a camera the renderer belongs to the scene's list, which the next hook has to empty.
    AddMeshIntermediateRenderer(Matrix4x4f(), nullptr, PPtr<Material>(), 0, true, true, 0, nullptr);
    hooks.ClearOneFrameRenderers();
    EXPECT_EQ(Scene().GetIntermediateRenderers().GetRendererCount(), 0);
}

TEST_F(CameraManagerTest, DetachingASurfaceSendsItsCamerasBackToTheScreen)
{
    CameraModuleHooks& hooks = GetCameraModuleHooksObject();
    // A display's surfaces (never drawn into here).
    RenderSurfaceBase colorA, depthA, colorB, depthB;
    RenderTexture& a = MakeTarget();
    RenderTexture& b = MakeTarget();
    Camera& ca = MakeCamera(0.0f);
    Camera& cb = MakeCamera(1.0f);
    const RenderSurfaceHandle colorsA(&colorA), colorsB(&colorB);
    // Each camera draws into its own colour and depth surface, so detaching one display's surface
    // can be told apart from touching the other camera.
    ca.SetTargetBuffers(&a, 1, &colorsA, RenderSurfaceHandle(&depthA), nullptr);
    cb.SetTargetBuffers(&b, 1, &colorsB, RenderSurfaceHandle(&depthB), nullptr);
    ASSERT_EQ(Manager().GetOffscreenCameras().size(), 2u);
    // A match on the colour surface alone is enough, and the null depth matches nothing, so the
    // second camera keeps its target.
    hooks.DetachCamerasFromSurfaces(&colorA, nullptr);
    EXPECT_EQ(ca.GetTargetTexture(), nullptr);
    EXPECT_EQ(cb.GetTargetTexture(), &b);
    EXPECT_EQ(Depths(Manager().GetOnscreenCameras()), (std::vector<float>{0}));
    // The other way round: here the depth surface alone detaches the camera, which leaves the
    // off-screen list empty.
    hooks.DetachCamerasFromSurfaces(nullptr, &depthB);
    EXPECT_EQ(cb.GetTargetTexture(), nullptr);
    EXPECT_EQ(Manager().GetOffscreenCameras().size(), 0u);
}
} // namespace
