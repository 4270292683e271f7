#pragma once
// dfFontRendererBase: a pooled text renderer carrying every text setting a control can choose. Reset restores
// the per-use settings; the box size, outline and shadow styling, tabs and the last rendered size keep the
// previous user's values, so callers set every setting they rely on after obtaining.

#include <cstdint>
#include <optional>

#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

enum class dfTextAlignment : int32_t;  // Render/dfEnums.h

class dfFontRendererBase : public managed::Object, public managed::IDisposable
{
    VELMO_SCRIPT("", dfFontRendererBase, managed::Object)
    VELMO_INTERFACES(managed::IDisposable)
    VELMO_FIELDS(managed::kFieldNotSerialized, Font, MaxSize, PixelRatio, TextScale, CharacterSpacing, VectorOffset,
        ProcessMarkup, WordWrap, MultiLine, OverrideMarkupColors, ColorizeSymbols, DefaultColor, Opacity, Outline,
        OutlineSize, OutlineColor, Shadow, ShadowColor, ShadowOffset, TabSize, TabStops, RenderedSize, LineLimit)
    VELMO_METHODS(Dispose, Reset, Render, MeasureString, GetCharacterWidths, Release)
    VELMO_PROPERTIES(Font, MaxSize, PixelRatio, TextScale, CharacterSpacing, VectorOffset, ProcessMarkup, WordWrap,
        MultiLine, OverrideMarkupColors, ColorizeSymbols, DefaultColor, Opacity, Outline, OutlineSize, OutlineColor,
        Shadow, ShadowColor, ShadowOffset, TabSize, TabStops, RenderedSize, LineLimit)

public:
    using FloatArray = managed::Array<float>;
    using TabStopList = dfList<int32_t>;

    dfFontRendererBase();
    ~dfFontRendererBase() override;

    // Releases the renderer to its pool.
    void Dispose() override { Release(); }
    // Font none, PixelRatio 0, TextScale 1, spacing 0, offset zero, the flags off, left aligned, white, no
    // gradient, opaque, no outline and no shadow; the other settings keep their values.
    virtual void Reset();
    // Appends the text's quads to the destination and sets RenderedSize.
    virtual void Render(managed::Ref<managed::String> text, managed::Ref<dfRenderData> destination) = 0;
    // The size the text takes with the current settings, pixels.
    virtual VelmoEngine::Vector2 MeasureString(managed::Ref<managed::String> text) = 0;
    // The advance of each character, output units.
    virtual managed::Ref<FloatArray> GetCharacterWidths(managed::Ref<managed::String> text) = 0;
    // Resets the renderer and returns it to its class's pool.
    virtual void Release() = 0;

    // Settings, in order (each also a property of its own name).
    managed::Ref<dfAbstractFont> Font;
    VelmoEngine::Vector2 MaxSize;
    float PixelRatio = 0.0f;
    float TextScale = 1.0f;
    int32_t CharacterSpacing = 0;
    VelmoEngine::Vector3 VectorOffset;
    bool ProcessMarkup = false;
    bool WordWrap = false;
    bool MultiLine = false;             // read by no renderer
    bool OverrideMarkupColors = false;  // read by no renderer
    bool ColorizeSymbols = false;
    dfTextAlignment TextAlign{};
    VelmoEngine::Color32 DefaultColor{255, 255, 255, 255};
    std::optional<VelmoEngine::Color32> BottomColor;  // none: no gradient
    float Opacity = 1.0f;
    bool Outline = false;
    int32_t OutlineSize = 0;
    VelmoEngine::Color32 OutlineColor{0, 0, 0, 255};
    bool Shadow = false;
    VelmoEngine::Color32 ShadowColor{0, 0, 0, 255};
    VelmoEngine::Vector2 ShadowOffset;
    int32_t TabSize = 0;
    managed::Ref<TabStopList> TabStops;
    VelmoEngine::Vector2 RenderedSize;
    int32_t LineLimit = 0;  // read by no renderer

    // Property accessors (the script face of the settings above).
    managed::Ref<dfAbstractFont> get_Font() const { return Font; }
    void set_Font(managed::Ref<dfAbstractFont> value) { Font = std::move(value); }
    VelmoEngine::Vector2 get_MaxSize() const { return MaxSize; }
    void set_MaxSize(VelmoEngine::Vector2 value) { MaxSize = value; }
    float get_PixelRatio() const { return PixelRatio; }
    void set_PixelRatio(float value) { PixelRatio = value; }
    float get_TextScale() const { return TextScale; }
    void set_TextScale(float value) { TextScale = value; }
    int32_t get_CharacterSpacing() const { return CharacterSpacing; }
    void set_CharacterSpacing(int32_t value) { CharacterSpacing = value; }
    VelmoEngine::Vector3 get_VectorOffset() const { return VectorOffset; }
    void set_VectorOffset(VelmoEngine::Vector3 value) { VectorOffset = value; }
    bool get_ProcessMarkup() const { return ProcessMarkup; }
    void set_ProcessMarkup(bool value) { ProcessMarkup = value; }
    bool get_WordWrap() const { return WordWrap; }
    void set_WordWrap(bool value) { WordWrap = value; }
    bool get_MultiLine() const { return MultiLine; }
    void set_MultiLine(bool value) { MultiLine = value; }
    bool get_OverrideMarkupColors() const { return OverrideMarkupColors; }
    void set_OverrideMarkupColors(bool value) { OverrideMarkupColors = value; }
    bool get_ColorizeSymbols() const { return ColorizeSymbols; }
    void set_ColorizeSymbols(bool value) { ColorizeSymbols = value; }
    dfTextAlignment get_TextAlign() const { return TextAlign; }
    void set_TextAlign(dfTextAlignment value) { TextAlign = value; }
    VelmoEngine::Color32 get_DefaultColor() const { return DefaultColor; }
    void set_DefaultColor(VelmoEngine::Color32 value) { DefaultColor = value; }
    float get_Opacity() const { return Opacity; }
    void set_Opacity(float value) { Opacity = value; }
    bool get_Outline() const { return Outline; }
    void set_Outline(bool value) { Outline = value; }
    int32_t get_OutlineSize() const { return OutlineSize; }
    void set_OutlineSize(int32_t value) { OutlineSize = value; }
    VelmoEngine::Color32 get_OutlineColor() const { return OutlineColor; }
    void set_OutlineColor(VelmoEngine::Color32 value) { OutlineColor = value; }
    bool get_Shadow() const { return Shadow; }
    void set_Shadow(bool value) { Shadow = value; }
    VelmoEngine::Color32 get_ShadowColor() const { return ShadowColor; }
    void set_ShadowColor(VelmoEngine::Color32 value) { ShadowColor = value; }
    VelmoEngine::Vector2 get_ShadowOffset() const { return ShadowOffset; }
    void set_ShadowOffset(VelmoEngine::Vector2 value) { ShadowOffset = value; }
    int32_t get_TabSize() const { return TabSize; }
    void set_TabSize(int32_t value) { TabSize = value; }
    managed::Ref<TabStopList> get_TabStops() const { return TabStops; }
    void set_TabStops(managed::Ref<TabStopList> value) { TabStops = std::move(value); }
    VelmoEngine::Vector2 get_RenderedSize() const { return RenderedSize; }
    void set_RenderedSize(VelmoEngine::Vector2 value) { RenderedSize = value; }
    int32_t get_LineLimit() const { return LineLimit; }
    void set_LineLimit(int32_t value) { LineLimit = value; }
};

// Releases a renderer when the scope ends, also when rendering raises.
class dfRendererScope
{
public:
    explicit dfRendererScope(managed::Ref<dfFontRendererBase> renderer) : m_Renderer(std::move(renderer)) {}
    ~dfRendererScope()
    {
        if (m_Renderer)
            m_Renderer->Release();
    }
    dfRendererScope(const dfRendererScope&) = delete;
    dfRendererScope& operator=(const dfRendererScope&) = delete;
    dfFontRendererBase* operator->() const { return m_Renderer.Get(); }
    const managed::Ref<dfFontRendererBase>& Get() const { return m_Renderer; }

private:
    managed::Ref<dfFontRendererBase> m_Renderer;
};

} // namespace GuiKit
