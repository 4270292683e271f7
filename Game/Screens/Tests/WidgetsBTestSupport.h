/*
 * Lets widget tests answer and observe engine calls through plain fields of the test. SetUp
 * publishes one WidgetsBFakes record through a static pointer, since the registered lambdas
 * capture nothing, and they look up the scene name and the keys in it at the moment of the call.
 * The helpers attach materials, textures and clips and note in natives the instance ids of the
 * native objects they create. TearDown deletes those natives and clears the pointer before the
 * base fixture is torn down.
 */
#pragma once
// The widgets' fixture: the real engine on the fake 1/60 s clock, materials that keep their colour and shade
// value, an animation component whose named clips are fakes with given lengths, and keys held by the test.

#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Tests/LanguageTestSupport.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Device/InputCalls.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace Game::Tests {

// What the faked engine calls read and record.
struct WidgetsBFakes
{
    std::string sceneName;
    std::map<std::string, float> clipLengths;
    std::vector<std::string> plays;
    // The three key sets are independent and stepping a frame does not empty them: a key in
    // keysDown keeps counting as going down until the test removes it, and it is not held unless
    // keysHeld has it too.
    std::set<int32_t> keysHeld;
    std::set<int32_t> keysDown;
    std::set<int32_t> keysUp;
    std::vector<managed::Ref<managed::Object>> made;
    std::map<const managed::Object*, std::string> stateNames;
    std::map<const managed::Object*, float> clipSeconds;

    static WidgetsBFakes*& Current()
    {
        static WidgetsBFakes* s_Fakes = nullptr;
        return s_Fakes;
    }
};

class WidgetsBTest : public LanguageTest
{
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        // Must be in place before a widget asks for the scene or a key, since the lambdas below go
        // straight through this pointer.
        WidgetsBFakes::Current() = &widgetFakes;
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Application_get_loadedLevelName, []() -> managed::Ref<managed::String> {
            return managed::String::FromUtf8(WidgetsBFakes::Current()->sceneName);
        });
        ec::RegisterEngineCall(ec::Input_GetKeyInt,
                               [](int32_t key) { return WidgetsBFakes::Current()->keysHeld.count(key) > 0; });
        ec::RegisterEngineCall(ec::Input_GetKeyDownInt,
                               [](int32_t key) { return WidgetsBFakes::Current()->keysDown.count(key) > 0; });
        ec::RegisterEngineCall(ec::Input_GetKeyUpInt,
                               [](int32_t key) { return WidgetsBFakes::Current()->keysUp.count(key) > 0; });
    }

    void TearDown() override
    {
        // Ids are kept instead of pointers because an object may already be gone by now;
        // IDToPointer then gives null and the entry is passed over.
        for (SInt32 id : natives)
            if (::Object* object = ::Object::IDToPointer(id))
                DeleteObject(object);
        natives.clear();
        widgetFakes.made.clear();
        WidgetsBFakes::Current() = nullptr;
        LanguageTest::TearDown();
    }

    // A renderer with an engine material that keeps its main colour and the shade value; answers the
    // renderer's own material, set to colour.
    managed::Ref<VelmoEngine::Material> GiveMaterial(const managed::Ref<VelmoEngine::GameObject>& object,
                                                     VelmoEngine::Color colour)
    {
        auto* shader = static_cast<::Shader*>(ProduceObject(::Shader::kClassID, 0, kMemShader, 0));
        // The Properties block gives a new material its starting values, white for _Color and 0.5
        // for _Shade.
        shader->SetScript(EngineString("Shader \"Test/WidgetsB\" { Properties { _Color (\"Main Color\", Color) = "
                                       "(1,1,1,1) _Shade (\"Shade\", Float) = 0.5 } SubShader { Pass { Color "
                                       "[_Color] } } }"));
        natives.push_back(shader->GetInstanceID());
        ::Material* native = ::Material::CreateForShader(shader, 0);
        natives.push_back(native->GetInstanceID());
        managed::Ref<VelmoEngine::Material> material = managed::New<VelmoEngine::Material>();
        BindScriptingObject(material.Get(), native);
        const managed::Ref<VelmoEngine::Renderer> renderer = Add<VelmoEngine::MeshRenderer>(object);
        renderer->set_material(material);
        // Read back from the renderer instead of reusing the material just assigned, so the colour
        // and the returned reference belong to the one the renderer itself answers with.
        const managed::Ref<VelmoEngine::Material> own = renderer->get_material();
        own->set_color(colour);
        return own;
    }

    // An engine texture of its own, destroyed after the test.
    managed::Ref<VelmoEngine::Texture2D> MakeTexture()
    {
        auto* native = static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassID, 0, kMemTexture, 0));
        natives.push_back(native->GetInstanceID());
        managed::Ref<VelmoEngine::Texture2D> texture = managed::New<VelmoEngine::Texture2D>();
        BindScriptingObject(texture.Get(), native);
        return texture;
    }

    // Needs an object whose renderer has a material, such as one prepared by GiveMaterial.
    static VelmoEngine::Color ColourOf(const managed::Ref<VelmoEngine::GameObject>& object)
    {
        const managed::Ref<VelmoEngine::Renderer> renderer =
            managed::As<VelmoEngine::Renderer>(object->get_renderer());
        return renderer->get_material()->get_color();
    }

    // An animation component holding real clips of the given names and lengths (one curve from 0 to the
    // length); plays are recorded by name and still reach the engine.
    managed::Ref<VelmoEngine::Animation> GiveClips(const managed::Ref<VelmoEngine::GameObject>& object,
                                                   const std::map<std::string, float>& clips)
    {
        const managed::Ref<VelmoEngine::Animation> animation = Add<VelmoEngine::Animation>(object);
        // The map is walked in name order, so the clips are added alphabetically whatever order
        // the test wrote them in.
        for (const auto& [name, seconds] : clips)
        {
            managed::Ref<VelmoEngine::AnimationClip> clip = monotest::ConstructScriptObject<VelmoEngine::AnimationClip>();
            // A key is time, value and two tangents, so the time of the second key sets the clip's
            // length: seconds = 0.5 puts keys at 0 and 0.5 and gives a clip of half a second.
            const VelmoEngine::Keyframe keys[] = {{0.0f, 0.0f, 0.0f, 0.0f}, {seconds, 1.0f, 0.0f, 0.0f}};
            managed::Ref<VelmoEngine::AnimationCurve> curve = managed::New<VelmoEngine::AnimationCurve>();
            curve->Ctor(managed::Array<VelmoEngine::Keyframe>::Create(std::span<const VelmoEngine::Keyframe>(keys)));
            clip->SetCurve(managed::String::FromUtf8(""), managed::TypeOf<VelmoEngine::Transform>(),
                           managed::String::FromUtf8("m_LocalPosition.x"), curve);
            animation->AddClip(clip, managed::String::FromUtf8(name));
            natives.push_back(clip->GetInstanceID());
        }
        namespace ec = VelmoEngine::EngineCall;
        // The registered call notes the name, a null one as an empty string, and answers true.
        // Animations share the one plays list in the order of the calls, so it does not tell which
        // component played.
        ec::RegisterEngineCall(ec::Animation_Play, [](managed::Object*, const managed::String* name, int32_t) {
            WidgetsBFakes::Current()->plays.push_back(name ? name->ToUtf8() : std::string());
            return true;
        });
        return animation;
    }

    WidgetsBFakes widgetFakes;
    std::vector<SInt32> natives;
};

} // namespace Game::Tests
