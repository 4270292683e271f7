// libFuzzer target: any bytes through the JSON reader into the atlas document reading and the atlas constructor. A
// document either fails with a reason and leaves the result alone, or reads with usable sizes and scale and one
// entry per frame; the atlas built from the same text then answers every frame by index and by name, and its
// failures are the runtime's exceptions (never a crash). Every leaf of the tree also goes through the kit's
// conversions. A crash or a sanitizer report is a fault.
#include "Game/Sprites/Atlas/AtlasDocument.h"
#include "Game/Sprites/Atlas/TPAtlas.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Rendering/TextureCalls.h"

#include "Platform/Managed/Exception.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Plugins/JsonReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace VelmoEngine::prelude;

namespace {

bool AtlasFuzzUsable(float value)
{
    return value != 0.0f && std::isfinite(value);
}

// Every node through the conversions, without recursion.
void AtlasFuzzConvertAll(const Ref<managed::Object>& root)
{
    std::vector<Ref<managed::Object>> pending{root};
    while (!pending.empty())
    {
        Ref<managed::Object> node = std::move(pending.back());
        pending.pop_back();
        if (!Game::AtlasJson::TextForm(node))
            abort();
        int32_t integer = 0;
        bool flag = false;
        float number = 0.0f;
        (void)Game::AtlasJson::ToInt32(node, integer);
        (void)Game::AtlasJson::ToFlag(node, flag);
        (void)Game::AtlasJson::ToFloat(node, number);
        if (Ref<managed::Hashtable> table = managed::As<managed::Hashtable>(node))
        {
            for (const auto& entry : *table)
                pending.push_back(entry.value);
        }
        else if (Ref<managed::ArrayList> list = managed::As<managed::ArrayList>(node))
        {
            for (const Ref<managed::Object>& item : *list)
                pending.push_back(item);
        }
    }
}

// The engine calls the atlas makes: the texture's size, the log.
Ref<VelmoEngine::Texture2D> AtlasFuzzTexture()
{
    static Ref<VelmoEngine::Texture2D> s_Texture = [] {
        Game::RegisterSpritesImage();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Texture_Internal_GetWidth, [](managed::Object*) { return 256; });
        ec::RegisterEngineCall(ec::Texture_Internal_GetHeight, [](managed::Object*) { return 128; });
        ec::RegisterEngineCall(ec::Debug_Internal_Log, [](int32_t, const managed::String*, managed::Object*) {});
        static char s_Native;
        Ref<VelmoEngine::Texture2D> texture = managed::New<VelmoEngine::Texture2D>();
        texture->m_InstanceID = 2;
        texture->m_CachedPtr = &s_Native;
        return texture;
    }();
    return s_Texture;
}

// The atlas from the text: built exactly when the document reads, then every frame found by index and name.
void AtlasFuzzBuild(std::string_view text, bool documentReads, size_t frameCount)
{
    Ref<managed::String> document = Str(text);
    Ref<Game::TPAtlas> atlas;
    try
    {
        atlas = Game::TPAtlas::Create(document, AtlasFuzzTexture(), "fuzz"_s);
    }
    catch (const managed::ThrownException&)
    {
        // Text that is no UTF-8 reads differently once decoded; only valid text must agree.
        if (documentReads && document->ToUtf8() == text)
            abort();
        return;
    }
    if (!documentReads && document->ToUtf8() == text)
        abort();
    const int32_t count = atlas->GetFrameCount();
    if (document->ToUtf8() == text && static_cast<size_t>(count) != frameCount)
        abort();
    if (atlas->GetCapacity() <= count || atlas->GetAllFrames()->GetLength() != count)
        abort();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Game::TPAtlasTexture> frame = atlas->GetFrame(i);
        if (!frame || !frame->name || frame->get_atlas().Get() != atlas.Get())
            abort();
        if (atlas->GetFrameExact(frame->name).Get() != frame.Get() || atlas->IndexOfFrameName(frame->name) != i ||
            atlas->GetFrameIndex(frame->name) != i || !atlas->FindFrame(frame->name))
            abort();
        (void)frame->DrawRect(VelmoEngine::Rect(0.0f, 0.0f, 100.0f, 100.0f));
        (void)frame->get_uv();
    }
    if (atlas->GetFrame(count) || atlas->GetFrame(-1))
        abort();
    atlas->Unload();
    if (atlas->GetAllFrames()->GetLength() != 0 || (count > 0 && !atlas->GetFrame(0)))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Game::AtlasDocument doc;
    doc.width = -1.0f;
    std::string error;
    const bool reads = Game::AtlasJson::Read(text, doc, error);
    AtlasFuzzBuild(text, reads, reads ? doc.frames.size() : 0);
    if (reads)
    {
        if (!AtlasFuzzUsable(doc.width) || !AtlasFuzzUsable(doc.height) || !AtlasFuzzUsable(doc.scale) ||
            !doc.format)
            abort();
        Ref<managed::Object> tree = plugins::JsonReader::Parse(text);
        const managed::Hashtable* root = managed::AsPointer<managed::Hashtable>(tree.Get());
        const managed::Hashtable* frames =
            root ? managed::AsPointer<managed::Hashtable>(root->Get("frames"_s).Get())
                 : nullptr;
        if (!frames || static_cast<size_t>(frames->GetCount()) != doc.frames.size())
            abort();
        for (const Game::AtlasFrameEntry& frame : doc.frames)
        {
            if (!frame.name)
                abort();
        }
        (void)doc.MakeMeta(1.0f, 1.0f);
    }
    else if (error.empty() || doc.width != -1.0f || !doc.frames.empty())
        abort();
    AtlasFuzzConvertAll(plugins::JsonReader::Parse(text));
    return 0;
}
