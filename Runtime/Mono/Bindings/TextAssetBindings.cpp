// "VelmoEngine.TextAsset::..." bindings: a text asset's bytes as a string or
// as a byte array.
#include "Platform/Managed/Array.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "ScriptApi/Core/TextAssetCalls.h"

namespace
{
// Bytes that are not UTF-8 give "" (ScriptingStringNew).
managed::Ref<managed::String> TextAsset_get_text(managed::Object* self)
{
    return ScriptingStringNew(ScriptingObjectToObjectChecked<TextAsset>(self).GetScript());
}

managed::Ref<managed::Array<uint8_t>> TextAsset_get_bytes(managed::Object* self)
{
    const EngineString& script = ScriptingObjectToObjectChecked<TextAsset>(self).GetScript();
    return managed::Array<uint8_t>::Create(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
}
} // namespace

void RegisterTextAssetBindings()
{
    VELMO_BIND(TextAsset, get_text, &TextAsset_get_text);
    VELMO_BIND(TextAsset, get_bytes, &TextAsset_get_bytes);
}
