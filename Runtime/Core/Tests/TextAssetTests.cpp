// Text assets: the text kept as given or, when it is not well-formed UTF-8,
// only its bytes up to 126.
#include <gtest/gtest.h>
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Tests/ObjectTestSupport.h"

namespace
{
class TextAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objtest::EnsureObjectRuntime();
        if (FindClassInfo(TextAsset::kClassID) == nullptr)
            DeclareClass<TextAsset>();
        RegisterAllClasses();
        InitializeAllClasses();
        m_Asset = static_cast<TextAsset*>(ProduceObject(TextAsset::kClassID, 0, kMemBaseObject, 0));
        ASSERT_NE(nullptr, m_Asset);
    }
    void TearDown() override { DeleteObject(m_Asset); }
    TextAsset* m_Asset = nullptr;
};

struct TextAssetCase
{
    const char* text;
    bool keepAsIs;
    const char* kept;
};
} // namespace

TEST_F(TextAssetTest, InvalidUtf8KeepsOnlyBytesUpTo126)
{
    const TextAssetCase cases[] = {
        {"a\xC8z~\x7F", false, "az~"},        // a lead byte without its continuation
        {"caf\xC3\xA9", false, "caf\xC3\xA9"}, // well-formed
        {"a\xC8", true, "a\xC8"},              // kept as is on request
        {"\xC0\x80x", false, "x"},             // overlong form
        {"\xED\xA0\x80y", false, "y"},         // a surrogate
        {"\xF4\x90\x80\x80z", false, "z"},     // past U+10FFFF
        {"\xF0\x9F\x98\x80", false, "\xF0\x9F\x98\x80"},
        {"", false, ""},
    };
    for (const TextAssetCase& c : cases)
    {
        EXPECT_TRUE(m_Asset->SetScript(EngineString(c.text), c.keepAsIs)) << c.text;
        EXPECT_EQ(m_Asset->GetScript(), c.kept) << c.text;
    }
}

TEST_F(TextAssetTest, IsANamedObjectWithNoScriptClass)
{
    EXPECT_EQ(49, m_Asset->GetClassID());
    EXPECT_TRUE(IsDerivedFromClassID(49, kNamedObjectClassID));
    EXPECT_EQ(m_Asset->GetScriptClassName(), "");
}
