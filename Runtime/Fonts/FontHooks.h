#pragma once
// The font's calls up: into the text layout (Runtime/IMGUI installs it), to
// the text meshes, and into the managed Font (Runtime/Fonts/Bindings installs
// it). The defaults do nothing: no layout cache, no text meshes, no scripts.
// Installed at start-up on the main thread.
class Font;

class TextLayoutHooks
{
public:
    // Destroys every cached laid-out text mesh (after a font texture rebuild).
    virtual void FlushCache() {}
    // Rebuilds every text mesh (after a texture rebuild or a font load).
    virtual void RebuildAllTextMeshes() {}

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
