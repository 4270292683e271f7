#pragma once
// The markup layout: a tree of boxes placed in one forward pass. A container stacks block boxes and flows inline
// boxes onto line boxes that it opens and closes itself; closing a line aligns its boxes. Positions are relative
// to the parent box, y downward, in pixels.

#include <cstdint>

#include "GuiKit/Markup/dfMarkupStyle.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfMarkupElement;

enum class dfMarkupDisplay : int32_t
{
    Inline = 0,
    Block = 1,
    ListItem = 2,
    InlineBlock = 3,
    Table = 4,
    TableRow = 9,
    TableCell = 12,
    None = 14,
};

class dfMarkupBox : public managed::Object
{
    VELMO_SCRIPT("", dfMarkupBox, managed::Object)
    VELMO_FIELDS(managed::kFieldNotSerialized, Position, Size, Display, Margins, Padding, Style, Element, Parent,
        Children, Baseline, EndsWithBreak, currentLine, currentLinePosition)
    VELMO_PROPERTIES(Width, Height)
    VELMO_METHODS(AddChild, AddLineBreak, FitToContents, GetContainingBlock, GetOffset, HitTest, Render, Release,
        RenderBackground)

public:
    using BoxList = managed::List<managed::Ref<dfMarkupBox>>;

    // Baseline = the style's font size, no open line.
    dfMarkupBox(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display, dfMarkupStyle style);

    int32_t get_Width() const;
    void set_Width(int32_t value);
    int32_t get_Height() const;
    void set_Height(int32_t value);

    virtual void AddChild(managed::Ref<dfMarkupBox> box);
    void AddLineBreak();
    void FitToContents();
    managed::Ref<dfMarkupBox> GetContainingBlock();
    virtual VelmoEngine::Vector2 GetOffset();
    // The deepest box under point (GetOffset's space), edges included; null outside.
    managed::Ref<dfMarkupBox> HitTest(VelmoEngine::Vector2 point);
    // Closes the open line, then the box's own render data (null for a plain box).
    managed::Ref<dfRenderData> Render();
    // Releases the children, clears Element, Parent and Margins.
    virtual void Release();
    // The box's background quad (style BackgroundColor) appended to renderData.
    void RenderBackground(managed::Ref<dfRenderData> renderData);

    VelmoEngine::Vector2 Position{0, 0};
    VelmoEngine::Vector2 Size{0, 0};
    dfMarkupDisplay Display = dfMarkupDisplay::Inline;
    dfMarkupBorders Margins;
    dfMarkupBorders Padding;
    dfMarkupStyle Style;
    managed::Ref<dfMarkupElement> Element;
    managed::Ref<dfMarkupBox> Parent;
    managed::Ref<BoxList> Children;
    int32_t Baseline = 0;
    bool EndsWithBreak = false;
    managed::Ref<dfMarkupBox> currentLine;
    int32_t currentLinePosition = 0;

    // The six indices of a quad stored top-left, top-right, bottom-right, bottom-left (the kit's glyph winding).
    static const int32_t QuadIndices[6];

protected:
    virtual managed::Ref<dfRenderData> OnRebuildRenderData() { return nullptr; }

private:
    void AddBlockChild(const managed::Ref<dfMarkupBox>& box);
    void AddInlineChild(const managed::Ref<dfMarkupBox>& box);
    // A line box of this container's element and style, at top, as wide as block; it becomes the open line.
    void OpenLine(const managed::Ref<dfMarkupBox>& block, int32_t top, int32_t height);
    // The top of the next block or line: adjacent vertical margins collapse into the larger one.
    int32_t GetVerticalPosition(int32_t topMargin) const;
    void EndCurrentLine(bool removeIfEmpty);
};

// One word or whitespace run in the style's engine font. Pooled.
class dfMarkupTextBox : public dfMarkupBox
{
    VELMO_SCRIPT("", dfMarkupTextBox, dfMarkupBox)
    VELMO_FIELDS(managed::kFieldNotSerialized, renderData, Text, IsWhitespace)
    VELMO_METHODS(Obtain, SetText)

public:
    dfMarkupTextBox(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display, dfMarkupStyle style);
    // The oldest pooled box reset (baseline 1.1 x font size), else a new one.
    static managed::Ref<dfMarkupTextBox> Obtain(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display,
                                                dfMarkupStyle style);
    static int32_t GetPooledCount();
    // Sets and measures the text (no font: the text only).
    void SetText(managed::Ref<managed::String> text);
    void Release() override;

    managed::Ref<dfRenderData> renderData;
    managed::Ref<managed::String> Text;
    bool IsWhitespace = false;

protected:
    managed::Ref<dfRenderData> OnRebuildRenderData() override;
};

class dfAtlas;

// One atlas sprite.
class dfMarkupSpriteBox : public dfMarkupBox
{
    VELMO_SCRIPT("", dfMarkupSpriteBox, dfMarkupBox)
    VELMO_FIELDS(managed::kFieldNotSerialized, renderData, Atlas, Source)
    VELMO_METHODS(LoadImage)

public:
    dfMarkupSpriteBox(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display, dfMarkupStyle style);
    // Raises when the atlas has no such sprite (the box unchanged).
    void LoadImage(managed::Ref<dfAtlas> atlas, managed::Ref<managed::String> source);

    managed::Ref<dfRenderData> renderData;
    managed::Ref<dfAtlas> Atlas;
    managed::Ref<managed::String> Source;

protected:
    managed::Ref<dfRenderData> OnRebuildRenderData() override;
};

// A whole texture through a material of its own, made on first render and destroyed at release.
class dfMarkupTextureBox : public dfMarkupBox
{
    VELMO_SCRIPT("", dfMarkupTextureBox, dfMarkupBox)
    VELMO_FIELDS(managed::kFieldNotSerialized, renderData, Texture, material)
    VELMO_METHODS(LoadTexture)

public:
    dfMarkupTextureBox(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display, dfMarkupStyle style);
    // A null texture raises.
    void LoadTexture(managed::Ref<VelmoEngine::Texture2D> texture);
    void Release() override;

    managed::Ref<dfRenderData> renderData;
    managed::Ref<VelmoEngine::Texture2D> Texture;
    managed::Ref<VelmoEngine::Material> material;

protected:
    managed::Ref<dfRenderData> OnRebuildRenderData() override;

private:
    // The material on the texture sprite's shader, once; without the shader an error is logged and none is made.
    void EnsureMaterial();
};

// Textures that image tags load by name (lower-cased), kept for the run.
class dfMarkupTextureCache : public managed::Object
{
    VELMO_SCRIPT("", dfMarkupTextureCache, managed::Object)
    VELMO_METHODS(Clear, Store, Remove, Load)

public:
    static void Clear();
    static void Store(managed::Ref<managed::String> name, managed::Ref<VelmoEngine::Texture2D> texture);
    static void Remove(managed::Ref<managed::String> name);
    // Cached, else Resources.Load of the key when it is a Texture2D (then cached); a miss is not cached.
    static managed::Ref<VelmoEngine::Texture2D> Load(managed::Ref<managed::String> name);
};

} // namespace GuiKit
