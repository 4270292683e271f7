#include "Game/Sprites/MeshSprites/MeshTextFont.h"

#include "Game/Core/Quality.h"
#include "Game/Sprites/Kit/SpriteTools.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Resources.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Type.h"

namespace Game {

using VelmoEngine::Color;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace SS = SpriteStrings;

MeshTextFont::MeshTextFont()
    : bitmapFont(managed::New<sBMFont>()), textureName(managed::String::FromUtf16(SS::kFontTextureName)),
      colorStack(managed::New<ColorStack>())
{
}

int32_t MeshTextFont::get_size() const
{
    if (!bitmapFont.Get())
        managed::RaiseNullReference();
    return bitmapFont->size;
}

int32_t MeshTextFont::get_textureWidth() const
{
    return bitmapFont.Get() ? bitmapFont->textureWidth : 1;
}

int32_t MeshTextFont::get_textureHeight() const
{
    return bitmapFont.Get() ? bitmapFont->textureHeight : 1;
}

void MeshTextFont::set_material(managed::Ref<VelmoEngine::Material> value)
{
    if (VelmoEngine::Object::CompareBaseObjects(material.Get(), value.Get()))
        return;
    material = std::move(value);
    RefreshTextSprites();
}

void MeshTextFont::set_uvRect(Rect value)
{
    if (uvRect.x == value.x && uvRect.y == value.y && uvRect.width == value.width && uvRect.height == value.height)
        return;
    uvRect = value;
    RefreshTextSprites();
}

void MeshTextFont::set_spacingX(int32_t value)
{
    if (spacingX == value)
        return;
    spacingX = value;
    RefreshTextSprites();
}

void MeshTextFont::set_spacingY(int32_t value)
{
    if (spacingY == value)
        return;
    spacingY = value;
    RefreshTextSprites();
}

managed::Ref<VelmoEngine::Texture> MeshTextFont::LoadTexture()
{
    const managed::Ref<managed::String> suffix = Quality::GetAssetSuffix();
    std::u16string name = textureName ? textureName->GetChars() : std::u16string();
    if (suffix)
        name += suffix->GetChars();
    const managed::Ref<VelmoEngine::Object> found = VelmoEngine::Resources::Load(managed::String::FromUtf16(name));
    return VelmoEngine::As<VelmoEngine::Texture>(found);
}

managed::Ref<VelmoEngine::Texture> MeshTextFont::get_texture()
{
    if (!material)
        return nullptr;
    if (VelmoEngine::Application::get_isPlaying() && Quality::IsHighEndDevice() && !loadedTexture)
    {
        loadedTexture = LoadTexture();
        // Also when nothing was found: the material then draws without a page, and the next read tries again.
        material->set_mainTexture(loadedTexture);
    }
    return material->get_mainTexture();
}

void MeshTextFont::RefreshTextSprites()
{
    // Stub: filled in with the layout.
}

bool MeshTextFont::IsSameFont(managed::Ref<MeshTextFont> other)
{
    return other && other.Get() == this;
}

bool MeshTextFont::FontsMatch(managed::Ref<MeshTextFont> a, managed::Ref<MeshTextFont> b)
{
    if (!a || !b)
        return false;
    if (a.Get() == b.Get())
        return true;
    return a->IsSameFont(b) || b->IsSameFont(a);
}

void MeshTextFont::LogNotice()
{
    VelmoEngine::Debug::Log(SS::kFontNotice);
}

int32_t MeshTextFont::OwnerLineHeight()
{
    if (!owner.Get())
        managed::RaiseNullReference();
    return owner->GetLayoutLineHeight();
}

Vector2 MeshTextFont::MeasureText(managed::Ref<managed::String> text, bool encoding, SymbolTint symbolTint)
{
    (void)text;
    (void)encoding;
    (void)symbolTint;
    return Vector2();
}

managed::Ref<managed::String> MeshTextFont::WrapText(managed::Ref<managed::String> text, float width, bool multiline,
                                                     bool encoding, SymbolTint symbolTint)
{
    (void)width;
    (void)multiline;
    (void)encoding;
    (void)symbolTint;
    return text;
}

managed::Ref<managed::String> MeshTextFont::WrapText(managed::Ref<managed::String> text, float width, bool multiline,
                                                     bool encoding)
{
    return WrapText(std::move(text), width, multiline, encoding, SymbolTint::None);
}

managed::Ref<managed::String> MeshTextFont::WrapText(managed::Ref<managed::String> text, float width, bool multiline)
{
    return WrapText(std::move(text), width, multiline, false, SymbolTint::None);
}

void MeshTextFont::TerminateLine(managed::Ref<managed::StringBuilder>& builder)
{
    if (!builder.Get())
        managed::RaiseNullReference();
    const int32_t length = builder->get_Length();
    if (length - 1 > 0 && builder->get_Chars(length - 1) == u' ')
        builder->set_Chars(length - 1, SS::kLineBreak);
    else
        builder->Append(SS::kLineBreak);
}

void MeshTextFont::EmitGlyphs(managed::Ref<managed::String> text, Color color, managed::Ref<Vector3List> verts,
                              managed::Ref<Vector2List> uvs, managed::Ref<ColorList> cols, bool encoding,
                              SymbolTint symbolTint, LineAlignment alignment, int32_t lineWidth, Vector2 scale)
{
    (void)text;
    (void)color;
    (void)verts;
    (void)uvs;
    (void)cols;
    (void)encoding;
    (void)symbolTint;
    (void)alignment;
    (void)lineWidth;
    (void)scale;
}

void MeshTextFont::ScriptMembers(managed::ClassBuilder<MeshTextFont>& c)
{
    using T = MeshTextFont;
    constexpr uint32_t kStored = managed::kFieldSerializeField;
    constexpr uint32_t kRunTime = managed::kFieldNotSerialized;
    c.Field<&T::material>("material", kStored)
        .Field<&T::owner>("owner", kRunTime | managed::kFieldPublic)
        .Field<&T::bitmapFont>("bitmapFont", kStored)
        .Field<&T::textureName>("textureName", kStored)
        .Field<&T::loadedTexture>("loadedTexture", kRunTime)
        .Field<&T::colorStack>("colorStack", kRunTime)
        .Field<&T::uvRect>("uvRect", kStored)
        .Field<&T::spacingX>("spacingX", kStored)
        .Field<&T::spacingY>("spacingY", kStored)
        .Property<&T::get_bitmapFont>("bitmapFont")
        .Property<&T::get_size>("size")
        .Property<&T::get_textureWidth>("textureWidth")
        .Property<&T::get_textureHeight>("textureHeight")
        .Property<&T::get_material, &T::set_material>("material")
        .Property<&T::get_uvRect, &T::set_uvRect>("uvRect")
        .Property<&T::get_spacingX, &T::set_spacingX>("spacingX")
        .Property<&T::get_spacingY, &T::set_spacingY>("spacingY")
        .Property<&T::get_texture>("texture")
        .Method<&T::LoadTexture>("LoadTexture")
        .Method<&T::RefreshTextSprites>("RefreshTextSprites")
        .Method<&T::IsSameFont>("IsSameFont")
        .Method<&T::FontsMatch>("FontsMatch")
        .Method<&T::LogNotice>("LogNotice")
        .Method<&T::MeasureText>("MeasureText")
        .Method<static_cast<managed::Ref<managed::String> (T::*)(managed::Ref<managed::String>, float, bool, bool,
                                                                 SymbolTint)>(&T::WrapText)>("WrapText")
        .Method<static_cast<managed::Ref<managed::String> (T::*)(managed::Ref<managed::String>, float, bool, bool)>(
            &T::WrapText)>("WrapText")
        .Method<static_cast<managed::Ref<managed::String> (T::*)(managed::Ref<managed::String>, float, bool)>(
            &T::WrapText)>("WrapText")
        .Method<&T::TerminateLine>("TerminateLine")
        .Method<&T::EmitGlyphs>("EmitGlyphs");
}

void DeclareMeshTextFont(managed::Image& image)
{
    using I = IMeshTextFontUser;
    managed::ClassBuilder<MeshTextFont::LineAlignment>(image, kSpritesNamespace, "MeshTextFont+LineAlignment")
        .EnumValue("Left", MeshTextFont::LineAlignment::Left)
        .EnumValue("Center", MeshTextFont::LineAlignment::Center)
        .EnumValue("Right", MeshTextFont::LineAlignment::Right);
    managed::ClassBuilder<MeshTextFont::SymbolTint>(image, kSpritesNamespace, "MeshTextFont+SymbolTint")
        .EnumValue("None", MeshTextFont::SymbolTint::None)
        .EnumValue("Plain", MeshTextFont::SymbolTint::Plain)
        .EnumValue("Tinted", MeshTextFont::SymbolTint::Tinted);
    // Before the font, whose owner field names it.
    managed::ClassBuilder<I>(image, kSpritesNamespace, "IMeshTextFontUser")
        .Method<&I::GetLayoutLineHeight>("GetLayoutLineHeight")
        .Property<&I::get_Font, &I::set_Font>("Font");
    managed::DeclareScriptClasses<MeshTextFont>(image);
}

} // namespace Game
