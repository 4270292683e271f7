#include <cstdlib>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace texturetest;

// A texture read from a serialized file, whose CPU copy is gone after its
// upload, comes back from the file when the device textures are rebuilt.
class Texture2DFileTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
        InitPersistentManager();
        ASSERT_TRUE(m_File.MakeFolder("textures"));
    }
    void TearDown() override
    {
        if (m_Loaded != nullptr)
            DestroyObjectChecked(m_Loaded);
        CleanupPersistentManager();
        m_File.Remove();
        TextureTest::TearDown();
    }

    // Writes the texture as object 1 of a file and reads it back through the manager.
    Texture2D* WriteAndRead(Texture2D& texture)
    {
        dynamic_array<UInt8> bytes = WriteObjectToBytes(texture, kTransferSerializedFile);
        m_Loaded = dynamic_cast<Texture2D*>(m_File.WriteAndRead(bytes.data(), bytes.size(), kTexture2DClassID, "textures.assets"));
        return m_Loaded;
    }

    pmtest::TemporaryObjectFile m_File;
    Texture2D* m_Loaded = nullptr;
};

TEST_F(Texture2DFileTest, UnreadableTextureIsReadAgainAndKeepsItsRunTimeSettings)
{
    Texture2D& source = MakeTexture2D(8, 8, kTexFormatRGBA32, true);
    source.SetIsReadable(false);
    Texture2D* texture = WriteAndRead(source);
    ASSERT_NE(texture, nullptr);
    // The post-load uploaded it and dropped the copy.
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);

    texture->SetFilterMode(kTexFilterTrilinear);
    Device().ClearCalls();
    Texture::ReloadAll(true, true, false);
    // (The readable source texture uploads from its copy beside it.)
    auto callsFor = [&](const char* name) {
        int count = 0;
        for (const std::string& arguments : CallsNamed(name))
            count += arguments.rfind(std::to_string(texture->GetTextureID()) + ",", 0) == 0 ||
                     arguments == std::to_string(texture->GetTextureID());
        return count;
    };
    EXPECT_EQ(callsFor("DeleteTexture"), 1);
    EXPECT_EQ(callsFor("UploadTexture2D"), 1);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    // The file's settings came back with the read; the run-time one is restored and applied.
    EXPECT_EQ(texture->GetFilterMode(), kTexFilterTrilinear);
    std::string lastParams;
    for (const std::string& arguments : CallsNamed("SetTextureParams"))
        if (arguments.rfind(std::to_string(texture->GetTextureID()) + ",", 0) == 0)
            lastParams = arguments;
    EXPECT_EQ(lastParams.rfind(std::to_string(texture->GetTextureID()) + ", 2, 2,", 0), 0u) << lastParams;
}
