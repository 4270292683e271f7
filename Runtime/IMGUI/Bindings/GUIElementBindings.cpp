// The rows of the screen elements: GUIText, GUITexture and the camera's GUILayer.
#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"

#include "Runtime/IMGUI/Bindings/GUIRectConversion.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptApi/GUI/GUILayerCalls.h"
#include "ScriptApi/GUI/GUITextCalls.h"
#include "ScriptApi/GUI/GUITextureCalls.h"

namespace
{
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::Rect;
using VelmoEngine::Vector3;
using Obj = managed::Object;

// The element's own material as an instance it owns; without one, GUIText::GetMaterial's copy of the effective
// material (the font's, else the built-in "Font.mat"). Either way the element keeps it, so a second call answers
// the same material, also when the default font cannot be had.
Ref<Obj> GUIText_get_material(Obj* self)
{
    GUIText& text = ScriptingObjectToObjectChecked<GUIText>(self);
    Material* own = text.GetMaterialReference();
    if (own == nullptr)
        return TwinResult<Obj>(text.GetMaterial());
    Material* instance = Material::GetInstantiatedMaterial(own, &text);
    if (instance != own)
        text.SetMaterial(instance);
    return TwinResult<Obj>(instance);
}

void GUIText_set_text(Obj* self, const managed::String* text)
{
    ScriptingObjectToObjectChecked<GUIText>(self).SetText(BindingStringArgument(text));
}

// Both fields are 16 bits: the value is narrowed, not checked.
void GUIText_set_alignment(Obj* self, int32_t value) { ScriptingObjectToObjectChecked<GUIText>(self).SetAlignment(value); }
void GUIText_set_anchor(Obj* self, int32_t value) { ScriptingObjectToObjectChecked<GUIText>(self).SetAnchor(value); }

void GUITexture_INTERNAL_get_color(Obj* self, Color* value)
{
    const ColorRGBAf color = ScriptingObjectToObjectChecked<GUITexture>(self).GetColor();
    *value = Color(color.r, color.g, color.b, color.a);
}

void GUITexture_INTERNAL_set_color(Obj* self, const Color* value)
{
    ScriptingObjectToObjectChecked<GUITexture>(self).SetColor(ColorRGBAf(value->r, value->g, value->b, value->a));
}

Ref<Obj> GUITexture_get_texture(Obj* self)
{
    return TwinResult<Obj>(ScriptingObjectToObjectChecked<GUITexture>(self).GetTexture());
}

// Null, destroyed or not a texture: the element has no texture. The twin's cached pointer is taken without a class
// test, so the class is tested here.
void GUITexture_set_texture(Obj* self, Obj* texture)
{
    GUITexture& element = ScriptingObjectToObjectChecked<GUITexture>(self);
    element.SetTexture(dynamic_cast<Texture*>(ScriptingObjectToObject<Object>(texture)));
}

void GUITexture_INTERNAL_get_pixelInset(Obj* self, Rect* value)
{
    *value = ToRect(ScriptingObjectToObjectChecked<GUITexture>(self).GetPixelInset());
}

void GUITexture_INTERNAL_set_pixelInset(Obj* self, const Rect* value)
{
    ScriptingObjectToObjectChecked<GUITexture>(self).SetPixelInset(ToRectf(*value));
}

Ref<Obj> GUILayer_INTERNAL_CALL_HitTest(Obj* self, const Vector3* screenPosition)
{
    GUILayer& layer = ScriptingObjectToObjectChecked<GUILayer>(self);
    return TwinResult<Obj>(layer.HitTest(Vector2f(screenPosition->x, screenPosition->y)));
}
} // namespace

void RegisterGUIElementBindings()
{
    VELMO_BIND(GUIText, get_material, &GUIText_get_material);
    VELMO_BIND(GUIText, set_text, &GUIText_set_text);
    VELMO_BIND(GUIText, set_alignment, &GUIText_set_alignment);
    VELMO_BIND(GUIText, set_anchor, &GUIText_set_anchor);
    VELMO_BIND(GUITexture, INTERNAL_get_color, &GUITexture_INTERNAL_get_color);
    VELMO_BIND(GUITexture, INTERNAL_set_color, &GUITexture_INTERNAL_set_color);
    VELMO_BIND(GUITexture, get_texture, &GUITexture_get_texture);
    VELMO_BIND(GUITexture, set_texture, &GUITexture_set_texture);
    VELMO_BIND(GUITexture, INTERNAL_get_pixelInset, &GUITexture_INTERNAL_get_pixelInset);
    VELMO_BIND(GUITexture, INTERNAL_set_pixelInset, &GUITexture_INTERNAL_set_pixelInset);
    VELMO_BIND(GUILayer, INTERNAL_CALL_HitTest, &GUILayer_INTERNAL_CALL_HitTest);
}
