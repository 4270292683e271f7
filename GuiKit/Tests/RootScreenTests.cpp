// The root's virtual screen: its size in and out of play mode and in pixel-perfect mode, units per pixel, the
// surface's corners and bounding planes; and the language table's lookups.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/Render/dfLocalizationTable.h"

#include "ScriptApi/Core/Component.h"

#include <string>

namespace rootscreentests {

using GuiKit::dfGUIManager;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Adds nothing to the shared fixture. The tests that do not set a size count on its root being 4
// units wide and 2 high, centred on the origin.
class RootScreenTest : public guikittest::GuiKitTest
{
};

TEST_F(RootScreenTest, ScreenSizeInAndOutOfPlayModeAndPixelPerfect)
{
    struct Case
    {
        const char* name;
        bool playing, camera, pixelPerfect;
        int windowWidth, windowHeight;
        int32_t fixedWidth, fixedHeight;
        float uiScale;
        Vector2 size;
    };
    // The window is scaled so that its height matches the design height: 768 / 600 = 1.28, and
    // 1024 / 1.28 = 800 wide. A zoom of 2 halves both sides to 400 x 300. For 1030 the width is
    // 804.69, rounded up to 805. Pixel-perfect mode gives the window size and ignores the zoom.
    // Out of play mode, or without a camera, the fixed size comes back as it stands, even a width
    // of -1.
    const Case cases[] = {
        {"design size out of play mode", false, true, false, 1024, 768, -1, 600, 1.0f, {-1, 600}},
        {"design size without a camera", true, false, false, 1024, 768, 800, 600, 1.0f, {800, 600}},
        {"scaled to the design height", true, true, false, 1024, 768, -1, 600, 1.0f, {800, 600}},
        {"zoomed", true, true, false, 1024, 768, -1, 600, 2.0f, {400, 300}},
        {"rounded up", true, true, false, 1000, 750, -1, 600, 1.0f, {800, 600}},
        {"rounded up, wider", true, true, false, 1030, 768, -1, 600, 1.0f, {805, 600}},
        {"pixel-perfect", true, true, true, 1024, 768, -1, 600, 1.0f, {1024, 768}},
        {"pixel-perfect, odd", true, true, true, 1023, 767, -1, 600, 2.0f, {1023, 767}},
        {"pixel-perfect out of play mode", false, true, true, 1023, 767, 4, 2, 1.0f, {4, 2}},
        {"the fixture's root", true, true, false, 400, 200, 4, 2, 1.0f, {4, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetPlaying(c.playing);
        SetWindow(c.windowWidth, c.windowHeight);
        // Each setting is written for each case, so nothing carries over from the previous one.
        m_Root->renderCamera = c.camera ? m_Camera : nullptr;
        m_Root->pixelPerfect = c.pixelPerfect;
        m_Root->fixedWidth = c.fixedWidth;
        m_Root->fixedHeight = c.fixedHeight;
        m_Root->uiScale = c.uiScale;
        const Vector2 size = m_Root->GetScreenSize();
        EXPECT_EQ(size.x, c.size.x);
        EXPECT_EQ(size.y, c.size.y);
    }
}

TEST_F(RootScreenTest, PixelsToUnits)
{
    struct Case
    {
        int32_t fixedHeight;
        float uiScale, units;
    };
    // Two units divided by the fixed height, times the zoom: for height 4 and zoom 0.5 that is 2 /
    // 4 * 0.5 = 0.25.
    const Case cases[] = {{2, 1.0f, 1.0f}, {600, 1.0f, 2.0f / 600.0f}, {600, 2.0f, 2.0f / 600.0f * 2.0f}, {4, 0.5f, 0.25f}};
    for (const Case& c : cases)
    {
        m_Root->fixedHeight = c.fixedHeight;
        m_Root->uiScale = c.uiScale;
        EXPECT_FLOAT_EQ(m_Root->PixelsToUnits(), c.units) << c.fixedHeight << " " << c.uiScale;
    }
}

void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST_F(RootScreenTest, CornersGoUpperLeftUpperRightBottomRightBottomLeftThroughTheRootTransform)
{
    struct Case
    {
        const char* name;
        Vector3 position, scale;
        Vector3 corners[4];
    };
    // Half the surface is 2 x 1 and y points up. Moved to (10, 5, 1), the upper-left corner is (10
    // - 2, 5 + 1, 1) = (8, 6, 1); scaled by (2, 3, 1) it is (-2 * 2, 1 * 3, 0) = (-4, 3, 0).
    const Case cases[] = {
        {"at the origin", {0, 0, 0}, {1, 1, 1}, {{-2, 1, 0}, {2, 1, 0}, {2, -1, 0}, {-2, -1, 0}}},
        {"moved", {10, 5, 1}, {1, 1, 1}, {{8, 6, 1}, {12, 6, 1}, {12, 4, 1}, {8, 4, 1}}},
        {"scaled", {0, 0, 0}, {2, 3, 1}, {{-4, 3, 0}, {4, 3, 0}, {4, -3, 0}, {-4, -3, 0}}},
    };
    // GetCorners refills one array per root, so a caller that needs the values after another call
    // must copy them.
    Ref<dfGUIManager::Vector3Array> first = m_Root->GetCorners();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Root->get_transform()->set_position(c.position);
        m_Root->get_transform()->set_localScale(c.scale);
        Ref<dfGUIManager::Vector3Array> corners = m_Root->GetCorners();
        EXPECT_EQ(corners.Get(), first.Get());  // the same array every time
        for (int32_t i = 0; i < 4; ++i)
            ExpectNear((*corners)[i], c.corners[i], "corner " + std::to_string(i));
    }
}

TEST_F(RootScreenTest, ClippingPlanesBoundTheSurfaceFromInside)
{
    m_Root->get_transform()->set_position(Vector3(10, 0, 0));
    Ref<dfGUIManager::PlaneArray> planes = m_Root->GetClippingPlanes();
    struct Case
    {
        const char* name;
        Vector3 point;
        float distances[4];  // to the left, right, bottom and top edges' planes
    };
    // The root at x = 10 covers 8 to 12 across and -1 to 1 in height. Distances are positive on
    // the inner side: x = 7 is 1 outside the left plane (-1) and 5 inside the right one. A point
    // on an edge gives 0.
    const Case cases[] = {
        {"centre", {10, 0, 0}, {2, 2, 1, 1}},
        {"left of the surface", {7, 0, 0}, {-1, 5, 1, 1}},
        {"above it", {10, 1.5f, 0}, {2, 2, 2.5f, -0.5f}},
        {"upper-left corner", {8, 1, 0}, {0, 4, 2, 0}},
    };
    for (const Case& c : cases)
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR((*planes)[i].GetDistanceToPoint(c.point), c.distances[i], 1e-5f) << c.name << " plane " << i;

    // One array for every root: the next call refills it.
    Ref<VelmoEngine::GameObject> other = MakeGameObject("Other Root");
    Ref<dfGUIManager> second = managed::Cast<dfGUIManager>(other->AddComponent(managed::TypeOf<dfGUIManager>()));
    second->fixedWidth = 4;
    second->fixedHeight = 2;
    EXPECT_EQ(second->GetClippingPlanes().Get(), planes.Get());
    // The old reference now holds the second root's planes: its left edge is at x = -2, so the
    // origin is 2 inside. The first root's left plane at x = 8 would have given -8.
    EXPECT_NEAR((*planes)[0].GetDistanceToPoint(Vector3(0, 0, 0)), 2.0f, 1e-5f);
}

TEST_F(RootScreenTest, TheLanguageTableAnswersItsTextOrTheKey)
{
    Ref<GuiKit::dfLocalizationTable> table = AddLanguageTable({{"greeting", "Hello"}, {"blank", ""}});
    ASSERT_TRUE(table);
    EXPECT_EQ(AddLanguageTable(), table);  // one table per root
    auto text = [](const char* s) { return managed::String::FromUtf8(s); };
    struct Case
    {
        const char* key;
        const char* value;
    };
    // Lookup is case-sensitive: "Greeting" finds no entry and, like "missing", comes back as the
    // key itself.
    const Case cases[] = {{"greeting", "Hello"}, {"blank", ""}, {"missing", "missing"}, {"Greeting", "Greeting"}, {"", ""}};
    for (const Case& c : cases)
    {
        Ref<managed::String> value = table->GetValue(text(c.key));
        ASSERT_TRUE(value) << c.key;
        EXPECT_EQ(value->ToUtf8(), c.value) << c.key;
    }
    // A null key gives null, so the fallback to the key holds here too and callers must be ready
    // for a null result.
    EXPECT_FALSE(table->GetValue(nullptr));
}

} // namespace rootscreentests
