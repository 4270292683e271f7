#pragma once
// The player's calls into the font module (Runtime/Fonts), which installs
// them: the text mesh cache. The defaults do nothing, the answer of a player
// without fonts. Installed at start-up on the main thread (hook interfaces,
// README.md).

class TextModuleHooks
{
public:
    virtual void ReleaseUnusedTextMeshes(int maxAgeInFrames) {}
    virtual void FlushTextMeshCache() {}

protected:
    TextModuleHooks() = default;
    ~TextModuleHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetTextModuleHooks(TextModuleHooks* hooks);
TextModuleHooks& GetTextModuleHooks();
