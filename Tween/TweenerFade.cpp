// The screen fade overlay: one object with a GUI texture over every camera's picture, whose colour the screen
// fade tweens drive.

#include "Tween/Tweener.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/String.h"

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Color;
using VelmoEngine::GameObject;
using VelmoEngine::Texture2D;
using VelmoEngine::Vector3;

Ref<GameObject> Tweener::screenFadeObject;

namespace {

constexpr const char* kScreenFadeName = "TweenCameraFade";

// Present while set and not destroyed; a destruction asked for counts once the engine has carried it out.
bool ScreenFadePresent()
{
    return VelmoEngine::Object::op_Implicit(Tweener::screenFadeObject.Get());
}

Ref<VelmoEngine::GUITexture> ScreenFadeTexture()
{
    return Tweener::screenFadeObject->GetComponent<VelmoEngine::GUITexture>();
}

} // namespace

Ref<Texture2D> Tweener::MakeScreenTexture(Color color)
{
    Ref<Texture2D> texture = Texture2D::Create(VelmoEngine::Screen::get_width(), VelmoEngine::Screen::get_height(),
                                               VelmoEngine::TextureFormat::ARGB32, false);
    const int32_t count = VelmoEngine::Screen::get_width() * VelmoEngine::Screen::get_height();
    Ref<Texture2D::ColorArray> colors = Texture2D::ColorArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*colors)[i] = color;
    texture->SetPixels(colors);
    texture->Apply();
    return texture;
}

Ref<GameObject> Tweener::AddScreenFade(Ref<Texture2D> texture, int32_t depth)
{
    if (ScreenFadePresent())
        return nullptr;
    screenFadeObject = GameObject::Create(Str(kScreenFadeName));
    // x and y 0.5 with the unit scale and no inset cover each camera's rectangle; a large z draws it on top.
    screenFadeObject->get_transform()->set_position(Vector3(0.5f, 0.5f, static_cast<float>(depth)));
    Ref<VelmoEngine::GUITexture> overlay(
        dynamic_cast<VelmoEngine::GUITexture*>(screenFadeObject->AddComponent("GUITexture"_s).Get()));
    if (overlay)
    {
        overlay->set_texture(texture);
        overlay->set_color(Color(0.5f, 0.5f, 0.5f, 0.0f));
    }
    return screenFadeObject;
}

Ref<GameObject> Tweener::AddScreenFade(Ref<Texture2D> texture)
{
    return AddScreenFade(std::move(texture), Defaults::fadeDepth);
}

Ref<GameObject> Tweener::AddScreenFade()
{
    return AddScreenFade(MakeScreenTexture(Color(0.0f, 0.0f, 0.0f, 1.0f)), Defaults::fadeDepth);
}

void Tweener::SwapScreenFadeTexture(Ref<Texture2D> texture)
{
    if (!ScreenFadePresent())
        return;
    if (Ref<VelmoEngine::GUITexture> overlay = ScreenFadeTexture())
        overlay->set_texture(texture);
}

void Tweener::SetScreenFadeDepth(int32_t depth)
{
    if (!ScreenFadePresent())
        return;
    Ref<VelmoEngine::Transform> transform = screenFadeObject->get_transform();
    const Vector3 position = transform->get_position();
    transform->set_position(Vector3(position.x, position.y, static_cast<float>(depth)));
}

void Tweener::DestroyScreenFade()
{
    if (ScreenFadePresent())
        VelmoEngine::Object::Destroy(screenFadeObject);
}

} // namespace Tween
