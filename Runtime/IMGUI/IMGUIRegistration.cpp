/*
 * Static adapter objects forward the hook calls of the font code and the player to the text mesh
 * cache and to the one GUI event dispatcher. DeclareIMGUIClasses declares the module's classes
 * once and then installs the camera call and the hooks, while the uninstall functions pass null to
 * the same setters. The adapters hold no state of their own: a layout result carries the address
 * of its cache entry, and GetTextOffset checks that address before using it.
 */
#include "Runtime/IMGUI/IMGUIRegistration.h"
#include "Runtime/Fonts/FontHooks.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/Scene/GUIModuleHooks.h"
#include "Runtime/Scene/TextModuleHooks.h"

namespace
{
class CacheLayoutHooks final : public TextLayoutHooks
{
public:
    bool GetTextMesh(const TextLayoutRequest& request, LaidOutText& out) override
    {
        // Cleared first, so a failed lookup leaves no entry or mesh of an earlier request in out.
        out = LaidOutText();
        UTF16String text;
        text.Borrow(request.text, request.length);
        CachedTextMesh* entry = TextMeshLayout::Get(text, request.font, request.anchor, request.alignment,
                                                    request.wrapWidth, request.tabSize, request.lineSpacing,
                                                    request.richText, request.pixelCorrect, request.color,
                                                    request.fontSize, request.fontStyle);
        if (entry == nullptr)
            return false;
        out.entry = entry;
        out.mesh = entry->GetMesh();
        out.textRect = entry->textRect;
        return true;
    }

    Vector2f GetTextOffset(const LaidOutText& text, const Rectf& rect) override
    {
        // The entry may have gone since (a flush): only a live one answers.
        if (!TextMeshLayout::IsCachedEntry(text.entry))
            return Vector2f(0.0f, 0.0f);
        // GetTextMesh fills entry with a CachedTextMesh, which is what makes this cast right. The
        // check above must stay first, since a flushed entry's address may no longer be readable.
        return TextMeshLayout::GetTextOffset(*static_cast<const CachedTextMesh*>(text.entry), rect);
    }

    void FlushCache() override { TextMeshLayout::FlushCache(); }
};

class CacheModuleHooks final : public TextModuleHooks
{
public:
    void ReleaseUnusedTextMeshes(int maxAgeInFrames) override { TextMeshLayout::CleanupCache(maxAgeInFrames); }
    void FlushTextMeshCache() override { TextMeshLayout::FlushCache(); }
};

// The player's GUI calls, onto the one dispatcher.
class DispatcherModuleHooks final : public GUIModuleHooks
{
public:
    void CreateGUIEventDispatcher() override { InitGUIEventDispatcher(); }
    void DestroyGUIEventDispatcher() override { CleanupGUIEventDispatcher(); }
    // An object that is not a Font arrives at SetDefaultFont as null.
    void SetDefaultGUIFont(Object& font) override { GUIStyle::SetDefaultFont(dynamic_cast<Font*>(&font)); }
    void DispatchQueuedGUIEvents() override
    {
        if (GUIEventDispatcher* dispatcher = GetGUIEventDispatcherPtr())
            dispatcher->DispatchQueuedEvents();
    }
    bool GUIUsedLastEvent() override
    {
        // Before the dispatcher is created or after it is destroyed the pointer is null: no event
        // counts as used, and dispatch and repaint do nothing.
        GUIEventDispatcher* dispatcher = GetGUIEventDispatcherPtr();
        return dispatcher != nullptr && dispatcher->GetUsed();
    }
    void RepaintGUI() override
    {
        if (GUIEventDispatcher* dispatcher = GetGUIEventDispatcherPtr())
            dispatcher->Repaint();
    }
};

CacheLayoutHooks s_LayoutHooks;
CacheModuleHooks s_ModuleHooks;
DispatcherModuleHooks s_DispatcherHooks;
} // namespace

void DeclareIMGUIClasses()
{
    // Guards the class declarations only. The installs below run on each call, so calling again
    // after an uninstall puts the hooks back.
    static bool declared = false;
    if (!declared)
    {
        declared = true; // a second declaration would be reported
        DeclareClass<GUILayer>();   // 92
        DeclareClass<GUITexture>(); // 131
        DeclareClass<GUIText>();    // 132
        DeclareClass<GUIElement>(); // 133
    }
    SetCameraGUILayerFunction(&RenderCameraGUILayer);
    InstallTextLayout();
    InstallGUIModuleHooks();
}

void InstallTextLayout()
{
    SetTextLayoutHooks(&s_LayoutHooks);
    SetTextModuleHooks(&s_ModuleHooks);
}

void UninstallTextLayout()
{
    SetTextLayoutHooks(nullptr);
    SetTextModuleHooks(nullptr);
}

void InstallGUIModuleHooks() { SetGUIModuleHooks(&s_DispatcherHooks); }
void UninstallGUIModuleHooks() { SetGUIModuleHooks(nullptr); }
