/*
 * Gives scripts the properties of screen texts and textures and the layer's hit test by forwarding
 * to the engine, with the object itself as the first argument. Structs cross as pointers to locals
 * in both directions, while returned objects go through As to get their script type. No value is
 * cached here, so a getter asks the engine each time. The declaring function at the end registers
 * the classes with the managed image.
 */
#include "ScriptApi/GUI/GUIElement.h"
#include "ScriptApi/GUI/GUILayer.h"
#include "ScriptApi/GUI/GUILayerCalls.h"
#include "ScriptApi/GUI/SendMouseEvents.h"
#include "ScriptApi/GUI/GUIText.h"
#include "ScriptApi/GUI/GUITextCalls.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/GUI/GUITextureCalls.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

namespace ec = EngineCall;
using managed::Ref;

Color GUITexture::get_color()
{
    Color value;
    ec::GUITexture_INTERNAL_get_color(this, &value);
    return value;
}

// The pointer is to this call's own copy of the value, which is gone once the setter returns.
void GUITexture::set_color(Color value) { ec::GUITexture_INTERNAL_set_color(this, &value); }
Ref<Texture> GUITexture::get_texture() { return As<Texture>(ec::GUITexture_get_texture(this)); }
void GUITexture::set_texture(Ref<Texture> value) { ec::GUITexture_set_texture(this, value.Get()); }

Rect GUITexture::get_pixelInset()
{
    Rect value;
    ec::GUITexture_INTERNAL_get_pixelInset(this, &value);
    return value;
}

void GUITexture::set_pixelInset(Rect value) { ec::GUITexture_INTERNAL_set_pixelInset(this, &value); }

Ref<Material> GUIText::get_material() { return As<Material>(ec::GUIText_get_material(this)); }
void GUIText::set_text(Ref<managed::String> value) { ec::GUIText_set_text(this, value.Get()); }
void GUIText::set_alignment(int32_t value) { ec::GUIText_set_alignment(this, value); }
void GUIText::set_anchor(int32_t value) { ec::GUIText_set_anchor(this, value); }

Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
{
    return As<GUIElement>(ec::GUILayer_INTERNAL_CALL_HitTest(this, &screenPosition));
}

void DeclareGUIElements(managed::Image& image)
{
    // GUIElement has no member list, so it gets only a parent. It is declared before the two
    // classes that name it as theirs.
    managed::ClassBuilder<GUIElement>(image, kNs, "GUIElement").Parent<Behaviour>();
    managed::ClassBuilder<GUITexture>(image, kNs, "GUITexture", managed::kClassSealed)
        .Parent<GUIElement>().Members();
    managed::ClassBuilder<GUIText>(image, kNs, "GUIText", managed::kClassSealed)
        .Parent<GUIElement>().Members();
    managed::ClassBuilder<GUILayer>(image, kNs, "GUILayer", managed::kClassSealed).Parent<Behaviour>().Members();
    // The class itself is declared with the other GUI classes.
    managed::ClassBuilder<SendMouseEvents::HitInfo>(image, kNs, "SendMouseEvents+HitInfo").Members();
}

} // namespace VelmoEngine
