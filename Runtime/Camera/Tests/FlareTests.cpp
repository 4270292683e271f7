// Lens flares on test records: entries and their reuse, per-camera fades,
// visibility (viewport, far clip, colliders), image rectangles, the quads of
// one flare, the drawing pass and the flare layer's camera registration.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Tests/EffectsTestSupport.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Scene/RaycastInterface.h"

namespace
{
// Drives the process-wide FlareManager directly, with no real camera behind it: a test adds and
// updates entries, steps the fades through Update or RenderFlares, then reads back fades, the
// raycast arguments or the vertices the recording device captured. Flare ids go through a resolver
// that knows one id, and cameras are mostly bare addresses used as keys. Because the manager
// outlives a test, the fixture clears it and restores its hooks and material on both sides. A
// camera must be added before its fades can be read. QuadVertex is the layout through which the
// captured vertex bytes are read, so its field order and size have to match what DrawFlare writes.
struct QuadVertex
{
    float x, y, z;
    UInt32 color;
    float u, v;
};

// Answers a cast with the preset result and keeps only the last call's arguments. The hit record
// is left unfilled, so code under test may rely on the return value alone.
class RecordingRaycast final : public IRaycast
{
public:
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, IRaycastHit&) override
    {
        ++casts;
        lastDirection = ray.GetDirection();
        lastDistance = maxDistance;
        lastMask = layerMask;
        return hits;
    }
    bool hits = false;
    int casts = 0;
    Vector3f lastDirection;
    float lastDistance = 0.0f;
    int lastMask = 0;
};

// Shared by the whole process, so elements a test pushes into it would leak into the next one if
// SetUp did not assign a fresh Flare.
Flare s_TestFlare;
// Only 42 resolves; the tests use 7 as the id of a flare that cannot be found.
Flare* ResolveTestFlare(SInt32 id) { return id == 42 ? &s_TestFlare : nullptr; }

class FlareTest : public effectstest::EffectsTest
{
protected:
    // The base SetUp comes first because it creates the device and the shader mapper. The material
    // is saved here since a test may replace it on the shared manager.
    void SetUp() override
    {
        EffectsTest::SetUp();
        FlareManager::Get().ClearForTests();
        m_SavedMaterial = FlareManager::Get().GetMaterial();
        // A 60 degree view of aspect 1, looking down -z: at depth 10 the half extent is 10 x tan
        // 30 = 5.77, so (0, 0, -10) is in view and x = 50 is far outside.
        m_View.projection.SetPerspective(60.0f, 1.0f, 0.5f, 100.0f);
        m_View.nearClip = 0.5f;
        m_View.farClip = 100.0f;
        SetFlareResolver(&ResolveTestFlare);
        s_TestFlare = Flare();
    }
    void TearDown() override
    {
        SetRaycastInterface(nullptr);
        SetFlareResolver(nullptr);
        FlareManager::Get().SetMaterialForTests(m_SavedMaterial);
        FlareManager::Get().ClearForTests();
        EffectsTest::TearDown();
    }
    // A point flare at p (layer bit 1, ignoring 6) with fade speed 3.
    int AddPointFlare(const Vector3f& p)
    {
        FlareManager& manager = FlareManager::Get();
        const int index = manager.AddFlare();
        manager.UpdateFlare(index, 42, p, false, 1.0f, ColorRGBAf(1, 1, 1, 1), 3.0f, 1u, 6u);
        return index;
    }
    // Dereferences the camera's fade list, so the camera must be registered: GetFades gives null
    // for one that was removed.
    float FadeOf(Component* camera, int index) { return (*FlareManager::Get().GetFades(camera))[index]; }

    // Makes a distinct key out of a byte's address. There is no Component behind it, so it may
    // only go to calls that compare the pointer and never to one that reads through it.
    Component* CameraKey(int i) { return reinterpret_cast<Component*>(&m_Keys[i]); }
    FlareView m_View;
    Material* m_SavedMaterial = nullptr;
    char m_Keys[2] = {};
};

TEST_F(FlareTest, ADeletedEntryIsReusedWithItsFadeZeroForEveryCamera)
{
    FlareManager& manager = FlareManager::Get();
    manager.AddCamera(CameraKey(0));
    const int first = AddPointFlare(Vector3f(0, 0, -10));
    EXPECT_EQ(first, 0);
    const FlareEntry fresh;
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_EQ(fresh.layers, 0xFFFFFFFFu);
    EXPECT_TRUE(fresh.used);
    EXPECT_EQ(AddPointFlare(Vector3f(0, 0, -10)), 1);
    manager.AddCamera(CameraKey(1)); // a later camera gets one 0 per entry
    EXPECT_EQ(manager.GetFades(CameraKey(1))->size(), 2u);

    // One step of 0.1 at speed 3 lifts both cameras' fades above zero, so the zeros checked after
    // the reuse can only come from a reset.
    manager.Update(CameraKey(0), m_View, 0.1f);
    manager.Update(CameraKey(1), m_View, 0.1f);
    EXPECT_GT(FadeOf(CameraKey(0), 0), 0.0f);
    manager.DeleteFlare(0);
    EXPECT_FALSE(manager.GetEntries()[0].used);
    // The freed slot 0 is handed out again instead of a third entry being appended; indices held
    // by other flares therefore stay valid.
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(FadeOf(CameraKey(0), 0), 0.0f);
    EXPECT_EQ(FadeOf(CameraKey(1), 0), 0.0f);
    EXPECT_GT(FadeOf(CameraKey(1), 1), 0.0f); // the other entry keeps its fade
    EXPECT_EQ(manager.GetEntries().size(), 2u);

    manager.RemoveCamera(CameraKey(0));
    EXPECT_EQ(manager.GetFades(CameraKey(0)), nullptr);
    manager.DeleteFlare(-1); // out of range: ignored
    manager.DeleteFlare(7);
}

// The step is speed x time: 3 x 0.1 = 0.3 going in, half of that, 0.15, going out. The repeated
// 1.0 shows the upper clamp, since a fourth step would otherwise reach 1.2.
TEST_F(FlareTest, FadesInAtFadeSpeedAndOutAtHalfOfIt)
{
    FlareManager& manager = FlareManager::Get();
    manager.AddCamera(CameraKey(0));
    const int index = AddPointFlare(Vector3f(0, 0, -10));
    const float in[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : in)
    {
        manager.Update(CameraKey(0), m_View, 0.1f);
        EXPECT_NEAR(FadeOf(CameraKey(0), index), expected, 1e-6f);
    }
    manager.UpdateFlare(index, 42, Vector3f(0, 0, 10), false, 1.0f, ColorRGBAf(), 3.0f, 1u, 6u); // behind
    const float out[] = {0.85f, 0.7f, 0.55f};
    for (float expected : out)
    {
        manager.Update(CameraKey(0), m_View, 0.1f);
        EXPECT_NEAR(FadeOf(CameraKey(0), index), expected, 1e-6f);
    }
    // Without a playing clock a step is the whole fade speed.
    manager.Update(CameraKey(0), m_View, -1.0f);
    // An exact zero shows the lower clamp: the remaining 0.55 is smaller than even half the fade
    // speed, 1.5.
    EXPECT_EQ(FadeOf(CameraKey(0), index), 0.0f);
}

// For a directional flare the position field holds the direction the light travels, so (0, 0, 1)
// means a source towards -z, ahead of the camera. In the last case layer bits 2 lie wholly inside
// the ignore mask 6 (binary 110), while layer bits 1 lie outside it.
TEST_F(FlareTest, VisibilityTable)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        bool directional;
        UInt32 layers;
        bool colliderHit;
        bool visible;
    } cases[] = {
        {"in view", Vector3f(0, 0, -10), false, 1u, false, true},
        {"beyond the far clip", Vector3f(0, 0, -150), false, 1u, false, false},
        {"outside the viewport", Vector3f(50, 0, -10), false, 1u, false, false},
        {"behind a collider", Vector3f(0, 0, -10), false, 1u, true, false},
        {"behind the camera", Vector3f(0, 0, 10), false, 1u, false, false},
        {"directional, light ahead", Vector3f(0, 0, 1), true, 1u, false, true},
        {"directional, light behind", Vector3f(0, 0, -1), true, 1u, false, false},
        {"only ignored layers", Vector3f(0, 0, -10), false, 2u, false, false},
    };
    RecordingRaycast raycast;
    SetRaycastInterface(&raycast);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlareManager& manager = FlareManager::Get();
        // Starting each case from an empty manager puts the fade at zero, so a positive value
        // after one step means visible and nothing carries over from the previous row.
        manager.ClearForTests();
        manager.AddCamera(CameraKey(0));
        const int index = manager.AddFlare();
        manager.UpdateFlare(index, 42, c.position, c.directional, 1.0f, ColorRGBAf(), 3.0f, c.layers, 6u);
        raycast.hits = c.colliderHit;
        manager.Update(CameraKey(0), m_View, 0.1f);
        EXPECT_EQ(FadeOf(CameraKey(0), index) > 0.0f, c.visible);
    }
    // The ray of a point flare runs to it; a directional one's 10000 against its direction.
    FlareManager& manager = FlareManager::Get();
    manager.ClearForTests();
    manager.AddCamera(CameraKey(0));
    raycast.hits = false;
    manager.UpdateFlare(manager.AddFlare(), 42, Vector3f(0, 0, -10), false, 1.0f, ColorRGBAf(), 3.0f, 1u, 6u);
    manager.Update(CameraKey(0), m_View, 0.1f);
    EXPECT_FLOAT_EQ(raycast.lastDistance, 10.0f);
    EXPECT_FLOAT_EQ(raycast.lastDirection.z, -1.0f);
    // The cast receives the complement of the flare's ignore mask, so colliders on ignored layers
    // cannot hide it.
    EXPECT_EQ(raycast.lastMask, ~6);
    manager.UpdateFlare(0, 42, Vector3f(0, 0, 1), true, 1.0f, ColorRGBAf(), 3.0f, 1u, 6u);
    manager.Update(CameraKey(0), m_View, 0.1f);
    EXPECT_FLOAT_EQ(raycast.lastDistance, 10000.0f);
    EXPECT_FLOAT_EQ(raycast.lastDirection.z, -1.0f);
}

TEST_F(FlareTest, TwoCamerasKeepTheirOwnFades)
{
    FlareManager& manager = FlareManager::Get();
    manager.AddCamera(CameraKey(0));
    manager.AddCamera(CameraKey(1));
    const int index = AddPointFlare(Vector3f(0, 0, -10));
    FlareView away = m_View;
    // Mirroring z turns the flare's -10 into +10, behind this second camera. Updating the two in
    // turn would expose a shared fade: the first must reach 2 x 0.3 = 0.6 while the second stays
    // at 0.
    away.worldToCamera.SetScale(Vector3f(1, 1, -1));
    for (int frame = 0; frame < 2; ++frame)
    {
        manager.Update(CameraKey(0), m_View, 0.1f);
        manager.Update(CameraKey(1), away, 0.1f);
    }
    EXPECT_NEAR(FadeOf(CameraKey(0), index), 0.6f, 1e-6f);
    EXPECT_EQ(FadeOf(CameraKey(1), index), 0.0f);
}

TEST_F(FlareTest, ImageRectanglesOfTheLayouts)
{
    const Vector2f h(0.01f, 0.02f);
    struct Case
    {
        int layout, image;
        float rect[4];
    } cases[] = {
        {0, 0, {0.01f, 0.02f, 0.99f, 0.48f}},
        {0, 1, {0.01f, 0.52f, 0.49f, 0.73f}},
        {0, 4, {0.51f, 0.77f, 0.99f, 0.98f}},
        {1, 0, {0.0f, 0.0f, 0.99f, 0.48f}},
        {1, 2, {0.0f, 0.75f, 0.49f, 0.98f}},
        {1, 3, {0.51f, 0.52f, 0.74f, 0.605f}},
        {1, 6, {0.76f, 0.645f, 0.99f, 0.73f}},
        {3, 3, {0.51f, 0.52f, 0.99f, 0.98f}}, // the 2 x 2 grid: column 1, row 1
        {4, 5, {0.6766667f, 0.3533333f, 0.99f, 0.6466667f}}, // 3 x 3: column 2, row 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.layout << "/" << c.image);
        float rect[4];
        GetFlareImageRect(c.layout, c.image, h, rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(rect[i], c.rect[i], 1e-5f);
    }
}

// An element sits at its position factor along the line from the view centre to the flare: 0.5 x
// (3, 4) gives (1.5, 2), with the depth kept at -2. Each element takes four vertices, so v[4]
// starts the second quad.
TEST_F(FlareTest, DrawFlareWritesOneQuadPerElement)
{
    Flare flare;
    FlareElement plain;
    plain.size = 10.0f;
    plain.position = 0.5f;
    plain.color = ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    FlareElement rotated = plain;
    rotated.rotate = true;
    rotated.useLightColor = true;
    rotated.fade = true;
    flare.elements.push_back(plain);
    flare.elements.push_back(rotated);
    const ChannelAssigns channels;
    FlareManager::Get().DrawFlare(flare, Vector3f(3.0f, 4.0f, -2.0f), 0.5f, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f),
                                  channels);

    RecordingDynamicVBO& vbo = m_Device->GetRecordingDynamicVBO();
    EXPECT_EQ(vbo.mode, kDrawQuads);
    EXPECT_EQ(vbo.channelMask, 13u);
    EXPECT_EQ(vbo.releasedVertices, 8u);
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.DrawChunk"), 1u);
    EXPECT_EQ(flare.halfTexelSize.x, 0.0f); // no texture: no inset
    const QuadVertex* v = reinterpret_cast<const QuadVertex*>(vbo.vertices.data());
    // Plain: s = 10 * -2 * 0.01 = -0.2 around (1.5, 2, -2).
    const float s = -0.2f;
    EXPECT_FLOAT_EQ(v[0].x, 1.5f - s);
    EXPECT_FLOAT_EQ(v[0].y, 2.0f - s);
    EXPECT_FLOAT_EQ(v[0].z, -2.0f);
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[2].u, 0.0f);
    EXPECT_EQ(v[2].v, 0.5f);
    // Colour x brightness 0.5; the light colour is left out because this element does not ask for
    // it, otherwise red would be 0.
    EXPECT_EQ(v[0].color, ColorRGBA32(ColorRGBAf(0.5f, 0.25f, 0.0f, 0.5f)).GetUInt32());
    // Rotated: s x 1.4 along (0.6, 0.8); colour x light colour x brightness.
    const float r = s * 1.4f;
    // (3, 4) has length 5, which gives the direction (0.6, 0.8). With r = -0.28 the corner lands
    // at x = 1.5 - 0.224 = 1.276 and y = 2 + 0.168 = 2.168.
    EXPECT_FLOAT_EQ(v[5].x, 1.5f + 0.8f * r);
    EXPECT_FLOAT_EQ(v[5].y, 2.0f - 0.6f * r);
    EXPECT_EQ(v[4].color, ColorRGBA32(ColorRGBAf(0.0f, 0.25f, 0.0f, 0.5f)).GetUInt32());

    m_Device->ClearCalls();
    // With no chunk to write into, DrawFlare has to give up without issuing a draw.
    vbo.failChunks = true;
    FlareManager::Get().DrawFlare(flare, Vector3f(1, 1, -1), 1.0f, ColorRGBAf(), channels);
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.DrawChunk"), 0u);
}

TEST_F(FlareTest, RenderFlaresDrawsTheFadedFlaresInCameraSpace)
{
    MakeNamedShader(effectstest::PassShader("Hidden/Internal-Flare"));
    Material* material = Material::CreateForShader(m_Mapper->LookupShader("Hidden/Internal-Flare"), 13);
    // Kept after its shader, so it goes to the front of the list and is destroyed first.
    Keep(material);
    FlareManager& manager = FlareManager::Get();
    FlareElement element;
    element.size = 1.0f;
    s_TestFlare.elements.push_back(element);
    manager.AddCamera(CameraKey(0));
    AddPointFlare(Vector3f(0, 0, -10));
    const int unresolved = manager.AddFlare();
    manager.UpdateFlare(unresolved, 7, Vector3f(0, 0, -10), false, 1.0f, ColorRGBAf(), 3.0f, 1u, 6u);

    manager.SetMaterialForTests(nullptr);
    manager.RenderFlares(CameraKey(0), m_View, 0.1f);
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.GetChunk"), 0u);
    EXPECT_EQ(FadeOf(CameraKey(0), 0), 0.0f); // nothing ran, not even the fades

    manager.SetMaterialForTests(material);
    // The 3 is a translation along z. A view matrix other than identity is needed to tell a true
    // restore from a reset to identity.
    const float savedView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1};
    m_Device->SetViewMatrix(savedView);
    m_Device->ClearCalls();
    manager.RenderFlares(CameraKey(0), m_View, 0.1f);
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.DrawChunk"), 1u); // the unresolved one draws nothing
    EXPECT_EQ(std::memcmp(m_Device->GetViewMatrix(), savedView, sizeof(savedView)), 0);
    const QuadVertex* v = reinterpret_cast<const QuadVertex*>(m_Device->GetRecordingDynamicVBO().vertices.data());
    EXPECT_FLOAT_EQ(v[0].z, -10.0f);
    EXPECT_EQ(v[0].color, ColorRGBA32(ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f)).GetUInt32());

    m_Device->ClearCalls();
    manager.RenderFlares(nullptr, m_View, 0.1f); // the null camera never draws
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.GetChunk"), 0u);
}

// The flare exists before the layer, so enabling the layer must create a list that already has one
// zero. Disabling drops the list instead of pausing it, which is why the fade gained in between is
// lost on enabling again.
TEST_F(FlareTest, TheFlareLayerEntersItsCameraAndReenablingStartsFromZero)
{
    FlareManager& manager = FlareManager::Get();
    AddPointFlare(Vector3f(0, 0, -10));
    GameObject& go = MakeGameObject("NoCamera");
    FlareLayer& layer = AddComponent<FlareLayer>(go);
    ASSERT_NE(manager.GetFades(nullptr), nullptr); // no camera: the null camera is entered
    EXPECT_EQ(manager.GetFades(nullptr)->size(), 1u);
    manager.Update(nullptr, m_View, 0.1f);
    EXPECT_GT(FadeOf(nullptr, 0), 0.0f);
    layer.SetEnabled(false);
    EXPECT_EQ(manager.GetFades(nullptr), nullptr);
    layer.SetEnabled(true);
    EXPECT_EQ(FadeOf(nullptr, 0), 0.0f);
    EXPECT_EQ(layer.GetClassID(), 124);
    EXPECT_STREQ(FlareLayer::GetClassStringStatic(), "FlareLayer");
}

// The index returned by the services is the manager's own, usable on GetEntries directly. IsFlare
// follows the installed resolver, hence true for 42 and false for 7. Deletion only marks the entry
// unused, so it can still be read at its index.
TEST_F(FlareTest, TheLightServicesHandFlaresToTheManager)
{
    LightServices& services = GetEffectLightServices();
    EXPECT_TRUE(services.IsFlare(42));
    EXPECT_FALSE(services.IsFlare(7));
    const int index = services.AddFlare();
    services.UpdateFlare(index, 42, Vector3f(1, 2, 3), true, 0.5f, ColorRGBAf(1, 0, 0, 1), 2.0f, 8u, 6u);
    const FlareEntry& entry = FlareManager::Get().GetEntries()[index];
    EXPECT_TRUE(entry.directional);
    EXPECT_EQ(entry.brightness, 0.5f);
    EXPECT_EQ(entry.layers, 8u);
    services.DeleteFlare(index);
    EXPECT_FALSE(FlareManager::Get().GetEntries()[index].used);
}
} // namespace
