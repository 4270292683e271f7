#include "GuiKit/Render/dfEngineFont.h"

#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "Platform/Managed/Type.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Cast.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace enginefontfile {
// Every UI root redraws with the font's new data at its next pass.
void RefreshRootsForFont()
{
    const managed::Ref<VelmoEngine::ObjectArray> roots =
        VelmoEngine::Object::FindObjectsOfType(managed::TypeOf<dfGUIManager>());
    if (!roots)
        return;
    for (int32_t i = 0; i < roots->GetLength(); ++i)
        if (managed::Ref<dfGUIManager> root = managed::As<dfGUIManager>(roots->GetItemObject(i)))
            root->Invalidate();
}
} // namespace enginefontfile

using namespace enginefontfile;

managed::Ref<dfFontRendererBase> dfEngineFont::ObtainRenderer()
{
    return dfDynamicFontRenderer::Obtain(managed::Ref<dfAbstractFont>(this));
}

void dfEngineFont::set_LineHeight(int32_t value)
{
    if (value == lineHeight)
        return;
    lineHeight = value;
    RefreshRootsForFont();
}

void dfEngineFont::set_FontSize(int32_t value)
{
    if (value == fontSize)
        return;
    fontSize = value;
    RefreshRootsForFont();
}

void dfEngineFont::set_LineSpacing(int32_t value)
{
    if (value == lineSpacing)
        return;
    lineSpacing = value;
    RefreshRootsForFont();
}

bool dfEngineFont::get_IsValid()
{
    return baseFont && get_Material() && get_Texture();
}

managed::Ref<VelmoEngine::Texture> dfEngineFont::get_Texture()
{
    if (!baseFont)
        return nullptr;
    const managed::Ref<VelmoEngine::Material> own = baseFont->get_material();
    return own ? own->get_mainTexture() : nullptr;
}

void dfEngineFont::set_Material(managed::Ref<VelmoEngine::Material> value)
{
    if (value.Get() == material.Get())
        return;
    material = std::move(value);
    RefreshRootsForFont();
}

managed::Ref<VelmoEngine::Material> dfEngineFont::get_Material()
{
    if (baseFont && material)
    {
        material->set_mainTexture(get_Texture());
        material->set_shader(get_Shader());
    }
    return material;
}

void dfEngineFont::set_BaseFont(managed::Ref<VelmoEngine::Font> value)
{
    if (value.Get() == baseFont.Get())
        return;
    baseFont = std::move(value);
    RefreshRootsForFont();
}

managed::Ref<VelmoEngine::Shader> dfEngineFont::get_Shader()
{
    if (!shader)
        shader = VelmoEngine::Shader::Find(Str(KitTexts::kEngineFontShaderName));
    return shader;
}

void dfEngineFont::set_Shader(managed::Ref<VelmoEngine::Shader> value)
{
    shader = std::move(value);
    RefreshRootsForFont();
}

} // namespace GuiKit
