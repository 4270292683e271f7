// The fixture itself: controls added by the engine, laid out and drawn by the test render pass in render order.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include <string>
#include <vector>

namespace fixturetests {

using GuiKit::dfControl;
using GuiKit::dfRenderData;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Shared by every FixtureQuad, so the entries of different controls stay in the order in which the
// engine called them. TearDown empties it.
std::vector<std::string> s_Messages;

// One quad of its size, from its upper-left corner, in local units; records its engine messages.
class FixtureQuad : public dfControl
{
    VELMO_SCRIPT("", FixtureQuad, GuiKit::dfControl)

    void Awake() override { Note("Awake", [this] { dfControl::Awake(); }); }
    // The base call is qualified with dfControl:: inside the lambda; an unqualified call would
    // dispatch back to this override and recurse without end.
    void OnEnable() override { Note("OnEnable", [this] { dfControl::OnEnable(); }); }
    void Start() override { Note("Start", [this] { dfControl::Start(); }); }
    // Takes the base call as a callable so that the entry is written first. Whatever the base
    // method sets off in other controls is then listed after it.
    template <class Base>
    void Note(const char* message, Base base)
    {
        s_Messages.push_back(get_gameObject()->get_name()->ToUtf8() + "." + message);
        base();
    }

    // Y grows upwards in local space while the size is measured downwards, hence the negative
    // heights. With one unit per pixel, a size of 8 by 4 gives the corners (0, 0), (8, 0), (8, -4)
    // and (0, -4).
    void OnRebuildRenderData() override
    {
        const float units = PixelsToUnits();
        const Vector2 size = get_Size();
        const float w = size.x * units, h = size.y * units;
        for (const Vector3& v : {Vector3(0, 0, 0), Vector3(w, 0, 0), Vector3(w, -h, 0), Vector3(0, -h, 0)})
            renderData->Vertices->Add(v);
        // Two triangles sharing the diagonal from corner 0 to corner 2, so four vertices need six
        // indices.
        for (int32_t i : {0, 1, 2, 0, 2, 3})
            renderData->Triangles->Add(i);
    }
};
// GuiKit is registered first because FixtureQuad derives from its dfControl.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<FixtureQuad>(image);
});

class FixtureTest : public guikittest::GuiKitTest
{
protected:
    void TearDown() override
    {
        // The list outlives the fixture object, so entries left here would show up in the next
        // test's expectations.
        s_Messages.clear();
        GuiKitTest::TearDown();
    }
};

TEST_F(FixtureTest, AControlIsAddedByTheEngineLaidOutAndRendered)
{
    Ref<FixtureQuad> panel = AddControl<FixtureQuad>(nullptr, "Panel");
    Ref<FixtureQuad> child = AddControl<FixtureQuad>(panel, "Child");
    // Awake and OnEnable run inside AddControl, before the next control is added. Start waits for
    // the first Step, which brings the count from four to six.
    EXPECT_EQ(s_Messages, (std::vector<std::string>{"Panel.Awake", "Panel.OnEnable", "Child.Awake", "Child.OnEnable"}));
    Step();
    EXPECT_EQ(s_Messages.size(), 6u);
    EXPECT_EQ(child->get_Parent(), panel);
    EXPECT_EQ(child->GetManager(), m_Root);

    panel->set_Size(Vector2(40, 20));
    child->set_Size(Vector2(8, 4));
    child->set_RelativePosition(Vector3(10, 5, 0));
    // The sizes and the position are set after the controls have started; this step lets the
    // layout run on them before they are read back and rendered.
    Step();
    const Vector3 relative = child->get_RelativePosition();
    EXPECT_EQ(relative.x, 10.0f);
    EXPECT_EQ(relative.y, 5.0f);

    std::vector<guikittest::Rendered> rendered = RenderPass();
    // Stops the test here on a wrong count, since both elements are indexed below.
    ASSERT_EQ(rendered.size(), 2u);
    EXPECT_EQ(rendered[0].Name(), "Panel");
    EXPECT_EQ(rendered[1].Name(), "Child");
    EXPECT_LT(panel->get_RenderOrder(), child->get_RenderOrder());
    const Ref<dfRenderData>& quad = rendered[1].data;
    ASSERT_EQ(quad->Vertices->get_Count(), 4);
    // Vertex 2 is the lower-right corner, at the child's size of 8 by 4 with y negated.
    EXPECT_EQ(quad->Vertices->get_Item(2).x, 8.0f);
    EXPECT_EQ(quad->Vertices->get_Item(2).y, -4.0f);
    EXPECT_EQ(quad->Triangles->get_Count(), 6);
    // The buffer carries the control's local-to-world matrix: its corner is 10 right of and 5 below the panel's.
    const Vector3 panelCorner = rendered[0].data->Transform.MultiplyPoint(Vector3(0, 0, 0));
    const Vector3 childCorner = quad->Transform.MultiplyPoint(Vector3(0, 0, 0));
    EXPECT_NEAR(childCorner.x - panelCorner.x, 10.0f, 1e-4f);
    EXPECT_NEAR(childCorner.y - panelCorner.y, -5.0f, 1e-4f);
}

} // namespace fixturetests
