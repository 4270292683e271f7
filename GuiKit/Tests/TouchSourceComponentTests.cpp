// The touch sources as the input manager meets them: the device source mirroring the engine's touches, the mouse
// simulation's component (EditorOnly, one source kept) and its GUI callback setting the mirror and parallel
// flags from the current event's modifiers, and the classes as the kit's image declares them.
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Input/dfDeviceTouchInputSource.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Input/dfMouseTouchInputSource.h"
#include "GuiKit/Input/dfMouseTouchInputSourceComponent.h"
#include "GuiKit/Tests/TouchSourceTestSupport.h"

#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUI.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace touchsourcecomponent_tests {

using GuiKit::dfDeviceTouchInputSource;
using GuiKit::dfMouseTouchInputSource;
using GuiKit::dfMouseTouchInputSourceComponent;
using GuiKit::IDFTouchInputSource;
using guikittest::FakeInput;
using managed::Ref;
using VelmoEngine::EventModifiers;
using VelmoEngine::TouchPhase;
using VelmoEngine::Vector2;

// The current event's modifiers, as the GUI module would answer them.
int32_t s_Modifiers = 0;

class TouchSourceComponent : public guikittest::TouchSourceTest
{
protected:
    void SetUp() override
    {
        TouchSourceTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Event_get_modifiers, [](managed::Object*) { return s_Modifiers; });
        s_Modifiers = 0;
    }
    void TearDown() override
    {
        VelmoEngine::Event::SetCurrent(nullptr);
        TouchSourceTest::TearDown();
    }

    Ref<dfMouseTouchInputSourceComponent> AddComponent()
    {
        Ref<VelmoEngine::GameObject> object = MakeGameObject("Touch Source");
        return managed::As<dfMouseTouchInputSourceComponent>(
            object->AddComponent(managed::TypeOf<dfMouseTouchInputSourceComponent>()));
    }
};

// Each Update takes the engine's touches of the frame, field for field but the raw position (zero); Touches
// answers the list as that Update left it while the count is the engine's now.
TEST_F(TouchSourceComponent, DeviceSourceMirrorsTheEngineTouches)
{
    Ref<dfDeviceTouchInputSource> device = managed::New<dfDeviceTouchInputSource>();
    ASSERT_TRUE(device->get_Touches());
    EXPECT_EQ(device->get_Touches()->GetCount(), 0);

    Input().touches = {FakeInput::MakeTouch(4, TouchPhase::Began, Vector2(10, 20), Vector2(), 0.0f, 1),
                       FakeInput::MakeTouch(9, TouchPhase::Stationary, Vector2(30, 40), Vector2(),
                                            std::numeric_limits<float>::denorm_min(), 2)};
    EXPECT_EQ(Frame(*device), "4 Began 10,20 d0,0 t1; 9 Stationary 30,40 d0,0 t2");
    ASSERT_EQ(m_Last.size(), 2u);
    for (size_t i = 0; i < m_Last.size(); ++i)
    {
        EXPECT_EQ(m_Last[i].get_RawPosition().x, 0.0f) << i;
        EXPECT_EQ(m_Last[i].get_RawPosition().y, 0.0f) << i;
        EXPECT_EQ(m_Last[i].get_DeltaTime(), Input().touches[i].m_TimeDelta) << i;
    }
    EXPECT_EQ(guikittest::DescribeTouch(device->GetTouch(1)), "9 Stationary 30,40 d0,0 t2");

    Ref<IDFTouchInputSource::TouchList> list = device->get_Touches();
    Input().touches = {FakeInput::MakeTouch(9, TouchPhase::Moved, Vector2(33, 44), Vector2(3, 4))};
    EXPECT_EQ(device->get_TouchCount(), 1);
    EXPECT_EQ(guikittest::DescribeTouches(device->get_Touches()), "4 Began 10,20 d0,0 t1; 9 Stationary 30,40 d0,0 t2");
    EXPECT_EQ(Frame(*device), "9 Moved 33,44 d3,4 t1");
    EXPECT_EQ(device->get_Touches().Get(), list.Get());

    Input().touches.clear();
    EXPECT_EQ(Frame(*device), "");
}

// The engine adds the component with EditorOnly set and priority 0. It supplies its source inside the editor, or
// anywhere once EditorOnly is cleared: one source, made on the first request and kept; outside the editor with
// EditorOnly set, none (and none is made).
TEST_F(TouchSourceComponent, EditorOnly)
{
    const struct
    {
        bool editorOnly, isEditor, supplies;
    } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}, {false, true, true}};
    for (const auto& c : cases)
    {
        Ref<dfMouseTouchInputSourceComponent> component = AddComponent();
        ASSERT_TRUE(component);
        EXPECT_TRUE(component->EditorOnly);
        EXPECT_EQ(component->Priority, 0);
        component->EditorOnly = c.editorOnly;
        Input().isEditor = c.isEditor;

        Ref<IDFTouchInputSource> source = component->get_Source();
        EXPECT_EQ(static_cast<bool>(source), c.supplies) << c.editorOnly << c.isEditor;
        EXPECT_EQ(static_cast<bool>(component->source), c.supplies);
        if (!source)
            continue;
        EXPECT_TRUE(managed::Is<dfMouseTouchInputSource>(source));
        EXPECT_EQ(component->get_Source().Get(), source.Get());
        EXPECT_EQ(source->get_TouchCount(), 0);
        ASSERT_TRUE(source->get_Touches());
        EXPECT_EQ(source->get_Touches()->GetCount(), 0);
    }
}

// The GUI callback, reached by name as the engine calls it: no modifier besides alt mirrors the second finger,
// shift moves it in parallel, control alone leaves both off (a turn about the resting finger).
TEST_F(TouchSourceComponent, ModifiersSetMirrorAndParallel)
{
    using M = EventModifiers;
    const struct
    {
        int32_t modifiers;
        bool mirror, parallel;
    } cases[] = {
        {int32_t(M::None), true, false},
        {int32_t(M::Alt), true, false},
        {int32_t(M::Shift), false, true},
        {int32_t(M::Shift) | int32_t(M::Alt), false, true},
        {int32_t(M::Control), false, false},
        {int32_t(M::Control) | int32_t(M::Alt), false, false},
        {int32_t(M::Control) | int32_t(M::Shift), false, true},
        {int32_t(M::Command) | int32_t(M::CapsLock), true, false},
    };
    Ref<dfMouseTouchInputSourceComponent> component = AddComponent();
    component->EditorOnly = false;
    Ref<dfMouseTouchInputSource> source = managed::As<dfMouseTouchInputSource>(component->get_Source());
    ASSERT_TRUE(source);
    const managed::Method* onGUI = component->GetClass()->FindMethod("OnGUI", 0);
    ASSERT_NE(onGUI, nullptr);
    VelmoEngine::Event::SetCurrent(managed::New<VelmoEngine::Event>());
    for (const auto& c : cases)
    {
        source->set_MirrorTouches(!c.mirror);
        source->set_ParallelTouches(!c.parallel);
        s_Modifiers = c.modifiers;
        Ref<managed::Exception> raised;
        onGUI->Invoke(component.Get(), {}, nullptr, &raised);
        EXPECT_FALSE(raised);
        EXPECT_EQ(source->get_MirrorTouches(), c.mirror) << c.modifiers;
        EXPECT_EQ(source->get_ParallelTouches(), c.parallel) << c.modifiers;
    }
}

// Before the source exists the callback makes none; without a current event it changes nothing.
TEST_F(TouchSourceComponent, ModifiersNeedTheSourceAndAnEvent)
{
    Ref<dfMouseTouchInputSourceComponent> component = AddComponent();
    component->EditorOnly = false;
    VelmoEngine::Event::SetCurrent(managed::New<VelmoEngine::Event>());
    component->OnGUI();
    EXPECT_FALSE(component->source);

    Ref<dfMouseTouchInputSource> source = managed::As<dfMouseTouchInputSource>(component->get_Source());
    ASSERT_TRUE(source);
    VelmoEngine::Event::SetCurrent(nullptr);
    source->set_ParallelTouches(true);
    component->OnGUI();
    EXPECT_FALSE(source->get_MirrorTouches());
    EXPECT_TRUE(source->get_ParallelTouches());
}

// The root's input manager takes, at its first touch frame, the source of the enabled component of highest
// priority that supplies one (EditorOnly outside the editor supplies none), else the device's.
TEST_F(TouchSourceComponent, TheManagerTakesTheFirstSourceByPriority)
{
    struct Offer
    {
        int32_t priority;
        bool enabled, editorOnly;
    };
    const struct
    {
        std::vector<Offer> offers;
        int chosen;  // the offer whose source is taken; -1 the device's
    } cases[] = {
        {{}, -1},
        {{{1, true, false}, {5, true, false}}, 1},
        {{{1, true, false}, {5, false, false}}, 0},
        {{{1, true, false}, {5, true, true}}, 0},
        {{{-2, true, false}, {5, true, true}}, 0},
        {{{5, true, true}, {1, false, false}}, -1},
    };
    Ref<GuiKit::dfInputManager> manager = m_Root->inputManager;
    ASSERT_TRUE(manager);
    manager->set_RenderCamera(m_Camera);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        std::vector<Ref<dfMouseTouchInputSourceComponent>> components;
        for (const Offer& offer : cases[i].offers)
        {
            Ref<dfMouseTouchInputSourceComponent> component = managed::As<dfMouseTouchInputSourceComponent>(
                m_Root->get_gameObject()->AddComponent(managed::TypeOf<dfMouseTouchInputSourceComponent>()));
            ASSERT_TRUE(component);
            component->Priority = offer.priority;
            component->set_enabled(offer.enabled);
            component->EditorOnly = offer.editorOnly;
            components.push_back(component);
        }
        manager->set_TouchInputSource(nullptr);
        Step();
        Ref<IDFTouchInputSource> source = manager->get_TouchInputSource();
        ASSERT_TRUE(source) << "case " << i;
        if (cases[i].chosen < 0)
            EXPECT_TRUE(managed::Is<dfDeviceTouchInputSource>(source)) << "case " << i;
        else
            EXPECT_EQ(source.Get(), components[size_t(cases[i].chosen)]->source.Get()) << "case " << i;
        for (const Ref<dfMouseTouchInputSourceComponent>& component : components)
            VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(component));
    }
}

// The classes in the kit's image: fields in order, the component's EditorOnly and Priority scene data and its
// source not, every reference field traced for the cycle collector; both sources implement the interface.
TEST_F(TouchSourceComponent, Declarations)
{
    managed::Image* image = managed::Image::Find(GuiKit::kGuiKitImageName);
    ASSERT_NE(image, nullptr);
    const struct
    {
        const char* klass;
        std::vector<std::string> fields;
        std::vector<std::string> traced;
    } cases[] = {
        {"dfTouchInfo",
         {"m_FingerId", "m_Position", "m_RawPosition", "m_PositionDelta", "m_TimeDelta", "m_TapCount", "m_Phase"},
         {}},
        {"dfMouseTouchRecord",
         {"m_Phase", "m_Position", "m_DeltaPosition", "m_DeltaTime", "m_LastUpdateTime", "IsChanged", "m_FingerId"},
         {}},
        {"dfMouseTouchInputSource",
         {"touches", "primary", "secondary", "mirrorTouches", "parallelTouches"},
         {"touches", "primary", "secondary"}},
        {"dfDeviceTouchInputSource", {"touches"}, {"touches"}},
        {"dfMouseTouchInputSourceComponent", {"source", "EditorOnly"}, {"source"}},
    };
    for (const auto& c : cases)
    {
        managed::Class* klass = image->FindClass("", c.klass);
        ASSERT_NE(klass, nullptr) << c.klass;
        std::vector<std::string> names;
        for (const managed::Field& field : klass->GetFields())
            names.push_back(field.GetName());
        EXPECT_EQ(names, c.fields) << c.klass;
        for (const std::string& name : c.traced)
            EXPECT_NE(klass->FindField(name.c_str())->GetTrace(), nullptr) << c.klass << "." << name;
    }

    managed::Class* source = image->FindClass("", "IDFTouchInputSource");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(image->FindClass("", "dfMouseTouchInputSource")->IsSubclassOf(source, true));
    EXPECT_TRUE(image->FindClass("", "dfDeviceTouchInputSource")->IsSubclassOf(source, true));

    managed::Class* component = image->FindClass("", "dfMouseTouchInputSourceComponent");
    managed::Class* base = image->FindClass("", "dfTouchInputSourceComponent");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(component->GetParent(), base);
    EXPECT_TRUE(base->IsAbstract());
    EXPECT_NE(component->FindField("EditorOnly")->GetFlags() & managed::kFieldPublic, 0u);
    EXPECT_NE(component->FindField("source")->GetFlags() & managed::kFieldNotSerialized, 0u);
    EXPECT_NE(component->FindField("Priority")->GetFlags() & managed::kFieldPublic, 0u);
}

} // namespace touchsourcecomponent_tests
