/*
 * Answers the engine calls made by the code under test from plain structs, so a test can lay out a
 * scene and then read what was written to it. Each managed twin is bound to the address of its
 * fake, and the handlers that SetUp registers go back from twin to fake through that address. The
 * handlers capture nothing; the one that needs the fixture finds it through the static Scene(),
 * which is set from SetUp to TearDown. The fixture owns the fakes, which point to each other
 * without owning.
 */
#pragma once
// Scene objects for the colour, sound and value-follower tests, on top of the life-cycle fakes: game objects whose
// components the fake engine finds by type (a renderer with its materials, a light, the recording audio and GUI
// stand-ins) and adds by type, materials holding colours by property number, transform children, and tables
// built from (key, value) lists.

#include "Tween/Tests/EngineStandIns.h"
#include "Tween/Tests/LifeCycleTestSupport.h"

#include "ScriptApi/Rendering/Light.h"
#include "ScriptApi/Rendering/LightCalls.h"
#include "ScriptApi/Rendering/MaterialCalls.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/RendererCalls.h"
#include "ScriptApi/Rendering/ShaderCalls.h"

#include "Platform/Managed/Type.h"

#include <functional>
#include <memory>
#include <string>

namespace Tween::Tests {

struct ValueFakeMaterial
{
    std::map<int32_t, VelmoEngine::Color> colors;
    managed::Ref<VelmoEngine::Material> twin;
};

// One record stands for a game object together with its transform, renderer and light: all of
// those twins are bound to it, so Of works on whichever the engine call passes. There is room for
// one renderer and one light per object.
struct ValueFakeObject
{
    managed::Ref<VelmoEngine::GameObject> gameObject;
    managed::Ref<VelmoEngine::Transform> transform;
    std::vector<ValueFakeObject*> children;
    // In the order they were added; GetComponent answers the first of a type.
    std::vector<managed::Ref<VelmoEngine::Component>> components;
    managed::Ref<VelmoEngine::Renderer> renderer;
    // The renderer's slots; a null entry is an empty slot.
    std::vector<ValueFakeMaterial*> materials;
    managed::Ref<VelmoEngine::Light> light;
    VelmoEngine::Color lightColor;
};

// Every property name the fake engine was asked about, by its number.
inline std::vector<std::string>& ValuePropertyNames()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}

// Numbers are positions in the list: the first new name gets 0, the next 1, and a name asked again
// gets its old number. Nothing here empties the list, so numbers stay valid from test to test.
inline int32_t ValuePropertyId(const std::string& name)
{
    std::vector<std::string>& names = ValuePropertyNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int32_t>(i);
    names.push_back(name);
    return static_cast<int32_t>(names.size() - 1);
}

class ValueSceneTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        Scene() = this;
        namespace ec = VelmoEngine::EngineCall;
        using VelmoEngine::Color;
        ec::RegisterEngineCall(ec::GameObject_GetComponent, [](managed::Object* self, managed::Object* type) {
            return managed::Ref<managed::Object>(EngineStandIns::FirstOfType(Of(self)->components, type));
        });
        ec::RegisterEngineCall(ec::GameObject_Internal_AddComponentWithType,
                               [](managed::Object* self, managed::Object* type) {
                                   // A Tweener is made by AddTweenerTo and returned before the
                                   // push below, so this handler doesn't list it among the
                                   // object's components.
                                   if (type == managed::TypeOf<Tweener>().Get())
                                       return AddTweenerTo(self);
                                   managed::Ref<VelmoEngine::Component> added = Scene()->standIns.AddByType(type);
                                   if (added)
                                       Of(self)->components.push_back(added);
                                   return managed::Ref<managed::Object>(added);
                               });
        // The tween components' objects are the life-cycle engine's; every other twin's is its fake object's.
        ec::RegisterEngineCall(ec::Component_InternalGetGameObject, [](managed::Object* self) {
            auto host = Engine().hosts.find(self);
            if (host != Engine().hosts.end())
                return managed::Ref<managed::Object>(host->second);
            return managed::Ref<managed::Object>(Of(self)->gameObject);
        });
        ec::RegisterEngineCall(ec::GameObject_get_transform, [](managed::Object* self) {
            return managed::Ref<managed::Object>(Of(self)->transform);
        });
        ec::RegisterEngineCall(ec::Transform_get_childCount,
                               [](managed::Object* self) { return static_cast<int32_t>(Of(self)->children.size()); });
        // A negative index turns into a huge size_t, so at() throws for it just as for one past
        // the end.
        ec::RegisterEngineCall(ec::Transform_GetChild, [](managed::Object* self, int32_t index) {
            return managed::Ref<managed::Object>(Of(self)->children.at(static_cast<size_t>(index))->transform);
        });
        ec::RegisterEngineCall(ec::Renderer_get_materials, [](managed::Object* self) {
            ValueFakeObject* o = Of(self);
            // As long as the slot list; empty slots keep their place as null, so indexes match
            // those in materials.
            auto array = VelmoEngine::Renderer::MaterialArray::Create(static_cast<int32_t>(o->materials.size()));
            for (size_t i = 0; i < o->materials.size(); ++i)
                if (o->materials[i])
                    (*array)[static_cast<int32_t>(i)] = o->materials[i]->twin;
            return managed::Ref<managed::Object>(array);
        });
        ec::RegisterEngineCall(ec::Renderer_get_material, [](managed::Object* self) {
            ValueFakeObject* o = Of(self);
            // Only the first slot counts: with none, or an empty one, the answer is null even if
            // later slots are filled.
            if (o->materials.empty() || !o->materials[0])
                return managed::Ref<managed::Object>();
            return managed::Ref<managed::Object>(o->materials[0]->twin);
        });
        ec::RegisterEngineCall(ec::Shader_PropertyToID,
                               [](const managed::String* name) { return ValuePropertyId(name->ToUtf8()); });
        ec::RegisterEngineCall(ec::Material_GetColor, [](managed::Object* self, int32_t id, Color* color) {
            auto& colors = FakeNativeOf<ValueFakeMaterial>(self)->colors;
            *color = colors.count(id) ? colors[id] : Color();
        });
        ec::RegisterEngineCall(ec::Material_INTERNAL_CALL_SetColor,
                               [](managed::Object* self, int32_t id, const Color* color) {
                                   FakeNativeOf<ValueFakeMaterial>(self)->colors[id] = *color;
                               });
        ec::RegisterEngineCall(ec::Light_INTERNAL_get_color,
                               [](managed::Object* self, Color* color) { *color = Of(self)->lightColor; });
        ec::RegisterEngineCall(ec::Light_INTERNAL_set_color,
                               [](managed::Object* self, const Color* color) { Of(self)->lightColor = *color; });
    }

    ValueFakeObject& AddObject()
    {
        // Held by unique_ptr because the twins keep the record's raw address: the vector may move
        // its elements as it grows, but the record stays where it is. The returned reference is
        // good until the fixture is destroyed.
        auto o = std::make_unique<ValueFakeObject>();
        o->gameObject = managed::New<VelmoEngine::GameObject>();
        o->transform = managed::New<VelmoEngine::Transform>();
        BindFake(*o->gameObject, o.get());
        BindFake(*o->transform, o.get());
        m_Objects.push_back(std::move(o));
        return *m_Objects.back();
    }

    // A stand-in component on the object.
    void AddComponent(ValueFakeObject& o, managed::Ref<VelmoEngine::Component> component)
    {
        o.components.push_back(std::move(component));
    }

    void AddChild(ValueFakeObject& parent, ValueFakeObject& child) { parent.children.push_back(&child); }

    // A renderer with one material per colour (held under the property name given).
    void AddRenderer(ValueFakeObject& o, std::initializer_list<VelmoEngine::Color> colors,
                     const char* property = "_Color")
    {
        o.renderer = managed::New<VelmoEngine::MeshRenderer>();
        BindFake(*o.renderer, &o);
        // Listed in components too, since GetComponent searches that list and not the renderer
        // field.
        o.components.push_back(o.renderer);
        for (const VelmoEngine::Color& color : colors)
            o.materials.push_back(&AddMaterial(property, color));
    }

    ValueFakeMaterial& AddMaterial(const char* property, VelmoEngine::Color color)
    {
        auto m = std::make_unique<ValueFakeMaterial>();
        m->twin = managed::New<VelmoEngine::Material>();
        BindFake(*m->twin, m.get());
        // The name goes through the same numbering as Shader_PropertyToID, so the code under test
        // finds the colour under the number it asks for.
        m->colors[ValuePropertyId(property)] = color;
        m_Materials.push_back(std::move(m));
        return *m_Materials.back();
    }

    void AddLight(ValueFakeObject& o, VelmoEngine::Color color)
    {
        o.light = managed::New<VelmoEngine::Light>();
        BindFake(*o.light, &o);
        o.components.push_back(o.light);
        o.lightColor = color;
    }

    static VelmoEngine::Color ColorOf(const ValueFakeMaterial& material, const char* property = "_Color")
    {
        // An unset property reads as a default Color, the same answer the GetColor handler gives.
        const int32_t id = ValuePropertyId(property);
        return material.colors.count(id) ? material.colors.at(id) : VelmoEngine::Color();
    }

    using Entry = std::pair<const char*, managed::Ref<managed::Object>>;
    static managed::Ref<managed::Hashtable> Table(const std::vector<Entry>& entries)
    {
        managed::Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
        for (const auto& [key, value] : entries)
            table->Set(Key(key), value);
        return table;
    }
    // The type of the argument picks the type of the box, so a float needs the f: B(1.0) would box
    // a double.
    template <class T>
    static managed::Ref<managed::Object> B(const T& value)
    {
        return managed::Box(value);
    }

    static void ExpectColor(VelmoEngine::Color actual, VelmoEngine::Color expected)
    {
        // Exact comparison, so the expected colour has to come out of the same arithmetic as the
        // actual one.
        EXPECT_EQ(actual.r, expected.r);
        EXPECT_EQ(actual.g, expected.g);
        EXPECT_EQ(actual.b, expected.b);
        EXPECT_EQ(actual.a, expected.a);
    }

    void TearDown() override
    {
        // The base runs first, so an engine call made during its teardown still finds the scene.
        LifeCycleTest::TearDown();
        Scene() = nullptr;
    }

    static ValueSceneTest*& Scene()
    {
        // A static local in a static member function gives one pointer for all files that include
        // this header, without a separate definition.
        static ValueSceneTest* s_Scene = nullptr;
        return s_Scene;
    }

    EngineStandIns standIns;

    static ValueFakeObject* Of(managed::Object* self) { return FakeNativeOf<ValueFakeObject>(self); }

    void BindFake(VelmoEngine::Object& twin, void* native)
    {
        // Identifiers go up by two from 500: if an object is made first, its game object takes 500
        // and its transform 502, and the next twin 504.
        BindTwin(twin, native, m_NextID);
        m_NextID += 2;
    }

private:
    // These own the fakes; children, materials and the twins' natives are plain pointers into
    // them.
    std::vector<std::unique_ptr<ValueFakeObject>> m_Objects;
    std::vector<std::unique_ptr<ValueFakeMaterial>> m_Materials;
    int32_t m_NextID = 500;
};

} // namespace Tween::Tests
