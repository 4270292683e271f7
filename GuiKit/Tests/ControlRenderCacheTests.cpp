// What a control may not keep between render passes: whether it draws at all (its component and its game object's
// own flag, also changed without a message to it), the buffer's matrix (also when only a parent moved) and the
// collider kept matching its size (also after the box was changed, or destroyed, behind its back).
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Physics/Physics.h"

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace controlrendercachetests {

using namespace GuiKit;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

class ControlRenderCache : public guikittest::GuiKitTest
{
protected:
    // A sprite of the atlas fixture's first item in a panel, rendered once.
    void SetUp() override
    {
        GuiKitTest::SetUp();
        m_Panel = AddControl<dfPanel>(nullptr, "panel");
        m_Sprite = AddControl<dfSprite>(m_Panel, "sprite");
        m_Sprite->set_SpriteName(managed::String::FromUtf8(GuiKit::RenderTest::kPlainItem));
        m_Sprite->set_Size(Vector2(20, 10));
        Step();
        ASSERT_TRUE(m_Sprite->GetRenderData());
    }

    static bool SameMatrix(const VelmoEngine::Matrix4x4& a, const VelmoEngine::Matrix4x4& b)
    {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }

    Ref<VelmoEngine::BoxCollider> Box() { return managed::As<VelmoEngine::BoxCollider>(m_Sprite->get_collider()); }

    Ref<dfPanel> m_Panel;
    Ref<dfSprite> m_Sprite;
};

TEST_F(ControlRenderCache, DrawsOnlyWhileEnabledAndActiveByItsOwnFlag)
{
    Ref<VelmoEngine::GameObject> own = m_Sprite->get_gameObject();
    Ref<VelmoEngine::GameObject> up = m_Panel->get_gameObject();
    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool draws;
    };
    // Rows run in order, each from the state the row before left; no frame passes between them.
    const Case cases[] = {
        {"component disabled", [&] { m_Sprite->set_enabled(false); }, false},
        {"component enabled again", [&] { m_Sprite->set_enabled(true); }, true},
        {"own object deactivated", [&] { own->SetActive(false); }, false},
        {"own object activated again", [&] { own->SetActive(true); }, true},
        // Below an inactive parent the control hears nothing of its own flag or of its component's.
        {"parent deactivated: active by its own flag", [&] { up->SetActive(false); }, true},
        {"own object deactivated under the inactive parent", [&] { own->SetActive(false); }, false},
        {"parent active again, own flag still clear", [&] { up->SetActive(true); }, false},
        {"own flag set under an inactive parent", [&] { up->SetActive(false); own->SetActive(true); }, true},
        {"component disabled under the inactive parent", [&] { m_Sprite->set_enabled(false); }, false},
        {"parent active again, component still disabled", [&] { up->SetActive(true); }, false},
        {"component enabled", [&] { m_Sprite->set_enabled(true); }, true},
    };
    for (const Case& c : cases)
    {
        c.act();
        Ref<dfRenderData> data = m_Sprite->GetRenderData();
        EXPECT_EQ(static_cast<bool>(data), c.draws) << c.what;
        if (data)
        {
            EXPECT_EQ(data->Vertices->get_Count(), 4) << c.what;
        }
    }
}

TEST_F(ControlRenderCache, TheMatrixIsCurrentAtEveryCall)
{
    Ref<VelmoEngine::Transform> own = m_Sprite->get_transform();
    Ref<VelmoEngine::Transform> up = m_Panel->get_transform();
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"nothing moved", [] {}},
        {"the parent moved", [&] { up->set_position(Vector3::op_Addition(up->get_position(), Vector3(1.5f, -2.0f, 0))); }},
        {"the parent turned", [&] { up->set_localEulerAngles(Vector3(0.0f, 0.0f, 30.0f)); }},
        {"the parent scaled", [&] { up->set_localScale(Vector3(2.0f, 2.0f, 1.0f)); }},
        {"the control itself moved", [&] { own->set_localPosition(Vector3(3.0f, -1.0f, 0.0f)); }},
    };
    for (const Case& c : cases)
    {
        c.act();
        Ref<dfRenderData> data = m_Sprite->GetRenderData();
        ASSERT_TRUE(data) << c.what;
        EXPECT_TRUE(SameMatrix(data->Transform, own->get_localToWorldMatrix())) << c.what;
    }
    // The parent's move reached the buffer without a frame (no Update saw it).
    const Vector3 origin = m_Sprite->GetRenderData()->Transform.MultiplyPoint(Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(origin.x, own->get_position().x);
    EXPECT_FLOAT_EQ(origin.y, own->get_position().y);
}

TEST_F(ControlRenderCache, TheColliderFollowsTheSizeAndIsRepaired)
{
    Ref<VelmoEngine::BoxCollider> first = Box();
    ASSERT_TRUE(first);
    struct Case
    {
        const char* what;
        std::function<void()> act;
        Vector2 size;  // pixels, one unit each
    };
    const Case cases[] = {
        {"resized", [&] { m_Sprite->set_Size(Vector2(30, 16)); }, Vector2(30, 16)},
        {"box resized by someone else", [&] { Box()->set_size(Vector3(1, 1, 1)); m_Sprite->Invalidate(); },
         Vector2(30, 16)},
        {"box made a trigger and disabled", [&] {
             Box()->set_isTrigger(true);
             Box()->set_enabled(false);
             m_Sprite->Invalidate();
         }, Vector2(30, 16)},
        {"box destroyed", [&] {
             VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(Box()));
             m_Sprite->Invalidate();
         }, Vector2(30, 16)},
        {"resized after the new box came", [&] { m_Sprite->set_Size(Vector2(12, 8)); }, Vector2(12, 8)},
        {"box resized by someone else again", [&] { Box()->set_size(Vector3(2, 2, 2)); m_Sprite->Invalidate(); },
         Vector2(12, 8)},
    };
    for (const Case& c : cases)
    {
        c.act();
        ASSERT_TRUE(m_Sprite->GetRenderData()) << c.what;
        Ref<VelmoEngine::BoxCollider> box = Box();
        ASSERT_TRUE(box) << c.what;
        EXPECT_EQ(box->get_size().x, c.size.x) << c.what;
        EXPECT_EQ(box->get_size().y, c.size.y) << c.what;
        EXPECT_EQ(box->get_size().z, 0.001f) << c.what;
        // Pivot top-left, y up: the centre lies right of and below the pivot.
        EXPECT_EQ(box->get_center().x, c.size.x * 0.5f) << c.what;
        EXPECT_EQ(box->get_center().y, -c.size.y * 0.5f) << c.what;
        EXPECT_FALSE(box->get_isTrigger()) << c.what;
        EXPECT_TRUE(box->get_enabled()) << c.what;
    }
    EXPECT_NE(Box().Get(), first.Get());
}

// An interactive control's bounds are its collider's as they are now: the kept box moved by someone else, or gone
// with another collider in its place.
TEST_F(ControlRenderCache, BoundsAreTheCollidersAsTheyAreNow)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"as rendered", [] {}},
        {"box moved by someone else", [&] { Box()->set_center(Vector3(5, -4, 0)); }},
        {"box destroyed, a sphere in its place", [&] {
             VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(Box()));
             m_Sprite->get_gameObject()->AddComponent<VelmoEngine::SphereCollider>();
         }},
    };
    for (const Case& c : cases)
    {
        c.act();
        Ref<VelmoEngine::Collider> collider = managed::As<VelmoEngine::Collider>(m_Sprite->get_collider());
        ASSERT_TRUE(collider) << c.what;
        const VelmoEngine::Bounds expected = collider->get_bounds();
        const VelmoEngine::Bounds bounds = m_Sprite->GetBounds();
        EXPECT_EQ(std::memcmp(&bounds, &expected, sizeof(bounds)), 0) << c.what;
    }
    EXPECT_TRUE(managed::As<VelmoEngine::SphereCollider>(m_Sprite->get_collider()));
}

// Render order numbers the tree as it is at the call: a leaf that got a child, a child destroyed below a live
// parent (skipped, not numbered) and a parent whose only child went.
TEST_F(ControlRenderCache, RenderOrderNumbersTheTreeAsItIsNow)
{
    Ref<dfPanel> top = AddControl<dfPanel>(nullptr, "top");
    Ref<dfSprite> a = AddControl<dfSprite>(top, "a");
    Ref<dfSprite> b = AddControl<dfSprite>(top, "b");
    Ref<dfControl> c;
    Ref<dfControl> d;
    auto destroy = [](const Ref<dfControl>& control) {
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(control));
    };
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::vector<std::pair<std::function<Ref<dfControl>()>, int32_t>> orders;
        int32_t counter;
    };
    const Case cases[] = {
        {"two leaves", [] {}, {{[&] { return a; }, 2}, {[&] { return b; }, 3}}, 3},
        {"a leaf got a child", [&] { c = AddControl<dfControl>(a, "c"); },
         {{[&] { return a; }, 2}, {[&] { return c; }, 3}, {[&] { return b; }, 4}}, 4},
        {"the child destroyed", [&] { destroy(c); }, {{[&] { return a; }, 2}, {[&] { return b; }, 3}}, 3},
        {"a grandchild below the other", [&] { d = AddControl<dfControl>(b, "d"); destroy(a); },
         {{[&] { return b; }, 2}, {[&] { return d; }, 3}}, 3},
    };
    for (const Case& k : cases)
    {
        k.act();
        int32_t counter = 0;
        top->AssignRenderOrder(counter);
        EXPECT_EQ(counter, k.counter) << k.what;
        EXPECT_EQ(top->get_RenderOrder(), 1) << k.what;
        for (const auto& [control, order] : k.orders)
            EXPECT_EQ(control()->get_RenderOrder(), order) << k.what;
    }
}

} // namespace controlrendercachetests
