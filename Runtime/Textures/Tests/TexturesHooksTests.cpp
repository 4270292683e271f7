// The texture module's place in the player: the hooks it installs answer
// through the module (quality settings, device reload, the screen manager's
// blit texture, the writer and the lightmaps are reached from the player).
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace textureshookstests
{
class TexturesHooksTest : public texturetest::TextureTest
{
};

TEST_F(TexturesHooksTest, QualitySettingsReachTheTextureStatics)
{
    TextureModuleHooks& hooks = GetTextureModuleHooks();
    hooks.SetMasterTextureLimit(2, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    struct Row
    {
        int mode;
        int minAniso, maxAniso;
    };
    for (const Row& row : {Row{0, 1, 1}, Row{2, 9, 16}, Row{1, 1, 16}})
    {
        hooks.SetAnisotropicMode(row.mode, false);
        int minAniso = 0, maxAniso = 0;
        Texture::GetAnisoLimits(minAniso, maxAniso);
        EXPECT_EQ(Texture::GetAnisotropicMode(), row.mode);
        EXPECT_EQ(minAniso, row.minAniso) << row.mode;
        EXPECT_EQ(maxAniso, row.maxAniso) << row.mode;
    }
    hooks.UpdateThreadedTextureUploads();
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 0u);
}

// The player's pool calls: made at start-up, cleaned each frame (the frame
// counter moves), emptied and gone at shutdown.
TEST_F(TexturesHooksTest, PoolCallsReachThePlayersPool)
{
    TextureModuleHooks& hooks = GetTextureModuleHooks();
    const bool existed = GetTempRenderTexturePool() != nullptr;
    hooks.CreateTemporaryRenderTexturePool();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    ASSERT_NE(pool, nullptr);
    const int frame = pool->GetFrame();
    hooks.ReleaseUnusedTemporaryRenderTextures(15);
    EXPECT_EQ(pool->GetFrame(), frame + 1);
    RenderTexture* lent = pool->GetTempBuffer(16, 16, 0, 0);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(pool->GetLentCount(), 1u);
    hooks.ReleaseAllTemporaryRenderTextures();
    EXPECT_EQ(pool->GetLentCount(), 0u);
    if (!existed)
    {
        hooks.DestroyTemporaryRenderTexturePool();
        EXPECT_EQ(GetTempRenderTexturePool(), nullptr);
    }
}

TEST_F(TexturesHooksTest, EngineGraphicsStartMakesTheBuiltinTextures)
{
    GetTextureModuleHooks().InitializeBuiltinTextures();
    EXPECT_NE(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_NE(GetBuiltinBlackTexture(), nullptr);
    CleanupBuiltinTextures();
}

// A lost context: the textures' reload uploads every readable texture again.
TEST_F(TexturesHooksTest, DeviceReloadUploadsTheTexturesAgain)
{
    Texture2D& texture = MakeTexture2D(8, 8, kTexFormatRGBA32, false);
    texture.UploadTexture(false);
    Device().ClearCalls();
    ReloadGraphicsResources(kReloadTextures);
    // Other live textures (the built-ins) come back too.
    int uploads = 0;
    for (const std::string& arguments : CallsNamed("UploadTexture2D"))
        uploads += arguments.rfind(std::to_string(texture.GetTextureID()) + ",", 0) == 0 ? 1 : 0;
    EXPECT_EQ(uploads, 1);
}

// Made on first use, kept: a pixel-less 2D texture hidden from saving.
TEST_F(TexturesHooksTest, ScreenManagerMakesItsBlitTextureOnce)
{
    ScreenManager manager;
    Texture* texture = manager.GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    Track(*texture);
    EXPECT_EQ(manager.GetLowerResBlitTexture(), texture);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    EXPECT_EQ(texture->GetHideFlags(), 13);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->CountMipmaps(), 1);
    UInt8 pixel[4] = {};
    EXPECT_FALSE(texture->ExtractImage(ImageView(1, 1, 4, kTexFormatRGBA32, pixel)));
    LowerResBlitTexture* blit = dynamic_cast<LowerResBlitTexture*>(texture);
    ASSERT_NE(blit, nullptr);
    Device().ClearCalls();
    blit->SetDataSize(320, 240);
    blit->ApplySettings();
    blit->UploadToGfxDevice();
    EXPECT_TRUE(Device().GetCalls().empty()) << "no device work of its own";
    EXPECT_EQ(blit->GetDataWidth(), 320);
    EXPECT_EQ(blit->GetGLHeight(), 240);
    EXPECT_FLOAT_EQ(blit->GetTexelSizeX(), 1.0f / 320);
    EXPECT_FLOAT_EQ(blit->GetTexelSizeY(), 1.0f / 240);
}
} // namespace textureshookstests
