#pragma once
// The calls up: into the text layout (Runtime/IMGUI installs it), by the
// font and by the text meshes, and into the managed Font (Runtime/Fonts/
// Bindings installs it). The defaults do nothing: no layout, no scripts.
// Installed at start-up on the main thread.
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"

class Font;
class Mesh;

// What a text mesh asks the shared layout for: the text (UTF-16 units, not
// owned) and every setting the layout's cache is keyed by.
struct TextLayoutRequest
{
    const UInt16* text = nullptr;
    int length = 0;
    Font* font = nullptr; // null: the built-in font
    int anchor = 0;
    int alignment = 0;
    float wrapWidth = 0.0f;
    float tabSize = 4.0f;
    float lineSpacing = 1.0f;
    bool richText = true;
    bool pixelCorrect = false;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0;
    int fontStyle = 0;
};

// A laid-out text: the layout's mesh and bounds, and its cache entry (opaque
// here), valid for this frame.
struct LaidOutText
{
    const void* entry = nullptr;
    Mesh* mesh = nullptr;
    Rectf textRect;
};

class TextLayoutHooks
{
public:
    // Lays the text out (or finds it in the cache); false when there is no
    // layout or no font.
    virtual bool GetTextMesh(const TextLayoutRequest& request, LaidOutText& out) { return false; }
    // Where the text's origin goes inside a rectangle.
    virtual Vector2f GetTextOffset(const LaidOutText& text, const Rectf& rect) { return Vector2f(0.0f, 0.0f); }
    // Destroys every cached laid-out text mesh (after a font texture rebuild).
    virtual void FlushCache() {}

protected:
    TextLayoutHooks() = default;
    ~TextLayoutHooks() = default;
};

class FontScriptingHooks
{
public:
    // Invokes the managed InvokeFontTextureRebuildCallback_Internal on the
    // font's managed object (made when it has none).
    virtual void InvokeFontTextureRebuildCallback(Font& font) {}

protected:
    FontScriptingHooks() = default;
    ~FontScriptingHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetTextLayoutHooks(TextLayoutHooks* hooks);
TextLayoutHooks& GetTextLayoutHooks();
void SetFontScriptingHooks(FontScriptingHooks* hooks);
FontScriptingHooks& GetFontScriptingHooks();
