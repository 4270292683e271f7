#include "GuiKit/Render/dfFontRendererBase.h"

#include "GuiKit/Render/dfAbstractFont.h"

namespace GuiKit {

void dfAbstractFont::ScriptMembers(managed::ClassBuilder<dfAbstractFont>& c)
{
    using T = dfAbstractFont;
    c.Method<&T::ObtainRenderer>("ObtainRenderer")
        .Property<&T::get_LineHeight, &T::set_LineHeight>("LineHeight")
        .Property<&T::get_FontSize, &T::set_FontSize>("FontSize")
        .Property<&T::get_IsValid>("IsValid")
        .Property<&T::get_Texture>("Texture")
        .Property<&T::get_Material, &T::set_Material>("Material");
}

void dfFontRendererBase::ScriptMembers(managed::ClassBuilder<dfFontRendererBase>& c)
{
    using T = dfFontRendererBase;
    constexpr uint32_t kRunTime = managed::kFieldNotSerialized;
    c.Interface<managed::IDisposable>()
        .Field<&T::Font>("Font", kRunTime)
        .Field<&T::MaxSize>("MaxSize", kRunTime)
        .Field<&T::PixelRatio>("PixelRatio", kRunTime)
        .Field<&T::TextScale>("TextScale", kRunTime)
        .Field<&T::CharacterSpacing>("CharacterSpacing", kRunTime)
        .Field<&T::VectorOffset>("VectorOffset", kRunTime)
        .Field<&T::ProcessMarkup>("ProcessMarkup", kRunTime)
        .Field<&T::WordWrap>("WordWrap", kRunTime)
        .Field<&T::MultiLine>("MultiLine", kRunTime)
        .Field<&T::OverrideMarkupColors>("OverrideMarkupColors", kRunTime)
        .Field<&T::ColorizeSymbols>("ColorizeSymbols", kRunTime)
        .Field<&T::DefaultColor>("DefaultColor", kRunTime)
        .Field<&T::Opacity>("Opacity", kRunTime)
        .Field<&T::Outline>("Outline", kRunTime)
        .Field<&T::OutlineSize>("OutlineSize", kRunTime)
        .Field<&T::OutlineColor>("OutlineColor", kRunTime)
        .Field<&T::Shadow>("Shadow", kRunTime)
        .Field<&T::ShadowColor>("ShadowColor", kRunTime)
        .Field<&T::ShadowOffset>("ShadowOffset", kRunTime)
        .Field<&T::TabSize>("TabSize", kRunTime)
        .Field<&T::TabStops>("TabStops", kRunTime)
        .Field<&T::RenderedSize>("RenderedSize", kRunTime)
        .Field<&T::LineLimit>("LineLimit", kRunTime)
        .Method<&T::Dispose>("Dispose")
        .Method<&T::Reset>("Reset")
        .Method<&T::Render>("Render")
        .Method<&T::MeasureString>("MeasureString")
        .Method<&T::GetCharacterWidths>("GetCharacterWidths")
        .Method<&T::Release>("Release")
        .Property<&T::get_Font, &T::set_Font>("Font")
        .Property<&T::get_MaxSize, &T::set_MaxSize>("MaxSize")
        .Property<&T::get_PixelRatio, &T::set_PixelRatio>("PixelRatio")
        .Property<&T::get_TextScale, &T::set_TextScale>("TextScale")
        .Property<&T::get_CharacterSpacing, &T::set_CharacterSpacing>("CharacterSpacing")
        .Property<&T::get_VectorOffset, &T::set_VectorOffset>("VectorOffset")
        .Property<&T::get_ProcessMarkup, &T::set_ProcessMarkup>("ProcessMarkup")
        .Property<&T::get_WordWrap, &T::set_WordWrap>("WordWrap")
        .Property<&T::get_MultiLine, &T::set_MultiLine>("MultiLine")
        .Property<&T::get_OverrideMarkupColors, &T::set_OverrideMarkupColors>("OverrideMarkupColors")
        .Property<&T::get_ColorizeSymbols, &T::set_ColorizeSymbols>("ColorizeSymbols")
        .Property<&T::get_DefaultColor, &T::set_DefaultColor>("DefaultColor")
        .Property<&T::get_Opacity, &T::set_Opacity>("Opacity")
        .Property<&T::get_Outline, &T::set_Outline>("Outline")
        .Property<&T::get_OutlineSize, &T::set_OutlineSize>("OutlineSize")
        .Property<&T::get_OutlineColor, &T::set_OutlineColor>("OutlineColor")
        .Property<&T::get_Shadow, &T::set_Shadow>("Shadow")
        .Property<&T::get_ShadowColor, &T::set_ShadowColor>("ShadowColor")
        .Property<&T::get_ShadowOffset, &T::set_ShadowOffset>("ShadowOffset")
        .Property<&T::get_TabSize, &T::set_TabSize>("TabSize")
        .Property<&T::get_TabStops, &T::set_TabStops>("TabStops")
        .Property<&T::get_RenderedSize, &T::set_RenderedSize>("RenderedSize")
        .Property<&T::get_LineLimit, &T::set_LineLimit>("LineLimit");
}

dfFontRendererBase::dfFontRendererBase() : TabStops(managed::New<TabStopList>()) {}

dfFontRendererBase::~dfFontRendererBase() = default;

void dfFontRendererBase::Reset()
{
    Font = nullptr;
    PixelRatio = 0.0f;
    TextScale = 1.0f;
    CharacterSpacing = 0;
    VectorOffset = VelmoEngine::Vector3();
    ProcessMarkup = false;
    WordWrap = false;
    MultiLine = false;
    OverrideMarkupColors = false;
    ColorizeSymbols = false;
    TextAlign = static_cast<dfTextAlignment>(0);
    DefaultColor = VelmoEngine::Color32(255, 255, 255, 255);
    BottomColor.reset();
    Opacity = 1.0f;
    Outline = false;
    Shadow = false;
}

} // namespace GuiKit
