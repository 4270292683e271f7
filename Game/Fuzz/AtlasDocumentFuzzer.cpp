// libFuzzer target: any bytes through the JSON reader into the atlas document reading. A document either fails
// with a reason and leaves the result alone, or reads with usable sizes and scale and one entry per frame; every
// leaf of the tree also goes through the kit's conversions. A crash or a sanitizer report is a fault.
#include "Game/Sprites/Atlas/AtlasDocument.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Plugins/JsonReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using managed::Ref;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Game::AtlasDocument doc;
    doc.width = -1.0f;
    std::string error;
    if (Game::AtlasJson::Read(text, doc, error))
    {
        if (!AtlasFuzzUsable(doc.width) || !AtlasFuzzUsable(doc.height) || !AtlasFuzzUsable(doc.scale) ||
            !doc.format)
            abort();
        Ref<managed::Object> tree = plugins::JsonReader::Parse(text);
        const managed::Hashtable* root = managed::AsPointer<managed::Hashtable>(tree.Get());
        const managed::Hashtable* frames =
            root ? managed::AsPointer<managed::Hashtable>(root->Get(managed::String::FromUtf8("frames")).Get())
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
