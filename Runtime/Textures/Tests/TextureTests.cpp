/*
 * Tests the behaviour shared by textures through the Texture base: sampler settings, anisotropy,
 * links to shader environments, and bulk unloading and reloading. Real Texture2D objects cover
 * settings and links, with the recording device showing which changes reach the graphics layer.
 * For bulk operations, fake textures count their unloads and uploads and can run a callback in the
 * middle of the pass. Process-wide values such as the anisotropy mode and the master limit start
 * from their defaults in each test, because the fixture resets them before and after.
 */
#include <functional>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace texturetest;

namespace
{
// A texture of the procedural class and a plain one that count what the
// bulk operations ask of them.
template<int ClassIDValue>
class CountingTexture : public Texture
{
public:
    // The fakes hold no image. Their fixed 4x4 size and single level just make the class concrete,
    // and what matters is the counters.
    CountingTexture(MemLabelId label, int mode) : Texture(label, mode) {}
    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(const ImageView&, int) const override { return false; }
    int GetDataWidth() const override { return 4; }
    int GetDataHeight() const override { return 4; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    void UnloadFromGfxDevice(bool force) override
    {
        ++unloads;
        lastForce = force;
        // The callback runs after the counters are updated, so a test can destroy other textures
        // while a bulk pass is still under way.
        if (onUnload)
            onUnload();
    }
    void UploadToGfxDevice() override { ++uploads; }

    int unloads = 0;
    int uploads = 0;
    bool lastForce = false;
    std::function<void()> onUnload;
};

// Shares the counting code with FakeTexture but carries the procedural class ID, so a difference
// in how bulk operations treat the two comes from the class.
class FakeProceduralTexture : public CountingTexture<kProceduralTextureClassID>
{
    DECLARE_OBJECT_CLASS(FakeProceduralTexture, Texture, kProceduralTextureClassID)
public:
    using CountingTexture::CountingTexture;
};
IMPLEMENT_OBJECT_CLASS_INLINE(FakeProceduralTexture)

class FakeTexture : public CountingTexture<227>
{
    DECLARE_OBJECT_CLASS(FakeTexture, Texture, 227)
public:
    using CountingTexture::CountingTexture;
};
IMPLEMENT_OBJECT_CLASS_INLINE(FakeTexture)

scenetest::SceneTestClass<FakeProceduralTexture> s_FakeProceduralClass;
scenetest::SceneTestClass<FakeTexture> s_FakeTextureClass;
} // namespace

class TextureBaseTest : public TextureTest
{
protected:
    // The anisotropy of the last SetTextureParams call (its fifth argument).
    int LastAniso()
    {
        std::vector<std::string> calls = CallsNamed("SetTextureParams");
        // No anisotropy expected by these tests is negative, so -1 makes a missing call fail the
        // comparison.
        if (calls.empty())
            return -1;
        int values[6] = {};
        // The last argument is recorded as the word true or false, so parsing stops there with
        // five numbers read. The anisotropy is the fifth, and the sixth slot stays 0.
        sscanf(calls.back().c_str(), "%d, %d, %d, %d, %d, %d", &values[0], &values[1], &values[2], &values[3],
               &values[4], &values[5]);
        return values[4];
    }
};

TEST_F(TextureBaseTest, ClassesAreRegistered)
{
    EXPECT_TRUE(IsDerivedFromClassID(kTexture2DClassID, kTextureClassID));
    EXPECT_TRUE(IsDerivedFromClassID(kTextureClassID, kNamedObjectClassID));
    Texture2D& texture = Make<Texture2D>();
    EXPECT_EQ(texture.GetClassID(), kTexture2DClassID);
    EXPECT_NE(texture.GetTextureID(), 0);
    EXPECT_NE(texture.GetUnscaledTextureIDRaw(), texture.GetTextureID());
}

TEST_F(TextureBaseTest, EffectiveAnisotropyFollowsModeAndLimits)
{
    // With the default limits of 9 and 16, forced mode raises 2 to 9 and lowers 32 to 16. Nearest
    // filtering and a level of 0 are exempt from forcing and give 1. Per-texture mode passes 8
    // through, and disabled mode gives 1.
    struct Case
    {
        int mode, aniso, filter, expected;
    } cases[] = {
        {kAnisoPerTexture, 8, kTexFilterBilinear, 8}, {kAnisoDisabled, 8, kTexFilterBilinear, 1},
        {kAnisoForced, 2, kTexFilterBilinear, 9},     {kAnisoForced, 32, kTexFilterTrilinear, 16},
        {kAnisoForced, 8, kTexFilterNearest, 1},      {kAnisoForced, 0, kTexFilterBilinear, 1},
    };
    Texture2D& texture = Make<Texture2D>();
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicMode(c.mode, true);
        // Writing into the settings directly bypasses the setters, so the values reach the device
        // through the ApplySettings call below.
        texture.GetSettings().m_Aniso = c.aniso;
        texture.GetSettings().m_FilterMode = c.filter;
        // Setting the mode with force has already reapplied settings to live textures; those calls
        // are dropped so that the last one belongs to this case.
        Device().ClearCalls();
        texture.ApplySettings();
        EXPECT_EQ(LastAniso(), c.expected) << "mode " << c.mode << " aniso " << c.aniso << " filter " << c.filter;
    }
}

TEST_F(TextureBaseTest, SameAnisotropicModeReappliesOnlyWhenForced)
{
    Make<Texture2D>();
    Texture::SetAnisotropicMode(kAnisoForced, false);
    // The count is remembered, not fixed at one, because the mode is applied to all live textures
    // and others may exist. The forced repeat must reach the same number.
    const size_t first = Device().CountCalls("SetTextureParams");
    EXPECT_GE(first, 1u);
    Device().ClearCalls();
    Texture::SetAnisotropicMode(kAnisoForced, false);
    EXPECT_EQ(Device().CountCalls("SetTextureParams"), 0u);
    Texture::SetAnisotropicMode(kAnisoForced, true);
    EXPECT_EQ(Device().CountCalls("SetTextureParams"), first);
    int minAniso = 0, maxAniso = 0;
    Texture::GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(minAniso, 9);
    EXPECT_EQ(maxAniso, 16);
}

TEST_F(TextureBaseTest, AnisoLimitsOutOfRangeAreReportedAndStored)
{
    LogCapture log;
    // Both limits are outside 1..16. They are reported but not clamped, so the getter returns 0
    // and 20 unchanged.
    Texture::SetAnisoLimits(0, 20);
    EXPECT_TRUE(HasLoggedError(log, "gUserMinAniso < 1"));
    EXPECT_TRUE(HasLoggedError(log, "gUserMaxAniso > 16"));
    int minAniso = -1, maxAniso = -1;
    Texture::GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(minAniso, 0);
    EXPECT_EQ(maxAniso, 20);
}

TEST_F(TextureBaseTest, CheckConsistencyClampsFilterAndWrapOnly)
{
    // Filter is clamped to 0..2 and wrap to 0..1: 7 and 3 become 2 and 1, while -1 and -4 both
    // become 0.
    struct Case
    {
        int filter, wrap, filterAfter, wrapAfter;
    } cases[] = {{7, 3, 2, 1}, {-1, -4, 0, 0}, {2, 1, 2, 1}};
    Texture2D& texture = Make<Texture2D>();
    for (const Case& c : cases)
    {
        // The initializer order is filter, anisotropy, mip bias, wrap. The middle two are odd on
        // purpose, to show that they pass through unclamped.
        texture.GetSettings() = {c.filter, 40, -3.5f, c.wrap};
        texture.CheckConsistency();
        EXPECT_EQ(texture.GetFilterMode(), c.filterAfter);
        EXPECT_EQ(texture.GetWrapMode(), c.wrapAfter);
        EXPECT_EQ(texture.GetAnisoLevel(), 40);
        EXPECT_EQ(texture.GetMipBias(), -3.5f);
    }
}

TEST_F(TextureBaseTest, ResetClearsUsageModeAndColorSpace)
{
    Texture2D& texture = Make<Texture2D>();
    texture.SetUsageMode(2);
    texture.SetColorSpace(1);
    texture.GetSettings().m_FilterMode = 0;
    texture.Reset();
    EXPECT_EQ(texture.GetUsageMode(), 0);
    EXPECT_EQ(texture.GetStoredColorSpace(), 0);
    EXPECT_EQ(texture.GetFilterMode(), 1); // Texture2D restores the settings too
}

TEST_F(TextureBaseTest, RemovingAnEnvironmentMovesTheLastIntoItsSlot)
{
    Texture2D& texture = Make<Texture2D>();
    ShaderKit::TexEnv environments[3];
    for (ShaderKit::TexEnv& environment : environments)
        texture.AddTexEnv(environment);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(environments[i].texture, &texture);
        // Slots are handed out in the order of adding, and each environment stores its own, which
        // is what makes removal by slot possible.
        EXPECT_EQ(environments[i].textureSlot, i);
    }
    // Removing slot 0 of three moves environment 2 from slot 2 to slot 0, and its stored slot must
    // follow. Environment 1 stays put, so a removal does not keep the order.
    texture.RemoveTexEnv(environments[0], 0);
    EXPECT_EQ(texture.GetTexEnvCount(), 2u);
    EXPECT_EQ(environments[2].textureSlot, 0);
    EXPECT_EQ(environments[2].texture, &texture);
    EXPECT_EQ(environments[1].textureSlot, 1);
    EXPECT_EQ(environments[0].texture, nullptr);

    // The release unlinks the rest, and running it twice is harmless.
    EXPECT_TRUE(texture.CleanupOnMainThread());
    EXPECT_TRUE(texture.CleanupOnMainThread());
    EXPECT_EQ(texture.GetTexEnvCount(), 0u);
    EXPECT_EQ(environments[1].texture, nullptr);
    EXPECT_EQ(environments[2].texture, nullptr);
    // The release also gives up the texture ID, leaving 0.
    EXPECT_EQ(texture.GetTextureID(), 0);
}

TEST_F(TextureBaseTest, NotifyPushesMipBiasAndUVScaleToEnvironments)
{
    Texture2D& texture = Make<Texture2D>();
    ShaderKit::TexEnv environment;
    texture.AddTexEnv(environment);
    texture.SetMipBias(-0.5f);
    EXPECT_EQ(environment.mipBias, -0.5f);
    texture.SetUVScale(0.5f, 0.25f);
    EXPECT_EQ(environment.uvScaleX, 0.5f);
    EXPECT_EQ(environment.uvScaleY, 0.25f);
    // The environment is a local, while the texture lives until TearDown. Unlinking it here keeps
    // the texture from holding a pointer to a dead object.
    texture.RemoveTexEnv(environment, environment.textureSlot);
}

TEST_F(TextureBaseTest, SettersCallTheDeviceOnlyForAChangedValue)
{
    struct Case
    {
        const char* name;
        // The same setter writes the value a new texture already has, and the changed one writes a
        // different value.
        std::function<void(Texture&)> same, changed;
        // Zero for the stored colour space: that setter changes the field without going to the
        // device, unlike SetColorSpace.
        size_t callsWhenChanged;
    } cases[] = {
        {"filter", [](Texture& t) { t.SetFilterMode(1); }, [](Texture& t) { t.SetFilterMode(2); }, 1},
        {"wrap", [](Texture& t) { t.SetWrapMode(0); }, [](Texture& t) { t.SetWrapMode(1); }, 1},
        {"mip bias", [](Texture& t) { t.SetMipBias(0.0f); }, [](Texture& t) { t.SetMipBias(1.0f); }, 1},
        {"usage", [](Texture& t) { t.SetUsageMode(0); }, [](Texture& t) { t.SetUsageMode(1); }, 1},
        {"colour space", [](Texture& t) { t.SetColorSpace(0); }, [](Texture& t) { t.SetColorSpace(1); }, 1},
        {"stored colour space", [](Texture& t) { t.SetStoredColorSpace(0); },
         [](Texture& t) { t.SetStoredColorSpace(1); }, 0},
    };
    for (const Case& c : cases)
    {
        // A new texture per case guarantees the default values that the same-value call relies on.
        Texture2D& texture = Make<Texture2D>();
        Device().ClearCalls();
        c.same(texture);
        EXPECT_EQ(Device().CountCalls("SetTextureParams"), 0u) << c.name;
        c.changed(texture);
        EXPECT_EQ(Device().CountCalls("SetTextureParams"), c.callsWhenChanged) << c.name;
    }
}

TEST_F(TextureBaseTest, MasterLimitReloadSkipsProceduralTextures)
{
    FakeProceduralTexture& procedural = Make<FakeProceduralTexture>();
    FakeTexture& plain = Make<FakeTexture>();
    Texture::SetMasterTextureLimit(0, true); // unchanged: nothing
    EXPECT_EQ(plain.unloads, 0);
    // A changed limit with reload requested unloads without force and uploads again, once each.
    Texture::SetMasterTextureLimit(2, true);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    EXPECT_EQ(plain.unloads, 1);
    EXPECT_FALSE(plain.lastForce);
    EXPECT_EQ(plain.uploads, 1);
    // The counters only grow, so a sum of 0 means that neither was touched.
    EXPECT_EQ(procedural.unloads + procedural.uploads, 0);
    // Without the reload flag a new limit leaves loaded textures alone, so the count stays at 1.
    Texture::SetMasterTextureLimit(3, false);
    EXPECT_EQ(plain.unloads, 1);

    struct Case
    {
        bool unload, reload, force;
        int unloads, uploads;
    } cases[] = {{true, true, true, 1, 1}, {true, false, false, 1, 0}, {false, true, false, 0, 1}};
    // Unloading and reloading are independent switches, and force is handed on to the unload.
    for (const Case& c : cases)
    {
        plain.unloads = plain.uploads = 0;
        Texture::ReloadAll(c.unload, c.reload, c.force);
        EXPECT_EQ(plain.unloads, c.unloads);
        EXPECT_EQ(plain.uploads, c.uploads);
        // Without an unload lastForce still holds the value of an earlier case, so it is not
        // compared.
        if (c.unload)
        {
            EXPECT_EQ(plain.lastForce, c.force);
        }
    }
    EXPECT_EQ(procedural.unloads + procedural.uploads, 0);
}

TEST_F(TextureBaseTest, BulkReloadSkipsTexturesThatAreGoneByTheirTurn)
{
    FakeTexture& a = Make<FakeTexture>();
    FakeTexture& b = Make<FakeTexture>();
    // The IDs are taken while both objects exist, because afterwards one reference dangles and the
    // ID lookup is the way to tell which survived.
    const SInt32 idA = a.GetInstanceID(), idB = b.GetInstanceID();
    // Whichever comes first destroys the other.
    auto destroy = [](SInt32 id) {
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectChecked(object);
    };
    // The order of the pass is left open, so both textures get a callback. The one visited first
    // removes the other, which the pass must then skip.
    a.onUnload = [&] { destroy(idB); };
    b.onUnload = [&] { destroy(idA); };
    Texture::ReloadAll(true, false, false);
    FakeTexture* survivor = static_cast<FakeTexture*>(Object::IDToPointer(idA) ? Object::IDToPointer(idA)
                                                                               : Object::IDToPointer(idB));
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(survivor->unloads, 1);
    // The callback refers to locals of this test, and TearDown destroys the survivor after they
    // are gone, so it must not be able to run then.
    survivor->onUnload = nullptr;
}

TEST_F(TextureBaseTest, WithoutADeviceTexturesTakeIDsFromTheCounter)
{
    RemoveDevice();
    ASSERT_FALSE(IsGfxDevicePresent());
    Texture2D& first = Make<Texture2D>();
    Texture2D& second = Make<Texture2D>();
    EXPECT_NE(first.GetTextureID(), 0);
    // IDs from the counter grow, so textures remain distinct without a device.
    EXPECT_GT(second.GetTextureID(), first.GetTextureID());
    ASSERT_TRUE(first.InitTexture(16, 16, kTexFormatRGBA32, kTextureCreateMipMap, 1));
    first.SetFilterMode(2);
    // The upload has no effect without a device: the texture stays not uploaded and keeps its
    // image data.
    first.UploadTexture(false);
    EXPECT_FALSE(first.IsUploaded());
    EXPECT_NE(first.GetRawImageData(), nullptr);
    // A forced full reload must also get through without a device, and there is still no native
    // texture afterwards.
    Texture::ReloadAll(true, true, true);
    EXPECT_EQ(first.GetNativeTextureID(), 0);
}
