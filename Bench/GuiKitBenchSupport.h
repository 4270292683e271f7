#pragma once
// The UI kit benchmarks' scene: a root of fixed height and width 2 (a unit per pixel), an atlas of two 40 x 20
// items ("first", "second") on a 128 x 64 page with a material of a shader made from code, and 10 panels without a
// background holding 100 sprites each in rows of 10, every sprite showing "first". Needs scripting started with the
// kit's image (StartGuiKitBench).
#include <cstdio>
#include <vector>
#include "Bench/ScriptBenchSupport.h"
#include "Classes/RegistrationLists.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/String.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/Texture.h"

namespace guikitbench
{
inline constexpr int kPanelCount = 10;
inline constexpr int kSpritesPerPanel = 100;
inline constexpr int kSpriteCount = kPanelCount * kSpritesPerPanel;
inline constexpr float kSpriteWidth = 40.0f;
inline constexpr float kSpriteHeight = 20.0f;

// Scripting started with the kit's image, the player's kept families (the controls' offsets through IMGUI, the
// device answers the root's camera placement asks) and a camera manager; false when scripting did not start.
inline bool StartGuiKitBench()
{
    if (!StartScriptBench(GuiKit::kGuiKitImageName, [](managed::Image&) { GuiKit::RegisterGuiKitImage(); }))
        return false;
    RegisterKeptInternalCalls();
    if (GetCameraManagerPtr() == nullptr)
        CreateCameraManager();
    return true;
}

// The two items' UV rectangles: 40 x 20 pixels side by side on the 128 x 64 page.
inline const Rectf kSpriteRegions[2] = {
    Rectf(0.0f, 0.0f, kSpriteWidth / 128.0f, kSpriteHeight / 64.0f),
    Rectf(kSpriteWidth / 128.0f, 0.0f, kSpriteWidth / 128.0f, kSpriteHeight / 64.0f),
};

struct SpriteScene
{
    managed::Ref<GuiKit::dfGUIManager> root;
    std::vector<managed::Ref<GuiKit::dfPanel>> panels;
    std::vector<std::vector<managed::Ref<GuiKit::dfSprite>>> children; // per panel
    std::vector<managed::Ref<GuiKit::dfSprite>> sprites;               // panel by panel
    std::vector<bool> second;                                           // which name each sprite shows
    managed::Ref<managed::String> names[2];
};

// The atlas of the two items on its own object, its material of a shader made from code; null (with bench's name
// and the reason on stderr) when none was made.
inline managed::Ref<GuiKit::dfAtlas> MakeAtlas(const char* bench, const Rectf (&regions)[2])
{
    using managed::Ref;
    Ref<VelmoEngine::GameObject> atlasObject = VelmoEngine::GameObject::Create(managed::String::FromUtf8("Atlas"));
    Ref<GuiKit::dfAtlas> atlas = atlasObject->AddComponent<GuiKit::dfAtlas>();
    // Any material does: one of a shader made from code.
    Ref<VelmoEngine::Shader> shader(
        static_cast<VelmoEngine::Shader*>(GetOrCreateScriptingObject(CreateObjectFromCode<::Shader>())));
    if (!atlas || !shader)
    {
        std::fprintf(stderr, "%s: no atlas or no shader for its material\n", bench);
        return nullptr;
    }
    Ref<VelmoEngine::Material> material = VelmoEngine::Material::Create(shader);
    material->set_mainTexture(VelmoEngine::Texture2D::Create(128, 64));
    atlas->material = material;
    for (int i = 0; i < 2; ++i)
    {
        const VelmoEngine::Rect region(regions[i].x, regions[i].y, regions[i].width, regions[i].height);
        atlas->AddItem(GuiKit::dfAtlas::ItemInfo::Create(i == 0 ? "first" : "second", region,
                                                         VelmoEngine::Vector2(kSpriteWidth, kSpriteHeight)));
    }
    return atlas;
}

// Builds the scene with the two items' UV rectangles; false (with bench's name and the reason on stderr) when a
// part was not made.
inline bool BuildSpriteScene(SpriteScene& scene, const char* bench, const Rectf (&regions)[2])
{
    using managed::Ref;
    using VelmoEngine::Vector2;
    using VelmoEngine::Vector3;
    auto failed = [bench](const char* what) {
        std::fprintf(stderr, "%s: %s\n", bench, what);
        return false;
    };
    Ref<VelmoEngine::GameObject> rootObject = VelmoEngine::GameObject::Create(managed::String::FromUtf8("UI root"));
    scene.root = rootObject->AddComponent<GuiKit::dfGUIManager>();
    if (!scene.root)
        return failed("no UI root component");
    scene.root->set_FixedHeight(2);
    scene.root->set_FixedWidth(2);
    scene.names[0] = managed::String::FromUtf8("first");
    scene.names[1] = managed::String::FromUtf8("second");
    Ref<GuiKit::dfAtlas> atlas = MakeAtlas(bench, regions);
    if (!atlas)
        return false;
    for (int p = 0; p < kPanelCount; ++p)
    {
        Ref<GuiKit::dfPanel> panel = scene.root->AddControl<GuiKit::dfPanel>();
        if (!panel)
            return failed("the root added no panel");
        panel->set_Size(Vector2(kSpriteWidth * 10, kSpriteHeight * 10));
        panel->set_RelativePosition(Vector3(0.0f, 30.0f * p, 0.0f));
        scene.panels.push_back(panel);
        scene.children.emplace_back();
        for (int s = 0; s < kSpritesPerPanel; ++s)
        {
            Ref<GuiKit::dfSprite> sprite = panel->AddControl<GuiKit::dfSprite>();
            if (!sprite)
                return failed("a panel added no sprite");
            sprite->set_Atlas(atlas);
            sprite->set_SpriteName(scene.names[0]);
            sprite->set_Size(Vector2(kSpriteWidth, kSpriteHeight));
            sprite->set_RelativePosition(Vector3(kSpriteWidth * (s % 10), kSpriteHeight * (s / 10), 0.0f));
            scene.children.back().push_back(sprite);
            scene.sprites.push_back(sprite);
            scene.second.push_back(false);
        }
    }
    return true;
}

// A camera on an object of its own, made the scene's root's render camera; null (with bench's name on stderr) when
// none was made.
inline managed::Ref<VelmoEngine::Camera> AddRenderCamera(SpriteScene& scene, const char* bench)
{
    managed::Ref<VelmoEngine::GameObject> cameraObject =
        VelmoEngine::GameObject::Create(managed::String::FromUtf8("UI camera"));
    managed::Ref<VelmoEngine::Camera> camera =
        managed::As<VelmoEngine::Camera>(cameraObject->AddComponent(managed::TypeOf<VelmoEngine::Camera>()));
    if (!camera)
    {
        std::fprintf(stderr, "%s: no camera\n", bench);
        return camera;
    }
    scene.root->set_RenderCamera(camera);
    return camera;
}

} // namespace guikitbench
