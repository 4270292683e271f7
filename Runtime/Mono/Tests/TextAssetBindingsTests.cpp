// Text assets read through the managed TextAsset and the registered bindings.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "Platform/Managed/Array.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "ScriptApi/Core/TextAsset.h"

namespace
{
class TextAssetBindingsTest : public monotest::MonoTest
{
};

TEST_F(TextAssetBindingsTest, TextAndBytesOfTheScript)
{
    struct Case
    {
        EngineString script;
        const char* text;
    } cases[] = {
        {EngineString("caf\xC3\xA9"), "caf\xC3\xA9"},
        {EngineString("a\xC8z", 3), ""},  // not UTF-8: no text, the bytes as they are
        {EngineString(), ""},             // an empty array, not null
    };
    for (const Case& c : cases)
    {
        TextAsset* asset = static_cast<TextAsset*>(ProduceObject(TextAsset::kClassID, 0, kMemBaseObject, 0));
        asset->Reset();
        asset->SetScript(c.script, true);
        managed::Ref<VelmoEngine::TextAsset> twin = TwinResult<VelmoEngine::TextAsset>(asset);
        ASSERT_TRUE(twin);
        EXPECT_EQ(twin->get_text()->ToUtf8(), c.text);
        EXPECT_EQ(twin->ToString()->ToUtf8(), c.text);
        managed::Ref<managed::Array<uint8_t>> bytes = twin->get_bytes();
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->GetClass()->GetName(), "Byte[]");
        EXPECT_EQ(EngineString(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetLength()), c.script);
        DeleteObject(asset);
        EXPECT_THROW(twin->get_bytes(), managed::ThrownException); // a destroyed asset is a null receiver
    }
}
} // namespace
