// The root's top-level controls: their list, stacking (BringToFront, SendToBack, GetMaxZOrder), render order and
// hosting (AddControl, AddPrefab), and the modal stack every root shares.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/KitTexts.h"

#include <string>
#include <vector>

namespace roothostingtests {

using GuiKit::dfControl;
using GuiKit::dfGUIManager;
using managed::Ref;
using monotest::Raised;
using monotest::RaisedBy;

// Gives "-" for a null control, so a list or callback text can show a missing control without a
// null access.
std::string NameOf(const Ref<dfControl>& control)
{
    return control ? control->get_gameObject()->get_name()->ToUtf8() : std::string("-");
}

// X, Y, Z at the top (z-orders 0, 1, 2); X holds X1, which holds X2; Y holds Y1.
class RootHostingTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: AddControl and Step below work on what it prepares.
        GuiKitTest::SetUp();
        X = AddControl<dfControl>(nullptr, "X");
        Y = AddControl<dfControl>(nullptr, "Y");
        Z = AddControl<dfControl>(nullptr, "Z");
        X1 = AddControl<dfControl>(X, "X1");
        X2 = AddControl<dfControl>(X1, "X2");
        Y1 = AddControl<dfControl>(Y, "Y1");
        Step();
        // Set after the frame has run, so every test starts from exactly 0, 1, 2 whatever z-orders
        // the controls had until then.
        X->set_ZOrder(0);
        Y->set_ZOrder(1);
        Z->set_ZOrder(2);
    }
    // Turns the names in the case tables into the fixture's controls; a name that is not one of
    // the six gives null.
    Ref<dfControl> Named(const std::string& name)
    {
        for (const Ref<dfControl>& control : {X, Y, Z, X1, X2, Y1})
            if (NameOf(control) == name)
                return control;
        return nullptr;
    }
    // "X0 Y1 Z2": the top-level controls' z-orders.
    std::string TopZOrders() const
    {
        // Reads the three controls directly and not through the root's list, so a disabled control
        // would still show and an added one never does.
        return "X" + std::to_string(X->get_ZOrder()) + " Y" + std::to_string(Y->get_ZOrder()) + " Z" +
               std::to_string(Z->get_ZOrder());
    }
    // The root's top-level list by name, in its order.
    std::string TopLevel()
    {
        Ref<dfGUIManager::ControlList> list = m_Root->GetTopLevelControls();
        std::string names;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            names += (names.empty() ? "" : " ") + NameOf(list->get_Item(i));
        // The names are copied out before the release; the list is not read after it.
        list->Release();
        return names;
    }

    Ref<dfControl> X, Y, Z, X1, X2, Y1;
};

TEST_F(RootHostingTest, BringToFrontAndSendToBackRenumberTheTopLevelControls)
{
    struct Case
    {
        // True calls BringToFront, false SendToBack. The control may be a nested one; zOrders is
        // the expected TopZOrders text.
        bool front;
        const char* control;
        const char* zOrders;
    };
    // Bringing X to the front gives it 2 and closes Y and Z up to 0 and 1. X2 gives the same
    // result, since the top-level control that holds it is the one that moves; Y1 likewise moves
    // Y.
    const Case cases[] = {
        {true, "X", "X2 Y0 Z1"},  {true, "Z", "X0 Y1 Z2"},  {true, "X2", "X2 Y0 Z1"}, {true, "Y1", "X0 Y2 Z1"},
        {false, "Z", "X1 Y2 Z0"}, {false, "X", "X0 Y1 Z2"}, {false, "Y1", "X1 Y0 Z2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.front ? "front " : "back ") + c.control);
        // Each case renumbers the controls, so the order is put back before the next one.
        X->set_ZOrder(0);
        Y->set_ZOrder(1);
        Z->set_ZOrder(2);
        // Cleared after the z-orders are set, so a true flag below can come only from the call
        // under test.
        m_Root->isDirty = false;
        if (c.front)
            m_Root->BringToFront(Named(c.control));
        else
            m_Root->SendToBack(Named(c.control));
        EXPECT_EQ(TopZOrders(), c.zOrders);
        // Expected even where the order stays the same, as for Z to the front or X to the back.
        EXPECT_TRUE(m_Root->isDirty);
    }
}

TEST_F(RootHostingTest, TheTopLevelListHoldsActiveEnabledControlsInZOrder)
{
    // An order other than that of creation, so a list that merely followed creation would fail.
    Z->set_ZOrder(0);
    X->set_ZOrder(1);
    Y->set_ZOrder(2);
    EXPECT_EQ(TopLevel(), "Z X Y");
    EXPECT_EQ(m_Root->GetMaxZOrder(), 2);
    Y->set_enabled(false);
    EXPECT_EQ(TopLevel(), "Z X");
    // The disabled Y no longer counts, which leaves X's 1 as the highest.
    EXPECT_EQ(m_Root->GetMaxZOrder(), 1);
    X->get_gameObject()->SetActive(false);
    EXPECT_EQ(TopLevel(), "Z");
    Y->set_enabled(true);
    X->get_gameObject()->SetActive(true);
    // An object below the root without a control counts for nothing.
    Ref<VelmoEngine::GameObject> plain = MakeGameObject("Plain");
    plain->get_transform()->set_parent(m_Root->get_transform());
    // Y and X return to their old places: being disabled or inactive did not cost them their
    // z-orders.
    EXPECT_EQ(TopLevel(), "Z X Y");
}

TEST_F(RootHostingTest, UpdateRenderOrderNumbersDepthFirstInZOrder)
{
    Y->set_ZOrder(0);
    X->set_ZOrder(1);
    Z->set_ZOrder(2);
    m_Root->UpdateRenderOrder();
    std::string orders;
    for (const Ref<dfControl>& control : {Y, Y1, X, X1, X2, Z})
        orders += (orders.empty() ? "" : " ") + NameOf(control) + std::to_string(control->get_RenderOrder());
    // Each entry is a name followed by its number: Y 1, Y1 2, X 3, X1 4, X2 5, Z 6. Numbers start
    // at 1, and a control's whole subtree is numbered before its next sibling.
    EXPECT_EQ(orders, "Y1 Y12 X3 X14 X25 Z6");
}

TEST_F(RootHostingTest, AddControlMakesAFrontMostTopLevelControl)
{
    Ref<dfControl> added = m_Root->AddControl<dfControl>();
    ASSERT_TRUE(added);
    EXPECT_EQ(NameOf(added), "dfControl");
    EXPECT_EQ(added->get_transform()->get_parent(), m_Root->get_transform());
    EXPECT_EQ(added->get_gameObject()->get_layer(), m_Root->get_gameObject()->get_layer());
    // One above Z's 2, the highest so far.
    EXPECT_EQ(added->get_ZOrder(), 3);
    // The transform has the root as its parent, but Parent is empty because the root is not a
    // control.
    EXPECT_FALSE(added->get_Parent());
    // A type that is no control: nothing is made.
    const int32_t children = m_Root->get_transform()->get_childCount();
    EXPECT_EQ(RaisedBy([&] { m_Root->AddControl(managed::TypeOf<VelmoEngine::Camera>()); }),
              Raised("InvalidCastException", std::string(GuiKit::KitTexts::kAddControlNotAControl)));
    // A null type is refused with the same exception; its message is not compared.
    EXPECT_EQ(RaisedBy([&] { m_Root->AddControl(Ref<managed::Type>()); }).first, "InvalidCastException");
    EXPECT_EQ(m_Root->get_transform()->get_childCount(), children);
}

TEST_F(RootHostingTest, AddControlOfAnExistingControlOnlyReparentsIt)
{
    // Unlike the overload that makes a control, this one leaves the z-order alone, so the value is
    // kept for comparison.
    const int32_t zOrder = X2->get_ZOrder();
    m_Root->AddControl(X2);
    EXPECT_EQ(X2->get_transform()->get_parent(), m_Root->get_transform());
    EXPECT_EQ(X2->get_ZOrder(), zOrder);
    // A null control is ignored: nothing is raised.
    EXPECT_EQ(RaisedBy([&] { m_Root->AddControl(Ref<dfControl>()); }), Raised());
}

TEST_F(RootHostingTest, AddPrefabCopiesAControlToTheFront)
{
    Ref<VelmoEngine::GameObject> noControl = MakeGameObject("NoControl");
    EXPECT_EQ(RaisedBy([&] { m_Root->AddPrefab(noControl); }),
              Raised("InvalidCastException", std::string(GuiKit::KitTexts::kAddPrefabNoControl)));
    EXPECT_EQ(RaisedBy([&] { m_Root->AddPrefab(nullptr); }).first, "InvalidCastException");

    Ref<VelmoEngine::GameObject> prefab = MakeGameObject("Prefab");
    prefab->AddComponent(managed::TypeOf<dfControl>());
    Ref<dfControl> copy = m_Root->AddPrefab(prefab);
    ASSERT_TRUE(copy);
    // The root made this object, not MakeGameObject, so it is added to the fixture's objects by
    // hand.
    m_Objects.push_back(copy->get_gameObject());
    EXPECT_NE(copy->get_gameObject(), prefab);
    EXPECT_EQ(copy->get_transform()->get_parent(), m_Root->get_transform());
    EXPECT_EQ(copy->get_ZOrder(), 3);
    // The copy goes above the others without renumbering them.
    EXPECT_EQ(TopZOrders(), "X0 Y1 Z2");
}

TEST_F(RootHostingTest, TheModalStackPushesPopsAndCallsBack)
{
    std::vector<std::string> called;
    // Records the popped control together with the modal control at the moment of the call, which
    // shows whether the pop came before the callback.
    auto callback = dfGUIManager::dfModalCallback::FromCallable([&](Ref<dfControl> control) {
        called.push_back(NameOf(control) + " under " + NameOf(dfGUIManager::GetModalControl()));
    });
    // The stack is shared, so this also checks that earlier tests left it empty.
    EXPECT_EQ(dfGUIManager::GetModalControl(), nullptr);
    EXPECT_EQ(RaisedBy([] { dfGUIManager::PushModal(nullptr); }),
              Raised("NullReferenceException", std::string(GuiKit::KitTexts::kPushModalNull)));
    EXPECT_EQ(RaisedBy([] { dfGUIManager::PopModal(); }),
              Raised("InvalidOperationException", std::string(GuiKit::KitTexts::kPopModalEmpty)));
    // Neither the refused push nor the refused pop left an entry behind.
    EXPECT_TRUE(dfGUIManager::ModalStack().empty());

    dfGUIManager::PushModal(X);
    dfGUIManager::PushModal(Y, callback);
    EXPECT_EQ(NameOf(dfGUIManager::GetModalControl()), "Y");
    dfGUIManager::PopModal();
    // Y was already off the stack when its callback ran, so X was the modal control by then.
    EXPECT_EQ(called, std::vector<std::string>{"Y under X"});
    EXPECT_EQ(NameOf(dfGUIManager::GetModalControl()), "X");
    // X was pushed without a callback, so the count stays at 1; this pop also leaves the shared
    // stack empty for later tests.
    dfGUIManager::PopModal();  // no callback
    EXPECT_EQ(called.size(), 1u);
    EXPECT_EQ(dfGUIManager::GetModalControl(), nullptr);
}

} // namespace roothostingtests
