/*
 * Keeps the loaded atlases in three static structures that must agree: name to atlas, name to slot
 * number, and slot number to atlas. Store is where an atlas enters them, reached from Load, which
 * logs failures, and from Register, which lets them reach the caller. Lookups by name load a
 * missing atlas on demand and fetch its texture again if that is gone, whereas lookups by slot
 * just read the table. Unloading clears the matching entries and raises the generation, so callers
 * can tell that a slot they kept may be stale.
 */
#include "Game/Sprites/Atlas/TPAtlasLoader.h"

#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;

Ref<TPAtlasLoader::AtlasMap> TPAtlasLoader::atlases;
Ref<TPAtlasLoader::SlotMap> TPAtlasLoader::slots;
Ref<TPAtlasLoader::SlotTable> TPAtlasLoader::slotTable;
int32_t TPAtlasLoader::generation = 0;

namespace {

Ref<String> LoaderDocumentPath(const Ref<String>& atlasName)
{
    return atlasName + SpriteStrings::kAtlasDocumentSuffix;
}

bool LoaderIsEmpty(const Ref<String>& atlasName)
{
    return !atlasName || atlasName->GetLength() == 0;
}

// The engine's null test: a destroyed object counts as absent.
template <class T>
Ref<T> LoaderLoadAs(const Ref<String>& path)
{
    Ref<VelmoEngine::Object> found = VelmoEngine::Resources::Load(path);
    if (IsNone(found))
        return nullptr;
    // An asset of another type comes back as null, so callers treat it like a missing one.
    return VelmoEngine::As<T>(found);
}

bool LoaderExists(const Ref<String>& path)
{
    // The test performs a real load of the resource, so it is not a cheap check to repeat for
    // names that are absent.
    Ref<VelmoEngine::Object> found = VelmoEngine::Resources::Load(path);
    return IsSome(found);
}

} // namespace

void TPAtlasLoader::EnsureMaps()
{
    if (!atlases)
        atlases = managed::New<AtlasMap>();
    if (!slots)
        slots = managed::New<SlotMap>();
}

int32_t TPAtlasLoader::FirstFreeSlot()
{
    if (!slotTable)
        slotTable = SlotTable::Create(kSlotCount);
    // The lowest empty slot wins, so numbers are reused: with 0, 1 and 2 taken, unloading 1 gives
    // the next atlas slot 1. This reuse is why callers must compare generations.
    for (int32_t s = 0; s < slotTable->GetLength(); ++s)
        if (!(*slotTable)[s])
            return s;
    managed::Throw(managed::New<managed::ArgumentException>("TPAtlasLoader: every atlas slot is taken"));
}

void TPAtlasLoader::Store(const Ref<String>& atlasName, const Ref<TPAtlas>& atlas)
{
    // Finding the slot comes first because it raises when the table is full; at that point neither
    // map has been written and the three structures still agree.
    const int32_t slot = FirstFreeSlot();
    (*slotTable)[slot] = atlas;
    slots->Set(atlasName, slot);
    atlases->Set(atlasName, atlas);
}

void TPAtlasLoader::Load(Ref<String> atlasName)
{
    // The checks sit inside the try so that a null name or a missing document is logged like a
    // failed parse. A known name returns early and keeps its atlas and slot.
    try
    {
        EnsureMaps();
        if (!atlasName)
            managed::Throw(managed::New<managed::ArgumentNullException>("TPAtlasLoader: no atlas name"));
        if (atlases->ContainsKey(atlasName))
            return;
        if (!slotTable)
            slotTable = SlotTable::Create(kSlotCount);
        Ref<VelmoEngine::TextAsset> document = LoaderLoadAs<VelmoEngine::TextAsset>(LoaderDocumentPath(atlasName));
        Ref<VelmoEngine::Texture> texture = LoaderLoadAs<VelmoEngine::Texture>(atlasName);
        if (!document)
            managed::Throw(managed::New<managed::ArgumentException>("TPAtlasLoader: no atlas document (text asset)"));
        // A missing texture is not checked here; TPAtlas::Create raises for it, after the document
        // has been read, and the catch below logs it.
        Ref<TPAtlas> atlas = TPAtlas::Create(document->get_text(), texture, atlasName);
        Store(atlasName, atlas);
    }
    catch (const managed::ThrownException& e)
    {
        const Ref<managed::Exception>& error = e.GetException();
        VelmoEngine::Debug::LogError(SpriteStrings::kAtlasLoadFailed + atlasName);
        VelmoEngine::Debug::LogError(error ? error->GetMessageUtf8() : std::string());
    }
}

void TPAtlasLoader::Register(Ref<String> text, Ref<VelmoEngine::Texture> texture, Ref<String> atlasName)
{
    EnsureMaps();
    if (!atlasName)
        managed::Throw(managed::New<managed::ArgumentNullException>("TPAtlasLoader.Register: no atlas name"));
    // Checked before anything is built or written: a known name registers nothing.
    if (atlases->ContainsKey(atlasName) || slots->ContainsKey(atlasName))
        managed::Throw(managed::New<managed::ArgumentException>("TPAtlasLoader.Register: the atlas " +
                                                                atlasName->ToUtf8() + " is registered already"));
    if (!slotTable)
        slotTable = SlotTable::Create(kSlotCount);
    Ref<TPAtlas> atlas = TPAtlas::Create(text, texture, atlasName);
    // A full table is discovered here, after the atlas was built; the exception goes to the caller
    // and the new atlas is not registered.
    Store(atlasName, atlas);
}

void TPAtlasLoader::Unload(Ref<String> atlasName)
{
    EnsureMaps();
    Ref<TPAtlas> atlas;
    // An unknown name leaves before the generation changes, so unloading twice does not invalidate
    // the slots callers have cached.
    if (!atlasName || !atlases->TryGetValue(atlasName, atlas))
        return;
    atlas->Unload();
    atlases->Remove(atlasName);
    int32_t slot = -1;
    // Emptying the entry is what frees the slot for FirstFreeSlot. Callers that still hold the
    // atlas keep an object without a texture or named frames.
    if (slots->TryGetValue(atlasName, slot) && slotTable && slot >= 0 && slot < slotTable->GetLength())
        (*slotTable)[slot] = nullptr;
    slots->Remove(atlasName);
    ++generation;
}

void TPAtlasLoader::UnloadAll()
{
    EnsureMaps();
    // The atlases are unloaded before the map is cleared, as the map is the way to reach them.
    // TPAtlas::Unload does not touch this map, so the walk stays valid.
    for (const auto& entry : *atlases)
        if (entry.value)
            entry.value->Unload();
    atlases->Clear();
    slots->Clear();
    if (slotTable)
    {
        for (int32_t s = 0; s < slotTable->GetLength(); ++s)
            (*slotTable)[s] = nullptr;
        // The next load creates a fresh table and numbers from 0 again. The generation rises even
        // when nothing was loaded.
        slotTable.Reset();
    }
    ++generation;
}

int32_t TPAtlasLoader::GetAtlasId(Ref<String> atlasName)
{
    if (LoaderIsEmpty(atlasName))
        return -1;
    EnsureMaps();
    Ref<TPAtlas> atlas;
    int32_t slot = -1;
    if (atlases->TryGetValue(atlasName, atlas) && slots->TryGetValue(atlasName, slot))
    {
        // The texture may have been released or destroyed while the atlas stayed known. If it
        // cannot be loaded again, the slot is still returned and the next call retries.
        if (IsNone(atlas->get_texture()))
            atlas->set_texture(LoaderLoadAs<VelmoEngine::Texture>(atlasName));
        return slot;
    }
    // Checking both resources first makes a missing atlas a quiet -1; calling Load straight away
    // would write two error lines.
    if (!LoaderExists(LoaderDocumentPath(atlasName)) || !LoaderExists(atlasName))
        return -1;
    Load(atlasName);
    // Load does not report failure to its caller, so the slot map is asked whether it worked.
    return slots->TryGetValue(atlasName, slot) ? slot : -1;
}

Ref<TPAtlas> TPAtlasLoader::GetAtlas(int32_t slot)
{
    // The table is absent before the first load and after UnloadAll. Unlike the lookup by name,
    // this one does not bring back a released texture.
    if (slot < 0 || slot >= kSlotCount || !slotTable || slot >= slotTable->GetLength())
        return nullptr;
    return (*slotTable)[slot];
}

Ref<TPAtlas> TPAtlasLoader::GetAtlas(Ref<String> atlasName)
{
    if (LoaderIsEmpty(atlasName))
        return nullptr;
    EnsureMaps();
    Ref<TPAtlas> atlas;
    if (atlases->TryGetValue(atlasName, atlas))
    {
        if (IsNone(atlas->get_texture()))
            atlas->set_texture(LoaderLoadAs<VelmoEngine::Texture>(atlasName));
        return atlas;
    }
    if (!LoaderExists(LoaderDocumentPath(atlasName)) || !LoaderExists(atlasName))
        return nullptr;
    Load(atlasName);
    // After a failed load the name is still unknown, and the result is none.
    atlases->TryGetValue(atlasName, atlas);
    return atlas;
}

void TPAtlasLoader::DrawFrame(VelmoEngine::Rect position, Ref<String> atlasName, Ref<String> frameKey)
{
    EnsureMaps();
    Ref<TPAtlas> atlas;
    // Drawing does not load on demand: an unknown atlas costs a log line per call. A known atlas
    // without that frame or without a texture draws nothing and logs nothing.
    if (atlasName && atlases->TryGetValue(atlasName, atlas))
    {
        atlas->DrawFrame(position, frameKey);
        return;
    }
    VelmoEngine::Debug::Log(SpriteStrings::kDrawFrameNotLoadedStart + frameKey +
                            SpriteStrings::kDrawFrameNotLoadedMiddle + atlasName +
                            SpriteStrings::kDrawFrameNotLoadedEnd);
}

Ref<TPAtlasLoader::NameList> TPAtlasLoader::GetLoadedNames()
{
    EnsureMaps();
    // The copy lets a caller unload atlases while walking the names.
    Ref<NameList> names = managed::New<NameList>();
    for (const auto& entry : *atlases)
        names->Add(entry.key);
    return names;
}

void DeclareAtlasLoader(managed::Image& image)
{
    using L = TPAtlasLoader;
    // The two maps exist before the class is declared; the slot table is still created on first
    // use.
    L::EnsureMaps();
    managed::ClassBuilder<L>(image, kSpritesNamespace, "TPAtlasLoader", managed::kClassSealed).Members();
}

} // namespace Game
