/*
 * Forwards both reads of a text asset to the engine, passing the object itself, and registers the
 * class as a child of Object; nothing is cached here.
 */
#include "ScriptApi/Core/TextAsset.h"

#include "ScriptApi/Core/TextAssetCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

namespace ec = EngineCall;

managed::Ref<managed::String> TextAsset::get_text()
{
    return ec::TextAsset_get_text(this);
}

managed::Ref<managed::Array<uint8_t>> TextAsset::get_bytes()
{
    return ec::TextAsset_get_bytes(this);
}

void DeclareTextAsset(managed::Image& image)
{
    managed::ClassBuilder<TextAsset>(image, kNs, "TextAsset")
        .Parent<Object>().Members();
}

} // namespace VelmoEngine
