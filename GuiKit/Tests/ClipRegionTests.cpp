/*
 * Exercises the clip step, which sorts a box against a region's planes and then merges, cuts or
 * drops a render buffer, and the cache that hands out one material instance per draw call. Planes,
 * boxes and a small square are built by hand so that expected counts can be worked out on paper;
 * the pool test takes its planes from real panels instead. The region pool and the material cache
 * both outlive a single test, so the tests compare object identity, count relative to what the
 * pool already holds, and call Reset before they count lookups.
 */
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfClipRegion.h"
#include "GuiKit/Render/dfMaterialCache.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clipregion_tests {

using GuiKit::dfClipRegion;
using GuiKit::dfIntersectionType;
using GuiKit::dfMaterialCache;
using GuiKit::dfRenderData;
using managed::Ref;
using VelmoEngine::Bounds;
using VelmoEngine::Color32;
using VelmoEngine::Material;
using VelmoEngine::Plane;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// The inside is where normal · p + d is positive, so (-1, 0, 10) keeps x < 10: at x = 4 the sum is
// 6, at x = 12 it is -2.
Plane MakePlane(float nx, float ny, float d)
{
    Plane plane;
    plane.normal = Vector3(nx, ny, 0.0f);
    plane.distance = d;
    return plane;
}

// Compares exactly, with no tolerance: the planes a region holds or answers must equal the
// expected ones in every component, not just nearly.
bool SamePlane(const Plane& a, const Plane& b)
{
    return a.normal.x == b.normal.x && a.normal.y == b.normal.y && a.normal.z == b.normal.z &&
           a.distance == b.distance;
}

// Extents are half sizes, so Box(9.5f, 5, 1, 1) runs from x = 8.5 to 10.5. Depth is zero, which
// suits planes whose normals have no z part.
Bounds Box(float cx, float cy, float ex, float ey)
{
    Bounds box;
    box.center = Vector3(cx, cy, 0.0f);
    box.extents = Vector3(ex, ey, 0.0f);
    return box;
}

// The square (0, 0) to (4, 4) as two triangles.
Ref<dfRenderData> Square()
{
    Ref<dfRenderData> buffer = dfRenderData::Obtain();
    for (const Vector3& v : {Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(4, 4, 0), Vector3(0, 4, 0)})
    {
        buffer->Vertices->Add(v);
        // Dividing by the side length maps the corners to UVs from 0 to 1.
        buffer->UV->Add(Vector2(v.x / 4.0f, v.y / 4.0f));
        buffer->Colors->Add(Color32(255, 255, 255, 255));
    }
    // Both triangles use the diagonal 0-2, so the buffer has four vertices but six indices. A
    // merge keeps that sharing, while a clip writes three vertices per triangle; the expected
    // counts below tell the two apart.
    buffer->Triangles->AddRange(std::vector<int32_t>{0, 1, 2, 0, 2, 3});
    return buffer;
}

// An empty buffer gives the start value -1e9, so callers check that there are vertices before they
// compare the result.
float MaxX(const dfRenderData& buffer)
{
    float x = -1e9f;
    for (const Vector3& v : *buffer.Vertices)
        x = std::max(x, v.x);
    return x;
}

class ClipRegion : public guikittest::GuiKitTest
{
protected:
    // A control without planes may answer null; that becomes an empty vector, so callers can
    // compare without a check of their own.
    static std::vector<Plane> PlanesOf(const Ref<GuiKit::dfControl>& control)
    {
        Ref<GuiKit::dfControl::PlaneArray> planes = control->GetClippingPlanes();
        return planes ? std::vector<Plane>(planes->begin(), planes->end()) : std::vector<Plane>();
    }

    // The region comes from the pool, and the planes are added in the order given. This relies on
    // Obtain handing out an empty region, since leftover planes would change the answers.
    Ref<dfClipRegion> Region(const std::vector<Plane>& planes)
    {
        Ref<dfClipRegion> region = dfClipRegion::Obtain();
        for (const Plane& plane : planes)
            region->planes->Add(plane);
        return region;
    }
};

// Touching a plane counts as crossing it; only the crossed planes are answered; the first plane the box lies
// wholly behind decides Outside, whatever the planes before or after it say.
TEST_F(ClipRegion, TestIntersection)
{
    const Plane left = MakePlane(1, 0, 0);     // x > 0
    const Plane right = MakePlane(-1, 0, 10);  // x < 10
    const Plane low = MakePlane(0, -1, 0.5f);  // y < 0.5
    struct Case
    {
        const char* name;
        std::vector<Plane> planes;
        Bounds box;
        dfIntersectionType result;
        std::vector<Plane> crossed;
    };
    // Each row turns on the centre's distance to a plane against the box's half size along the
    // normal. For the left plane and half size 1, a centre at x = 1.5 is Inside, x = 1 is
    // Intersecting because equality counts as crossing, and x = -5 is Outside. In the last row the
    // centre lies on the left plane, but its distance to the low one is -5 + 0.5 = -4.5, so the
    // crossing already found is dropped.
    const std::vector<Case> cases = {
        {"no planes", {}, Box(-50, -50, 1, 1), dfIntersectionType::Inside, {}},
        {"inside both", {left, right}, Box(5, 5, 1, 1), dfIntersectionType::Inside, {}},
        {"just inside", {left, right}, Box(1.5f, 5, 1, 1), dfIntersectionType::Inside, {}},
        {"touching the left", {left, right}, Box(1, 5, 1, 1), dfIntersectionType::Intersecting, {left}},
        {"crossing the right", {left, right}, Box(9.5f, 5, 1, 1), dfIntersectionType::Intersecting, {right}},
        {"crossing both", {left, right}, Box(5, 5, 6, 1), dfIntersectionType::Intersecting, {left, right}},
        {"behind the left", {left, right}, Box(-5, 5, 1, 1), dfIntersectionType::Outside, {}},
        {"behind the first, crossing a later", {left, low}, Box(-5, 0.5f, 1, 1), dfIntersectionType::Outside, {}},
        {"crossing the first, behind a later", {left, low}, Box(0, 5, 1, 1), dfIntersectionType::Outside, {}},
    };
    for (const Case& c : cases)
    {
        Ref<dfClipRegion> region = Region(c.planes);
        dfIntersectionType result = dfIntersectionType::Outside;
        Ref<dfClipRegion::PlaneList> crossed = region->TestIntersection(c.box, result);
        EXPECT_EQ(result, c.result) << c.name;
        // The plane list exists just for Intersecting; the other two answers come with a null
        // list, so a caller must look at the result before using it.
        if (c.result != dfIntersectionType::Intersecting)
        {
            EXPECT_FALSE(crossed) << c.name;
            continue;
        }
        ASSERT_TRUE(crossed) << c.name;
        ASSERT_EQ(crossed->get_Count(), static_cast<int32_t>(c.crossed.size())) << c.name;
        // The crossed planes keep the region's own order, so they can be compared index by index.
        for (int32_t i = 0; i < crossed->get_Count(); ++i)
            EXPECT_TRUE(SamePlane((*crossed)[i], c.crossed[static_cast<size_t>(i)])) << c.name << ", plane " << i;
        region->Release();
    }
}

// A cached Inside or Outside answer stands while the checksum matches; a cached Intersecting one is clipped again;
// a new checksum tests afresh and stores its answer.
TEST_F(ClipRegion, PerformClippingKeepsOrRedoesTheCachedAnswer)
{
    Ref<dfClipRegion> region = Region({MakePlane(-1, 0, 2)});  // x < 2
    // The first box spans x = 0 to 4 and crosses x = 2; the second spans 0.5 to 1.5. The boxes are
    // deliberately not tied to the square's vertices, which shows that the decision rests on the
    // box alone.
    const Bounds crossing = Box(2, 2, 2, 2), inside = Box(1, 1, 0.5f, 0.5f);
    struct Case
    {
        const char* name;
        uint32_t cachedChecksum;
        dfIntersectionType cached;
        Bounds box;
        bool added;
        int32_t vertices;   // added to the destination
        float maxX;         // of the added vertices
        dfIntersectionType stored;
    };
    // Nine vertices means clipped: x < 2 keeps one corner of the triangle (0,0) (4,0) (4,4),
    // giving one piece, and two corners of (0,0) (4,4) (0,4), giving two pieces, so three
    // triangles of three. Four vertices reaching x = 4 means the square was merged whole. The
    // cached Inside and Outside rows use a box that would give a different answer if it were
    // tested, so they prove that the box is not looked at.
    const Case cases[] = {
        {"new checksum, crossing: clipped", 0, dfIntersectionType::Outside, crossing, true, 9, 2.0f,
         dfIntersectionType::Intersecting},
        {"cached Intersecting: clipped again", 7, dfIntersectionType::Intersecting, crossing, true, 9, 2.0f,
         dfIntersectionType::Intersecting},
        {"cached Intersecting, now inside: merged", 7, dfIntersectionType::Intersecting, inside, true, 4, 4.0f,
         dfIntersectionType::Inside},
        {"cached Inside: merged untested", 7, dfIntersectionType::Inside, crossing, true, 4, 4.0f,
         dfIntersectionType::Inside},
        {"cached Outside: nothing, untested", 7, dfIntersectionType::Outside, inside, false, 0, 0.0f,
         dfIntersectionType::Outside},
        {"new checksum, inside: merged", 3, dfIntersectionType::Outside, inside, true, 4, 4.0f,
         dfIntersectionType::Inside},
        {"new checksum, outside", 3, dfIntersectionType::Inside, Box(10, 10, 1, 1), false, 0, 0.0f,
         dfIntersectionType::Outside},
    };
    // PerformClipping writes its answer into the source, so each row needs a new one with its own
    // cached state.
    for (const Case& c : cases)
    {
        Ref<dfRenderData> source = Square();
        source->Checksum = c.cachedChecksum;
        source->Intersection = c.cached;
        Ref<dfRenderData> destination = dfRenderData::Obtain();
        // The checksum passed is 7 throughout, so a row with cachedChecksum 7 is a cache hit and
        // one with 0 or 3 is a miss. The return value says whether anything was added.
        EXPECT_EQ(region->PerformClipping(destination, c.box, 7, source), c.added) << c.name;
        EXPECT_EQ(destination->Vertices->get_Count(), c.vertices) << c.name;
        if (c.vertices > 0)
        {
            EXPECT_NEAR(MaxX(*destination), c.maxX, 1e-5f) << c.name;
        }
        // The new checksum is stored even when the answer is Outside, so the next call with the
        // same checksum can skip the test.
        EXPECT_EQ(source->Checksum, 7u) << c.name;
        EXPECT_EQ(source->Intersection, c.stored) << c.name;
        source->Release();
        destination->Release();
    }
    region->Release();
}

// The clip step's own ClipToPlanes: nothing for a missing or empty source; no planes merge the source whole
// through its transform.
TEST_F(ClipRegion, ClipToPlanesWithoutPlanesMerges)
{
    Ref<dfRenderData> destination = dfRenderData::Obtain();
    // A null source is accepted here and adds nothing, unlike in dfClippingUtil::ClipToPlanes,
    // which raises for one.
    dfClipRegion::ClipToPlanes(nullptr, nullptr, destination);
    dfClipRegion::ClipToPlanes(nullptr, dfRenderData::Obtain(), destination);
    EXPECT_EQ(destination->Vertices->get_Count(), 0);

    Ref<dfRenderData> source = Square();
    // m13 is the y translation, so the corner (4, 4) must arrive at y = 14.
    source->Transform.m13 = 10.0f;
    dfClipRegion::ClipToPlanes(managed::New<dfClipRegion::PlaneList>(), source, destination);
    // Four vertices and six indices show that the shared corners survived; a copy triangle by
    // triangle would have given six vertices.
    ASSERT_EQ(destination->Vertices->get_Count(), 4);
    EXPECT_EQ(destination->Triangles->get_Count(), 6);
    EXPECT_EQ((*destination->Vertices)[2].y, 14.0f);
}

// A region from a control carries the control's four planes, then its parent's; the parent is not changed, and a
// null parent adds nothing. Released regions come back oldest first, empty; a null control raises.
TEST_F(ClipRegion, ObtainFromControlAndPool)
{
    Ref<GuiKit::dfPanel> outer = AddControl<GuiKit::dfPanel>();
    outer->set_Size(Vector2(3, 2));
    Ref<GuiKit::dfPanel> inner = AddControl<GuiKit::dfPanel>(outer);
    inner->set_Size(Vector2(1, 1));
    // The offset and the smaller size give the inner panel planes of its own. If they matched the
    // outer panel's, the order checks below would pass for either order.
    inner->set_RelativePosition(Vector3(1, 0.5f, 0));
    Step();

    // A panel that does not clip has no planes: its region has none of its own.
    Ref<dfClipRegion> unclipped = dfClipRegion::Obtain(nullptr, outer);
    EXPECT_EQ(unclipped->planes->get_Count(), 0);
    unclipped->Release();
    // From here on both panels answer four planes, so the regions made below have something to
    // carry.
    outer->set_ClipChildren(true);
    inner->set_ClipChildren(true);

    Ref<dfClipRegion> top = dfClipRegion::Obtain(nullptr, outer);
    const std::vector<Plane> outerPlanes = PlanesOf(outer);
    ASSERT_EQ(top->planes->get_Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(SamePlane((*top->planes)[i], outerPlanes[static_cast<size_t>(i)])) << i;

    // The control's own planes take indices 0 to 3 and the parent region's follow at 4 to 7.
    Ref<dfClipRegion> nested = dfClipRegion::Obtain(top, inner);
    const std::vector<Plane> innerPlanes = PlanesOf(inner);
    ASSERT_EQ(nested->planes->get_Count(), 8);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(SamePlane((*nested->planes)[i], innerPlanes[static_cast<size_t>(i)])) << i;
        EXPECT_TRUE(SamePlane((*nested->planes)[i + 4], outerPlanes[static_cast<size_t>(i)])) << i;
    }
    EXPECT_FALSE(SamePlane(innerPlanes[0], outerPlanes[0])) << "the fixture's two panels differ";
    // The parent's planes were added to the nested region's own list, so the parent still holds
    // four and can serve further children.
    EXPECT_EQ(top->planes->get_Count(), 4);

    EXPECT_THROW(dfClipRegion::Obtain(top, nullptr), managed::ThrownException);

    // Earlier tests may have left regions in the pool, so the counts below are relative to this
    // number.
    const int32_t pooled = dfClipRegion::GetPooledCount();
    // The order of these two calls fixes the order in which the regions must come back: top first,
    // then nested.
    top->Release();
    nested->Release();
    EXPECT_EQ(dfClipRegion::GetPooledCount(), pooled + 2);
    // Drain what earlier tests left, oldest first, until ours come back in their order.
    for (int32_t i = 0; i < pooled; ++i)
        dfClipRegion::Obtain();
    Ref<dfClipRegion> first = dfClipRegion::Obtain();
    Ref<dfClipRegion> second = dfClipRegion::Obtain();
    // The old references are kept past Release for this identity check alone.
    EXPECT_EQ(first.Get(), top.Get());
    EXPECT_EQ(second.Get(), nested.Get());
    // The regions went back holding 4 and 8 planes, so a sum of 0 shows that both lists were
    // emptied on the way.
    EXPECT_EQ(first->planes->get_Count() + second->planes->get_Count(), 0);
    first->Release();
    second->Release();
}

// Each test works on copies of the atlas material, because the cache remembers a material and its
// clones beyond the test that looked them up.
class MaterialCache : public guikittest::GuiKitTest
{
protected:
    // A material of this test alone (the cache's sets live for the run).
    Ref<Material> FreshMaterial(const char* name)
    {
        Ref<Material> material = Material::Create(m_Atlas->material);
        material->set_name(managed::String::FromUtf8(name));
        // Remembered for TearDown. Tests also add the clones they got from the cache, since those
        // are not made here.
        m_Made.push_back(material);
        return material;
    }
    void TearDown() override
    {
        for (const Ref<Material>& material : m_Made)
            if (material)
                VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(material));
        m_Made.clear();
        guikittest::GuiKitTest::TearDown();
    }
    std::vector<Ref<Material>> m_Made;
};

// First draw call of a frame: the material itself; the n-th: the clone numbered n, hidden and not saved; after
// Reset the same objects again, in the same order; each material counts on its own.
TEST_F(MaterialCache, OneInstancePerDrawCallSameObjectsEachFrame)
{
    Ref<Material> material = FreshMaterial("Panel");
    Ref<Material> other = FreshMaterial("Text");
    // Reset starts a new frame, so the next lookup of each material counts as its first.
    dfMaterialCache::Reset();
    EXPECT_EQ(dfMaterialCache::Lookup(material).Get(), material.Get());
    Ref<Material> second = dfMaterialCache::Lookup(material);
    // This lookup falls between those of the first material and still returns the original, which
    // shows that the count is kept per material.
    EXPECT_EQ(dfMaterialCache::Lookup(other).Get(), other.Get());
    ASSERT_TRUE(second);
    EXPECT_NE(second.Get(), material.Get());
    EXPECT_EQ(second->get_name()->ToUtf8(), "Panel (Copy 2)");
    EXPECT_EQ(static_cast<int32_t>(second->get_hideFlags()), 6);
    EXPECT_EQ(second->get_shader().Get(), material->get_shader().Get());

    dfMaterialCache::Reset();
    EXPECT_EQ(dfMaterialCache::Lookup(material).Get(), material.Get());
    EXPECT_EQ(dfMaterialCache::Lookup(material).Get(), second.Get());
    // The second frame asks once more than the first did, so clone 3 is made on demand while clone
    // 2 is reused.
    Ref<Material> third = dfMaterialCache::Lookup(material);
    EXPECT_EQ(third->get_name()->ToUtf8(), "Panel (Copy 3)");

    // The third frame must find all three instances by now and create none.
    dfMaterialCache::Reset();
    EXPECT_EQ(dfMaterialCache::Lookup(material).Get(), material.Get());
    EXPECT_EQ(dfMaterialCache::Lookup(material).Get(), second.Get());
    EXPECT_EQ(dfMaterialCache::Lookup(material).Get(), third.Get());
    m_Made.push_back(second);
    m_Made.push_back(third);
}

// A null or destroyed material logs the error and gets null; a clone destroyed behind the cache's back is made
// again under its number.
TEST_F(MaterialCache, NullAndDestroyedMaterials)
{
    {
        // The block ends this capture, so the same message at the end of the test has to be logged
        // again to be found by the second one.
        LogCapture log;
        EXPECT_FALSE(dfMaterialCache::Lookup(nullptr));
        EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kMaterialCacheNullMaterial)));
    }
    Ref<Material> material = FreshMaterial("Gone");
    dfMaterialCache::Reset();
    dfMaterialCache::Lookup(material);
    Ref<Material> clone = dfMaterialCache::Lookup(material);
    // Destroyed directly, without telling the cache, which still has an entry for number 2.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(clone));
    dfMaterialCache::Reset();
    dfMaterialCache::Lookup(material);
    // The name checked below must end in 2, not 3: the dead entry is replaced in its place rather
    // than skipped.
    Ref<Material> again = dfMaterialCache::Lookup(material);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get_name()->ToUtf8(), "Gone (Copy 2)");
    m_Made.push_back(again);

    // The local reference is not cleared by this call, so the lookup below gets a destroyed object
    // rather than a plain null and must treat both alike.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(material));
    LogCapture log;
    EXPECT_FALSE(dfMaterialCache::Lookup(material));
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kMaterialCacheNullMaterial)));
}

} // namespace clipregion_tests
