// The base control's render data: rebuilt only after Invalidate, versions, render order.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include <limits>

namespace controlrendertests {

using namespace GuiKit;
using managed::Ref;

// Counts its rebuilds.
class RebuildCounter : public dfControl
{
    VELMO_SCRIPT("", RebuildCounter, dfControl)
    void OnRebuildRenderData() override { ++rebuilds; }

public:
    // A running total over the control's whole life, so the rows of a table compare differences
    // rather than the value itself.
    int rebuilds = 0;
};

// A namespace-scope object: its constructor takes the lambda while the program is starting, before
// a test body runs.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<RebuildCounter>(image);
});

class ControlRender : public guikittest::GuiKitTest
{
};

TEST_F(ControlRender, RebuiltOnlyAfterInvalidate)
{
    Ref<RebuildCounter> control = AddControl<RebuildCounter>(nullptr, "counted");
    Ref<dfControl> parent = AddControl<dfControl>(nullptr, "parent");
    Ref<RebuildCounter> child = AddControl<RebuildCounter>(parent, "child");
    // The first call has nothing to reuse, so it rebuilds once; the rows below count from there.
    ASSERT_TRUE(control->GetRenderData());
    const int first = control->rebuilds;
    EXPECT_EQ(first, 1);

    // Filled in by a row's lambda through its reference capture and checked after the loop, since
    // a row has no field for it.
    uint32_t advanced = 0;
    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool yields;
        int rebuilds;  // since the previous row
    };
    // The rows share one control and run in order, each from the state the row before left: "shown
    // again" needs the hidden row ahead of it.
    const Case cases[] = {
        {"nothing changed", [] {}, true, 0},
        {"two invalidations",
         [&] {
             // Read before both calls, so the difference is how far the shared counter moved: two
             // calls advance it by 2, yet they cost one rebuild. Unsigned subtraction stays
             // defined should the counter wrap between the two readings.
             const uint32_t start = static_cast<uint32_t>(dfControl::GetVersionCounter());
             control->Invalidate();
             control->Invalidate();
             advanced = static_cast<uint32_t>(control->get_Version()) - start;
         },
         true, 1},
        {"moved: placement only", [&] { control->set_Position(VelmoEngine::Vector3(3, -4, 0)); }, true, 0},
        {"own flag hidden", [&] { control->Hide(); control->Invalidate(); }, false, 0},
        {"shown again", [&] { control->Show(); }, true, 1},
        {"disabled and enabled", [&] { control->set_enabled(false); control->set_enabled(true); }, true, 1},
    };
    for (const Case& c : cases)
    {
        const int before = control->rebuilds;
        const int32_t version = control->get_Version();
        c.act();
        Ref<dfRenderData> data = control->GetRenderData();
        EXPECT_EQ(static_cast<bool>(data), c.yields) << c.what;
        EXPECT_EQ(control->rebuilds - before, c.rebuilds) << c.what;
        // Holds for the hidden row too: the call returns no data there but still clears the flag.
        // The rebuild in the next row must therefore come from Show, not from the Invalidate made
        // while hidden.
        EXPECT_FALSE(control->isControlInvalidated) << c.what;
        // Compared as std::string, because == on two const char* would compare addresses, not
        // text.
        if (std::string(c.what) == "moved: placement only")
        {
            // A move gives a new version without a rebuild, so an unchanged rebuild count does not
            // mean an unchanged version.
            EXPECT_NE(control->get_Version(), version);
            EXPECT_FLOAT_EQ(data->Transform.MultiplyPoint(VelmoEngine::Vector3(0, 0, 0)).x,
                            control->get_transform()->get_position().x);
        }
    }
    EXPECT_EQ(advanced, 2u);
    // Visible itself under a hidden parent: the buffer still comes (the parent's visibility is the root's matter).
    parent->Hide();
    EXPECT_TRUE(child->GetRenderData());
}

TEST_F(ControlRender, RenderOrderIsPreOrder)
{
    Ref<dfControl> top = AddControl<dfControl>(nullptr, "top");
    Ref<dfControl> first = AddControl<dfControl>(top, "first");
    Ref<dfControl> inner = AddControl<dfControl>(first, "inner");
    Ref<dfControl> second = AddControl<dfControl>(top, "second");
    int32_t counter = 0;
    // The counter goes in as 0 and comes out as the last number given, here 4 for four controls.
    // The subtree of "first" is finished before its sibling starts, so "inner" gets 3 and "second"
    // gets 4.
    top->AssignRenderOrder(counter);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(top->get_RenderOrder(), 1);
    EXPECT_EQ(first->get_RenderOrder(), 2);
    EXPECT_EQ(inner->get_RenderOrder(), 3);
    EXPECT_EQ(second->get_RenderOrder(), 4);
}

TEST_F(ControlRender, ClippingPlanesBoundTheRectangle)
{
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "clip");
    control->set_Size({40, 20});
    Ref<dfControl::PlaneArray> planes = control->GetClippingPlanes();
    const VelmoEngine::Vector3 centre = control->GetCenter();
    // The control is 40 wide, so its edge lies 20 from the centre; 30 is 10 past it, while y and z
    // stay on the centre.
    const VelmoEngine::Vector3 outside(centre.x + 30, centre.y, centre.z);
    bool inside = true, outsideIn = true;
    for (int32_t i = 0; i < 4; ++i)
    {
        // The planes face inwards: a point is inside only when all four have it on their positive
        // side, and a single plane is enough to put it outside.
        inside = inside && (*planes)[i].GetSide(centre);
        outsideIn = outsideIn && (*planes)[i].GetSide(outside);
    }
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outsideIn);
}

} // namespace controlrendertests

namespace controlrendertests {

// The version counter wraps as a 32-bit integer, and the relative-position cache keeps working across the wrap.
TEST_F(ControlRender, VersionCounterWraps)
{
    Ref<dfControl> parent = AddControl<dfControl>(nullptr, "parent");
    parent->set_Size({100, 100});
    Ref<dfControl> child = AddControl<dfControl>(parent, "child");
    child->set_RelativePosition({10, 20, 0});
    // One below the wrap: the Invalidate that follows takes the next value, which is the smallest
    // int32_t. The position was set earlier, so the read after the wrap must still give 10.
    dfControl::SetVersionCounter(std::numeric_limits<int32_t>::max());
    child->Invalidate();
    EXPECT_EQ(child->get_Version(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(child->get_RelativePosition().x, 10.0f);
    child->set_RelativePosition({30, 20, 0});
    EXPECT_EQ(child->get_RelativePosition().x, 30.0f);
    // After the read, the stamp on the cached position must equal the control's own version.
    EXPECT_EQ(child->cachedRelativePositionVersion, child->get_Version());
}

} // namespace controlrendertests
