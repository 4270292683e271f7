// The element registry and the GUI layer: drawing order, layers, the queue and the hit test.
#include <gtest/gtest.h>
#include "Runtime/IMGUI/Tests/GUIElementTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"

namespace guielementtest
{
// Red bytes that tell the elements apart in the drawn chunks.
const ColorRGBAf kRed10(10.0f / 255.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kRed20(20.0f / 255.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kRed30(30.0f / 255.0f, 0.0f, 0.0f, 1.0f);
// Scale 1 at the centre covers the whole camera.
const Vector3f kWhole(1.0f, 1.0f, 1.0f);
const Vector2f kCentre(240.0f, 160.0f);

// Run-time instance IDs count down: made later, the z 1 element comes first in the set, so the order
// comes from depth, not the set.
TEST_F(GUIElementTest, LargerZIsDrawnLaterAndWinsTheHitTest)
{
    Camera& camera = MakeLayerCamera();
    GUITexture& back = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10);
    GUITexture& front = MakeGUITexture(Vector3f(0.5f, 0.5f, 1.0f), kWhole, kRed20);
    ASSERT_LT(front.GetInstanceID(), back.GetInstanceID());

    LayerOf(camera).Render();
    EXPECT_EQ(DrawnReds(), (std::vector<int>{10, 20}));
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), &front);
}

TEST_F(GUIElementTest, EqualDepthsLeaveTheFirstElementOfTheSetAsTheHit)
{
    Camera& camera = MakeLayerCamera();
    GUITexture& second = MakeGUITexture(Vector3f(0.5f, 0.5f, 3.0f), kWhole, kRed10);
    GUITexture& first = MakeGUITexture(Vector3f(0.5f, 0.5f, 3.0f), kWhole, kRed20);
    ASSERT_LT(first.GetInstanceID(), second.GetInstanceID());
    LayerOf(camera).Render();
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), &first);
}

TEST_F(GUIElementTest, LayerTwoIsDrawnButNeverHit)
{
    Camera& camera = MakeLayerCamera();
    GUITexture& below = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10);
    MakeGUITexture(Vector3f(0.5f, 0.5f, 5.0f), kWhole, kRed20, 2);
    ASSERT_NE(camera.GetCullingMask() & 4u, 0u);

    LayerOf(camera).Render();
    EXPECT_EQ(DrawnReds(), (std::vector<int>{10, 20}));
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), &below);

    // Alone, it is not found at all.
    below.SetEnabled(false);
    drawn.clear();
    LayerOf(camera).Render();
    EXPECT_EQ(DrawnReds(), (std::vector<int>{20}));
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), nullptr);
}

TEST_F(GUIElementTest, TheCullingMaskChoosesWhatIsDrawnAndHit)
{
    Camera& camera = MakeLayerCamera();
    MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10, 0);
    GUITexture& onFive = MakeGUITexture(Vector3f(0.5f, 0.5f, 1.0f), kWhole, kRed20, 5);
    camera.SetCullingMask(1u << 5);
    LayerOf(camera).Render();
    EXPECT_EQ(DrawnReds(), (std::vector<int>{20}));
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), &onFive);
    camera.SetCullingMask(0);
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), nullptr);
}

// Only rendering applies the queue: before it, and after changes since, the hit test sees the old set.
TEST_F(GUIElementTest, TheHitTestSeesTheSetAsOfTheLastRender)
{
    Camera& camera = MakeLayerCamera();
    GUITexture& element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10);
    EXPECT_EQ(GUIElementRegistry::GetPendingCount(), 1);
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), nullptr);

    LayerOf(camera).Render();
    EXPECT_EQ(GUIElementRegistry::GetPendingCount(), 0);
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), &element);

    element.SetEnabled(false);
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), &element);
    LayerOf(camera).Render();
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), nullptr);
    EXPECT_EQ(GUIElementRegistry::GetElementCount(), 0);
}

// Off and on again before a render: the queue's order leaves it in the set.
TEST_F(GUIElementTest, TheQueueAppliesInArrivalOrder)
{
    Camera& camera = MakeLayerCamera();
    GUITexture& element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10);
    LayerOf(camera).Render();
    element.SetEnabled(false);
    element.SetEnabled(true);
    EXPECT_EQ(GUIElementRegistry::GetPendingCount(), 2);
    drawn.clear();
    LayerOf(camera).Render();
    EXPECT_EQ(GUIElementRegistry::GetElementCount(), 1);
    EXPECT_EQ(DrawnReds(), (std::vector<int>{10}));
}

TEST_F(GUIElementTest, APointOutsideTheViewportFindsNothing)
{
    Camera& camera = MakeLayerCamera();
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f)); // 240 x 320
    // Far wider than the camera: it contains every point below.
    MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(10.0f, 10.0f, 1.0f), kRed10);
    LayerOf(camera).Render();

    const struct
    {
        Vector2f point;
        bool found;
    } cases[] = {{Vector2f(100.0f, 100.0f), true}, {Vector2f(239.0f, 319.0f), true},
                 {Vector2f(240.0f, 100.0f), false}, {Vector2f(300.0f, 100.0f), false},
                 {Vector2f(-1.0f, 100.0f), false},  {Vector2f(100.0f, 320.0f), false},
                 {Vector2f(100.0f, -0.5f), false}};
    for (const auto& c : cases)
        EXPECT_EQ(LayerOf(camera).HitTest(c.point) != nullptr, c.found) << c.point.x << ", " << c.point.y;
}

// On a camera narrower than the window the point is measured in the camera's pixels, as the element is drawn.
TEST_F(GUIElementTest, AnElementOnAHalfWidthCameraIsHitWhereItIsDrawn)
{
    Camera& camera = MakeLayerCamera();
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f)); // 240 x 320
    GUITexture& element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), kRed10);
    element.SetPixelInset(Rectf(-10.0f, -10.0f, 20.0f, 20.0f)); // (110, 150) to (130, 170)
    LayerOf(camera).Render();
    EXPECT_NE(LayerOf(camera).HitTest(Vector2f(120.0f, 160.0f)), nullptr);
    EXPECT_EQ(LayerOf(camera).HitTest(Vector2f(135.0f, 160.0f)), nullptr);
}

// The element's rectangle is half-open: its left and bottom edges are in, its right and top edges out.
TEST_F(GUIElementTest, TheElementsRectangleIsHalfOpen)
{
    Camera& camera = MakeLayerCamera();
    GUITexture& element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), kRed10);
    element.SetPixelInset(Rectf(-32.0f, -32.0f, 64.0f, 64.0f)); // (208, 128) to (272, 192)
    LayerOf(camera).Render();
    const struct
    {
        Vector2f point;
        bool found;
    } cases[] = {{Vector2f(208.0f, 128.0f), true},  {Vector2f(271.5f, 191.5f), true},
                 {Vector2f(272.0f, 150.0f), false}, {Vector2f(250.0f, 192.0f), false},
                 {Vector2f(207.9f, 150.0f), false}};
    for (const auto& c : cases)
        EXPECT_EQ(LayerOf(camera).HitTest(c.point) != nullptr, c.found) << c.point.x << ", " << c.point.y;
}

// A destroyed element's reference stays in the set until the next render: the hit test passes over it,
// the render drops it.
TEST_F(GUIElementTest, AnElementDestroyedSinceTheLastRenderIsPassedOver)
{
    Camera& camera = MakeLayerCamera();
    GUITexture& below = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10);
    GUITexture& above = MakeGUITexture(Vector3f(0.5f, 0.5f, 1.0f), kWhole, kRed20);
    LayerOf(camera).Render();
    DestroyObjectChecked(above.GetGameObject());
    EXPECT_EQ(GUIElementRegistry::GetElementCount(), 2);
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), &below);

    drawn.clear();
    LayerOf(camera).Render();
    EXPECT_EQ(DrawnReds(), (std::vector<int>{10}));
    EXPECT_EQ(GUIElementRegistry::GetElementCount(), 1);
}

// Deleted without deactivation (as an unload does), an element never leaves the set: rendering skips the
// reference that no longer resolves, as the hit test does.
TEST_F(GUIElementTest, RenderingSkipsAReferenceThatNoLongerResolves)
{
    Camera& camera = MakeLayerCamera();
    MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10);
    GUITexture& gone = MakeGUITexture(Vector3f(0.5f, 0.5f, 1.0f), kWhole, kRed20);
    LayerOf(camera).Render();
    GameObject& go = *gone.GetGameObject();
    const SInt32 ids[] = {go.GetInstanceID(), go.GetTransformComponent()->GetInstanceID(), gone.GetInstanceID()};
    DeleteObjectsByInstanceID(ids, 3);

    drawn.clear();
    LayerOf(camera).Render();
    EXPECT_EQ(DrawnReds(), (std::vector<int>{10}));
    EXPECT_EQ(GUIElementRegistry::GetElementCount(), 2);
    EXPECT_NE(LayerOf(camera).HitTest(kCentre), nullptr);
}

TEST_F(GUIElementTest, ALayerWithoutACameraDrawsAndFindsNothing)
{
    GameObject& go = MakeGameObject("No camera");
    GUILayer& layer = AddComponent<GUILayer>(go);
    MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10);
    layer.Render();
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(layer.HitTest(kCentre), nullptr);
    // The queue was applied all the same.
    EXPECT_EQ(GUIElementRegistry::GetElementCount(), 1);
}

// The camera's render calls the layer through the installed function, only while the layer is enabled.
TEST_F(GUIElementTest, TheCamerasGUILayerCallDrawsThroughAnEnabledLayer)
{
    Camera& camera = MakeLayerCamera();
    MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed30);
    camera.RenderGUILayer();
    EXPECT_EQ(DrawnReds(), (std::vector<int>{30}));

    LayerOf(camera).SetEnabled(false);
    drawn.clear();
    camera.RenderGUILayer();
    EXPECT_TRUE(drawn.empty());
}

// Without a registry (before the class starts, after it is cleaned up) nothing is queued or found.
TEST_F(GUIElementTest, WithoutARegistryNothingIsQueued)
{
    GUIElementRegistry::Destroy();
    Camera& camera = MakeLayerCamera();
    MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10);
    EXPECT_FALSE(GUIElementRegistry::Exists());
    LayerOf(camera).Render();
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(LayerOf(camera).HitTest(kCentre), nullptr);
}

// A depth that is not a number sorts first instead of breaking the sort.
TEST_F(GUIElementTest, ANaNDepthIsDrawnFirst)
{
    Camera& camera = MakeLayerCamera();
    MakeGUITexture(Vector3f(0.5f, 0.5f, 2.0f), kWhole, kRed20);
    GUITexture& odd = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), kWhole, kRed10);
    MakeGUITexture(Vector3f(0.5f, 0.5f, 1.0f), kWhole, kRed30);
    Transform& transform = *odd.GetGameObject()->QueryComponent<Transform>();
    transform.SetLocalPosition(Vector3f(0.5f, 0.5f, std::numeric_limits<float>::quiet_NaN()));
    LayerOf(camera).Render();
    EXPECT_EQ(DrawnReds(), (std::vector<int>{10, 30, 20}));
}
// The layer has no fields of its own: the behaviour part alone.
TEST_F(GUIElementTest, TheLayersStoredFormIsTheBehaviourPart)
{
    GameObject& go = MakeGameObject("Camera");
    GUILayer& layer = AddComponent<GUILayer>(go);
    EXPECT_EQ(TreeNodes(layer), (std::vector<std::string>{"Base:GUILayer", "m_GameObject:PPtr<GameObject>:10041",
                                                          "m_GameObject.m_FileID:int:10041",
                                                          "m_GameObject.m_PathID:int:10041", "m_Enabled:UInt8:101"}));
    layer.SetEnabled(false);
    fonttest::StreamBytes expected;
    expected.Reference(go.GetInstanceID()).Byte(0).Align();
    GUILayer& copy = MakeObject<GUILayer>();
    ExpectRoundTrip(layer, copy, expected.Get());
    EXPECT_FALSE(copy.GetEnabled());
}
} // namespace guielementtest
