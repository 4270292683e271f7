// libFuzzer target: any bytes as the item catalogue's text. A read either fails (with its error logged, the items
// before the bad one kept, the catalogue not marked loaded) or reads every item; each entry read has its one
// damage pair, its level list and an unlock state of 0, 1 or 2; the queries past the end answer 0; a second read
// of the same text appends as many entries again. A crash or a sanitizer report is a fault.
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Level/GameImage.h"

#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Device/PlayerPrefsCalls.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/String.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The engine calls the catalogue makes: the log and the preferences (nothing stored, every default answered).
void ItemCatalogFuzzSetup()
{
    static const bool ready = [] {
        Game::RegisterGameImage();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Debug_Internal_Log, [](int32_t, const managed::String*, managed::Object*) {});
        ec::RegisterEngineCall(ec::PlayerPrefs_GetInt, [](const managed::String*, int32_t fallback) { return fallback; });
        ec::RegisterEngineCall(ec::PlayerPrefs_TrySetInt, [](const managed::String*, int32_t) { return true; });
        ec::RegisterEngineCall(ec::PlayerPrefs_Save, [] {});
        return true;
    }();
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ItemCatalogFuzzSetup();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const managed::Ref<managed::String> text = managed::String::FromUtf8(bytes);
    const managed::Ref<Game::ItemCatalog> catalog = managed::New<Game::ItemCatalog>();
    const bool read = catalog->ReadCatalogue(text);
    if (read != catalog->IsLoaded())
        abort();
    const int32_t count = catalog->GetEntryCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const managed::Ref<Game::ItemCatalogEntry> entry = catalog->GetEntry(i);
        if (!entry || !entry->damage || entry->damage->GetCount() != 1 || !entry->levels)
            abort();
        if (entry->unlockState < 0 || entry->unlockState > 2 || catalog->GetItemState(i) != entry->unlockState)
            abort();
    }
    if (catalog->GetEntry(count) || catalog->GetItemState(count) != 0 || catalog->GetCatalogueSlot(-1) != 0 ||
        catalog->GetUnlockPrice(count) != 0.0f)
        abort();
    catalog->SetUnlockState(count, 1);
    if (catalog->GetEntryCount() != count)
        abort();
    if (catalog->ReadCatalogue(text) != read || catalog->GetEntryCount() != 2 * count)
        abort();
    return 0;
}
