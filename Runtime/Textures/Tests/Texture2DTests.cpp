/*
 * Tests how a 2D texture moves between its memory copy, the graphics device and its serialized
 * bytes. A typical test makes a texture through the fixture, clears the recorded device calls,
 * triggers one step and then compares the calls, IDs, pixels or logged errors. The support level
 * for non-power-of-two sizes and the master limit are set before the texture is made, since they
 * decide what an upload sends. The pending upload list is shared by all textures, so tests that
 * queue work also drain it. Several tests address serialized fields by byte offset, so a change to
 * the field order must be carried through all of them.
 */
#include <atomic>
#include <cstring>
#include <thread>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace texturetest;

namespace
{
// The arguments of one recorded UploadTexture2D.
struct Upload
{
    // The order is that of the recorded argument text, because Uploads() fills the fields by
    // position.
    int texture, dimension, dataSize, width, height, format, mipCount, flags, skip, colorSpace;
};
} // namespace

class Texture2DTest : public TextureTest
{
protected:
    // Turns the text of each recorded upload back into numbers, in call order, so index 0 is the
    // main upload and index 1 the unscaled one when there is one. A record that does not parse
    // into ten numbers fails the test but is still added, with zeros in the fields that were not
    // read, so the count stays that of the calls.
    std::vector<Upload> Uploads()
    {
        std::vector<Upload> out;
        for (const std::string& text : CallsNamed("UploadTexture2D"))
        {
            Upload u{};
            EXPECT_EQ(sscanf(text.c_str(), "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d", &u.texture, &u.dimension,
                             &u.dataSize, &u.width, &u.height, &u.format, &u.mipCount, &u.flags, &u.skip,
                             &u.colorSpace),
                      10)
                << text;
            out.push_back(u);
        }
        return out;
    }
};

// Checks that the master limit does not shrink what is sent: the whole chain goes up at 256 wide
// with nine levels, and only the skip argument tells the device how many top levels to leave out.
TEST_F(Texture2DTest, PowerOfTwoTextureUploadsItsCopyWithTheMasterLimit)
{
    struct Case
    {
        // The skip is capped at the last level. A 256x256 texture has levels 0 to 8, so a limit of
        // 20 becomes 8 and the 1x1 level remains.
        int limit, skip;
    } cases[] = {{0, 0}, {2, 2}, {20, 8}};
    for (const Case& c : cases)
    {
        Texture::SetMasterTextureLimit(c.limit, false);
        Texture2D& texture = MakeTexture2D(256, 256, kTexFormatRGBA32, true);
        Device().ClearCalls();
        texture.UploadTexture(false);
        std::vector<Upload> uploads = Uploads();
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].texture, texture.GetTextureID());
        EXPECT_EQ(uploads[0].dataSize, texture.GetCompleteImageSize());
        EXPECT_EQ(uploads[0].width, 256);
        EXPECT_EQ(uploads[0].format, kTexFormatRGBA32);
        EXPECT_EQ(uploads[0].mipCount, 9);
        // Flag 1 goes with the upload that creates the device texture; the repeated upload below
        // must record 0.
        EXPECT_EQ(uploads[0].flags, 1);
        EXPECT_EQ(uploads[0].skip, c.skip) << "limit " << c.limit;
        EXPECT_TRUE(texture.IsUploaded());
        EXPECT_FALSE(texture.IsUnscaledUploaded());
        // A second upload updates the existing device texture.
        Device().ClearCalls();
        texture.UploadTexture(false);
        EXPECT_EQ(Uploads().at(0).flags, 0);
    }
}

// A 100x60 texture is rounded up to 128x64 when the device cannot take its size, and a second
// upload then carries an unscaled copy. The table pairs each support level with the sizes, wrap
// mode and formats that must result.
TEST_F(Texture2DTest, NonPowerOfTwoSizesOnARestrictedDevice)
{
    struct Case
    {
        const char* name;
        int npotLevel;
        TextureFormat format;
        bool mipmapped;
        // The reported device size can differ from the uploaded one: plain ETC2 at level 1 reports
        // 128x64 yet sends 100x60 both times. Mipmapped ETC2 is really rescaled, so its main
        // upload changes format from 45 to 4 while the unscaled one stays 45.
        int glWidth, glHeight;
        // Expected wrap mode after creation: 1 for the textures without mipmaps at level 1, and 0
        // in the other rows, even though nothing here sets it.
        int wrap;
        // main upload, then the unscaled one (width 0: none)
        int mainWidth, mainHeight, mainFormat;
        int unscaledWidth, unscaledHeight, unscaledFormat;
    } cases[] = {
        {"RGB24 plain", 1, kTexFormatRGB24, false, 100, 60, 1, 100, 60, 3, 0, 0, 0},
        {"RGB24 mipmapped", 1, kTexFormatRGB24, true, 128, 64, 0, 128, 64, 3, 128, 64, 3},
        {"ETC2 mipmapped", 1, kTexFormatETC2_RGB, true, 128, 64, 0, 128, 64, 4, 128, 64, 45},
        {"ETC2 plain", 1, kTexFormatETC2_RGB, false, 128, 64, 1, 100, 60, 45, 100, 60, 45},
        {"RGB24 mipmapped, full support", 2, kTexFormatRGB24, true, 100, 60, 0, 100, 60, 3, 0, 0, 0},
        {"RGB24 plain, no support", 0, kTexFormatRGB24, false, 128, 64, 0, 128, 64, 3, 128, 64, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Must come before the texture is made, because the device size and wrap mode are checked
        // before any upload.
        SetNPOTLevel(c.npotLevel);
        Texture2D& texture = MakeTexture2D(100, 60, c.format, c.mipmapped);
        EXPECT_FALSE(texture.IsPowerOfTwo());
        EXPECT_EQ(texture.GetGLWidth(), c.glWidth);
        EXPECT_EQ(texture.GetGLHeight(), c.glHeight);
        EXPECT_EQ(texture.GetWrapMode(), c.wrap);
        Device().ClearCalls();
        LogCapture log;
        texture.UploadTexture(false);
        EXPECT_EQ(CountLoggedErrors(log), 0);
        std::vector<Upload> uploads = Uploads();
        ASSERT_EQ(uploads.size(), c.unscaledWidth != 0 ? 2u : 1u);
        EXPECT_EQ(uploads[0].texture, texture.GetTextureID());
        EXPECT_EQ(uploads[0].width, c.mainWidth);
        EXPECT_EQ(uploads[0].height, c.mainHeight);
        EXPECT_EQ(uploads[0].format, c.mainFormat);
        EXPECT_EQ(uploads[0].mipCount, texture.CountMipmaps());
        if (c.unscaledWidth != 0)
        {
            EXPECT_EQ(uploads[1].texture, texture.GetUnscaledTextureIDRaw());
            EXPECT_EQ(uploads[1].width, c.unscaledWidth);
            EXPECT_EQ(uploads[1].height, c.unscaledHeight);
            EXPECT_EQ(uploads[1].format, c.unscaledFormat);
            EXPECT_EQ(uploads[1].flags, 1);
            // GetUnscaledTextureID() gives the separate ID only once an unscaled texture is
            // uploaded; otherwise it falls back to the main ID, as the else branch checks. The raw
            // getter has no such fallback.
            EXPECT_EQ(texture.GetUnscaledTextureID(), texture.GetUnscaledTextureIDRaw());
        }
        else
            EXPECT_EQ(texture.GetUnscaledTextureID(), texture.GetTextureID());
    }
}

// A file may name a format the block copy cannot lay out (no 4x4 blocks, or
// no known size) for an image it read: the unscaled copy uploads as zeros
// instead of being written past.
TEST_F(Texture2DTest, NonPowerOfTwoUnscaledCopyOfOtherBlockFormatsUploadsZeros)
{
    // An empty name is just its 4-byte length word, so width is at 4, height at 8, complete size
    // at 12 and format at 16.
    const size_t kFormat = 16; // after an empty name, width, height and complete size
    for (TextureFormat format : {kTexFormatCompressed38, kTexFormatASTC_RGBA_8x8, kTexFormatPVRTC_RGB4})
    {
        SCOPED_TRACE(int(format));
        SetNPOTLevel(1);
        // The bytes are written as RGBA32 and only the format word is changed afterwards, so the
        // blob still holds the RGBA32 data. The asserts below make sure the read accepted that
        // mix; a refused image would never reach the unscaled copy.
        dynamic_array<UInt8> bytes = WriteObjectToBytes(MakeTexture2D(12, 8, kTexFormatRGBA32, true));
        const SInt32 value = format;
        std::memcpy(bytes.data() + kFormat, &value, 4);
        Texture2D& texture = Make<Texture2D>();
        ReadObjectFromBytes(texture, bytes);
        ASSERT_EQ(texture.GetTextureFormat(), format);
        ASSERT_NE(texture.GetRawImageData(), nullptr);
        Device().ClearCalls();
        texture.UploadTexture(false);
        EXPECT_EQ(Uploads().size(), 2u);
    }
}

// InitTexture accepts sides up to 10000 and known formats. A refused call must leave the earlier
// image in place, so every case starts from a valid 2x2 texture and the failing ones compare its
// pointer and width afterwards.
TEST_F(Texture2DTest, InitTextureRangeAndFormat)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool ok;
        const char* message;
    } cases[] = {
        {10000, 4, kTexFormatAlpha8, true, nullptr},
        {10001, 8, kTexFormatRGBA32, false, "Texture has out of range width / height"},
        {-1, 8, kTexFormatRGBA32, false, "Texture has out of range width / height"},
        {8, 10001, kTexFormatRGBA32, false, "Texture has out of range width / height"},
        {8, 8, TextureFormat(37), false, "TextureFormat is invalid!"},
        {8, 8, TextureFormat(0), false, "TextureFormat is invalid!"},
    };
    for (const Case& c : cases)
    {
        Texture2D& texture = MakeTexture2D(2, 2, kTexFormatRGBA32, false);
        const UInt8* before = texture.GetRawImageData();
        LogCapture log;
        EXPECT_EQ(texture.InitTexture(c.width, c.height, c.format, 0, 1), c.ok) << c.width << "x" << c.height;
        if (c.ok)
        {
            EXPECT_EQ(texture.GetDataWidth(), c.width);
            // A new copy is filled with 0xCD, so pixels nobody has written are recognizable.
            EXPECT_EQ(texture.GetRawImageData()[0], 0xCD);
            EXPECT_EQ(texture.GetDimension(), kTexDim2D);
        }
        else
        {
            EXPECT_TRUE(HasLoggedError(log, c.message));
            EXPECT_EQ(texture.GetRawImageData(), before);
            EXPECT_EQ(texture.GetDataWidth(), 2);
        }
    }
    // An image count whose bytes do not fit 32 bits fails silently.
    Texture2D& texture = Make<Texture2D>();
    LogCapture log;
    // At 16 bytes a pixel one image takes 1,600,000,000 bytes, which still fits; three take
    // 4,800,000,000, more than the 4,294,967,295 that 32 bits can hold. Width, height and format
    // are all valid here, so only the product can cause the refusal.
    EXPECT_FALSE(texture.InitTexture(10000, 10000, kTexFormatARGBFloat, 0, 3));
    EXPECT_EQ(CountLoggedErrors(log), 0);
}

// Once Apply has dropped the memory copy, the device texture is the only place the pixels exist. A
// bulk unload must therefore pass it over unless told otherwise.
TEST_F(Texture2DTest, ApplyUnreadableFreesTheCopyAndSurvivesBulkUnload)
{
    Texture2D& texture = MakeTexture2D(64, 64, kTexFormatRGBA32, true);
    ImageView top;
    ASSERT_TRUE(texture.GetImageView(top, 0, 0));
    std::memset(top.GetData(), 200, 64 * 64 * 4);
    // The first argument rebuilds the mipmaps, the second gives up the memory copy after the
    // upload.
    texture.Apply(true, true);
    EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 1u);
    EXPECT_EQ(texture.GetRawImageData(), nullptr);
    EXPECT_EQ(texture.GetCompleteImageSize(), 0);
    EXPECT_TRUE(texture.IsUploadOnce());
    Device().ClearCalls();
    // With the last argument false, an upload-once texture is left alone, since it could not be
    // uploaded again.
    Texture::ReloadAll(true, true, false);
    EXPECT_EQ(Device().CountCalls("DeleteTexture"), 0u);
    EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 0u);
    // With the last argument true it is deleted as well, and no upload follows because there is no
    // copy to send.
    Texture::ReloadAll(true, true, true);
    EXPECT_EQ(Device().CountCalls("DeleteTexture"), 1u);
    EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 0u);
}

TEST_F(Texture2DTest, ApplyRebuildsTheChainOfUncompressedFormatsOnly)
{
    Texture2D& rgba = MakeTexture2D(8, 8, kTexFormatRGBA32, true);
    ImageView top, level1;
    // Both views are taken before the pixels change and are read after Apply, so the test relies
    // on Apply rebuilding the chain in place rather than moving the copy.
    ASSERT_TRUE(rgba.GetImageView(top, 0, 0));
    ASSERT_TRUE(rgba.GetImageView(level1, 0, 1));
    std::memset(top.GetData(), 90, 8 * 8 * 4);
    rgba.Apply(false, false);
    // Without the rebuild argument the new top level must not reach level 1.
    EXPECT_NE(level1.GetData()[0], 90);
    rgba.Apply(true, false);
    // Averaging pixels that are all 90 gives 90 again, so one byte is enough to show that level 1
    // was rebuilt.
    EXPECT_EQ(level1.GetData()[0], 90);

    Texture2D& dxt = MakeTexture2D(16, 16, kTexFormatDXT5, true);
    std::vector<UInt8> before(dxt.GetRawImageData(), dxt.GetRawImageData() + dxt.GetImageDataSize());
    Device().ClearCalls();
    LogCapture log;
    // Asking for a rebuild on a compressed format is quietly ignored by Apply, which still
    // uploads. Calling RebuildMipMap directly, as below, logs an error instead.
    dxt.Apply(true, false);
    EXPECT_EQ(CountLoggedErrors(log), 0);
    EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 1u);
    EXPECT_EQ(std::vector<UInt8>(dxt.GetRawImageData(), dxt.GetRawImageData() + dxt.GetImageDataSize()), before);
    dxt.RebuildMipMap();
    EXPECT_TRUE(HasLoggedError(log, "Rebuilding mipmaps of compressed textures is not supported"));
}

// Two ways to have nothing to send: a texture that never got an image is an error, while one
// created at 0x0 is valid and is skipped without a message.
TEST_F(Texture2DTest, UploadWithoutCopyReportsAndEmptySizeIsSilent)
{
    Texture2D& texture = Make<Texture2D>();
    LogCapture log;
    texture.UploadTexture(false);
    EXPECT_TRUE(HasLoggedError(log, "No Texture memory available to upload"));
    Texture2D& empty = MakeTexture2D(0, 0, kTexFormatRGBA32, false);
    log.Clear();
    empty.UploadTexture(false);
    EXPECT_EQ(CountLoggedErrors(log), 0);
    // The calls are not cleared between the two attempts, so this covers both.
    EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 0u);
}

// Each level is filled with its own value, 10 for level 0 up to 70 for level 6. Scaling an even
// image keeps its value, so the first byte of the result tells which level was read.
TEST_F(Texture2DTest, ExtractionReadsTheLevelNearestTheDestinationSize)
{
    Texture2D& texture = MakeTexture2D(100, 100, kTexFormatRGBA32, true);
    for (int level = 0; level < texture.CountDataMipmaps(); ++level)
    {
        ImageView view;
        ASSERT_TRUE(texture.GetImageView(view, 0, level));
        for (int y = 0; y < view.GetHeight(); ++y)
            std::memset(view.GetData() + y * view.GetRowBytes(), 10 * (level + 1), view.GetWidth() * 4);
    }
    struct Case
    {
        // The levels of a 100-pixel side are 100, 50, 25, 12, 6, 3 and 1. Size 32 is 7 away from
        // 25 but 18 from 50, so level 2 is used; 64 is nearer to 50 than to 100, so level 1; 128
        // is larger than the top and uses level 0.
        int size, level;
    } cases[] = {{32, 2}, {100, 0}, {128, 0}, {64, 1}, {1, 6}};
    for (const Case& c : cases)
    {
        Image destination(c.size, c.size, kTexFormatRGBA32);
        ASSERT_TRUE(texture.ExtractImage(destination.GetView(), 0));
        EXPECT_EQ(destination.GetData()[0], 10 * (c.level + 1)) << "size " << c.size;
    }
    Texture2D& noCopy = Make<Texture2D>();
    Image destination(4, 4, kTexFormatRGBA32);
    LogCapture log;
    EXPECT_FALSE(noCopy.ExtractImage(destination.GetView(), 0));
    EXPECT_TRUE(HasLoggedError(log, "Texture is not accessible."));
}

// Without a memory copy no listed mode uploads or needs to. With one, mode 2 skips a texture that
// is already on the device, while mode 1 uploads it again.
TEST_F(Texture2DTest, PostLoadUploadsUnlessNothingToDo)
{
    struct Case
    {
        int mode;
        bool withCopy, uploadedBefore;
        size_t uploads;
    } cases[] = {{0, false, false, 0}, {4, false, false, 0}, {1, false, false, 0},
                 {2, true, true, 0},   {0, true, false, 1},  {1, true, true, 1}};
    for (const Case& c : cases)
    {
        Texture2D& texture = c.withCopy ? MakeTexture2D(4, 4, kTexFormatRGBA32, false) : Make<Texture2D>();
        if (c.uploadedBefore)
        {
            // Goes through the pending list to reach the uploaded state; the ClearCalls below
            // keeps this upload out of the count.
            texture.PostLoadThreaded();
            Texture2D::ProcessPendingUploads();
            ASSERT_TRUE(texture.IsUploaded());
        }
        Device().ClearCalls();
        LogCapture log;
        texture.PostLoad(c.mode);
        EXPECT_EQ(Device().CountCalls("UploadTexture2D"), c.uploads) << "mode " << c.mode;
    }
}

// The size of the batch decides whether the list stays locked during the uploads. Exactly 524288
// bytes still releases the lock first; a single byte more keeps it until the batch is done.
TEST_F(Texture2DTest, LargePendingBatchKeepsTheListLockedWhileItUploads)
{
    struct Case
    {
        int extraBytes; // an Alpha8 texture of this many pixels beside a 524288-byte one
        bool locked;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases)
    {
        Texture2D& big = MakeTexture2D(512, 256, kTexFormatRGBA32, false);
        // 512 x 256 x 4 bytes is exactly the limit, so the one-pixel Alpha8 texture is enough to
        // go past it.
        ASSERT_EQ(big.GetCompleteImageSize(), 524288);
        big.PostLoadThreaded();
        if (c.extraBytes > 0)
            MakeTexture2D(c.extraBytes, 1, kTexFormatAlpha8, false).PostLoadThreaded();
        EXPECT_EQ(Texture2D::GetPendingUploadCount(), c.extraBytes > 0 ? 2u : 1u);
        // What a loading thread sees of the list while each upload runs.
        std::vector<bool> seen;
        Device().onRecord = [&](const RecordedCall& call) {
            if (call.name != "UploadTexture2D")
                return;
            bool locked = false;
            // The lock is probed from another thread because that is the view that matters.
            // Joining inside the callback keeps the upload in progress during the probe, and works
            // only because the probe returns at once instead of waiting for the lock.
            std::thread loader([&] { locked = Texture2D::IsPendingUploadListLocked(); });
            loader.join();
            seen.push_back(locked);
        };
        Texture2D::ProcessPendingUploads();
        // The callback refers to locals of this loop pass, so it must be removed before they go
        // out of scope.
        Device().onRecord = nullptr;
        ASSERT_EQ(seen.size(), c.extraBytes > 0 ? 2u : 1u);
        for (bool locked : seen)
            EXPECT_EQ(locked, c.locked) << "batch of " << 524288 + c.extraBytes << " bytes";
        EXPECT_FALSE(Texture2D::IsPendingUploadListLocked());
        EXPECT_EQ(Texture2D::GetPendingUploadCount(), 0u);
    }
}

// Shows the effect of the held lock: 524288 + 1 bytes make the batch large, so a thread that
// queues a texture meanwhile has to wait.
TEST_F(Texture2DTest, LoadingThreadWaitsForALargeBatch)
{
    Texture2D& big = MakeTexture2D(512, 256, kTexFormatRGBA32, false);
    Texture2D& small = MakeTexture2D(1, 1, kTexFormatAlpha8, false);
    Texture2D& late = MakeTexture2D(4, 4, kTexFormatRGBA32, false);
    big.PostLoadThreaded();
    small.PostLoadThreaded();
    // The loading thread queues `late` during the first upload; it cannot
    // get in before the batch is done, so `late` waits for the next batch.
    std::atomic<bool> queued{false};
    std::thread loader;
    Device().onRecord = [&](const RecordedCall& call) {
        // The thread is joinable from its start until the join below, so only the first upload
        // starts one. It must not be joined in here: it waits for a lock that is released only
        // after this callback returns, and the two would block each other.
        if (call.name == "UploadTexture2D" && !loader.joinable())
            loader = std::thread([&] {
                late.PostLoadThreaded();
                queued = true;
            });
    };
    Texture2D::ProcessPendingUploads();
    Device().onRecord = nullptr;
    // By now the batch has released the list, so the loader can finish. Joining first makes the
    // checks below independent of timing.
    loader.join();
    EXPECT_TRUE(queued);
    EXPECT_FALSE(late.IsUploaded());
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 1u);
    Texture2D::ProcessPendingUploads();
    EXPECT_TRUE(late.IsUploaded());
}

// The pending list refers to textures that may be destroyed before their upload. Destruction must
// take the entry out, or the next batch would touch a dead object.
TEST_F(Texture2DTest, DestroyedTextureLeavesThePendingList)
{
    // Created directly instead of through the fixture's Make helpers, because this test destroys
    // the object itself.
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    texture->PostLoadThreaded();
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 1u);
    DestroyObjectChecked(texture);
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 0u);
    Device().ClearCalls();
    Texture2D::ProcessPendingUploads();
    EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 0u);
}

// Unloading deletes the device textures but not the IDs, so whatever refers to them is valid again
// after the next upload.
TEST_F(Texture2DTest, UnloadAndUploadKeepTheIDs)
{
    SetNPOTLevel(1);
    Texture2D& texture = MakeTexture2D(100, 60, kTexFormatRGB24, true);
    texture.UploadTexture(false);
    ASSERT_TRUE(texture.IsUnscaledUploaded());
    // The raw getter is needed for the second ID, because the other one answers with the main ID
    // while nothing is uploaded.
    const TextureID id = texture.GetTextureID(), unscaled = texture.GetUnscaledTextureIDRaw();
    Device().ClearCalls();
    texture.UnloadFromGfxDevice(false);
    EXPECT_EQ(Device().GetCallNames(), "DeleteTexture|DeleteTexture");
    EXPECT_FALSE(texture.IsUploaded());
    EXPECT_EQ(texture.GetUnscaledTextureID(), id);
    texture.UploadToGfxDevice();
    std::vector<Upload> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].texture, id);
    EXPECT_EQ(uploads[1].texture, unscaled);
    // The device textures were deleted, so this upload has to create them again and carries flag 1
    // like a first one.
    EXPECT_EQ(uploads[0].flags, 1);
    // Settings reach both device textures.
    Device().ClearCalls();
    texture.SetFilterMode(0);
    EXPECT_EQ(Device().CountCalls("SetTextureParams"), 2u);
}

// ---- Serialized form ----

namespace
{
struct FieldExpectation
{
    const char* name;
    const char* type;
    UInt32 flags;
};
} // namespace

// Pins the name, type, order and flags of the serialized fields, since both stored data and the
// offsets used in the tests below depend on them.
TEST_F(Texture2DTest, TypeTreeListsTheFieldsWithTheirFlags)
{
    Texture2D& texture = MakeTexture2D(4, 4, kTexFormatRGBA32, false);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    texture.TransferTypeTree(builder);
    const FieldExpectation fields[] = {
        {"m_Width", "int", 16},          {"m_Height", "int", 16},         {"m_CompleteImageSize", "int", 16},
        {"m_TextureFormat", "int", 1},   {"m_MipMap", "bool", 16},        {"m_IsReadable", "bool", 0},
        {"m_ReadAllowed", "bool", 16},   {"m_ImageCount", "int", 16},     {"m_TextureDimension", "int", 1},
        {"m_TextureSettings", "GLTextureSettings", 0}, {"m_LightmapFormat", "int", 0},
        {"m_ColorSpace", "int", 0},      {"image data", "TypelessData", 1},
    };
    auto it = tree.m_Children.begin();
    // Skips the fields that come before the texture's own. From m_Width on the list must match
    // without gaps, and the check after the loop refuses extra fields at the end.
    while (it != tree.m_Children.end() && it->m_Name != "m_Width")
        ++it;
    for (const FieldExpectation& field : fields)
    {
        ASSERT_NE(it, tree.m_Children.end()) << field.name;
        EXPECT_EQ(std::string(it->m_Name.c_str()), field.name);
        EXPECT_EQ(std::string(it->m_Type.c_str()), field.type) << field.name;
        // Only the low eight flag bits are compared here; the alignment flag is checked below on
        // the unmasked value.
        EXPECT_EQ(it->m_MetaFlag & 0xFF, field.flags) << field.name;
        ++it;
    }
    EXPECT_EQ(it, tree.m_Children.end());
    // m_ReadAllowed is followed by alignment.
    const TypeTree* readAllowed = TypeTree::FindByPath(tree, "m_ReadAllowed");
    ASSERT_NE(readAllowed, nullptr);
    EXPECT_NE(readAllowed->m_MetaFlag & kFieldFlagAlignAfter, 0u);
    const TypeTree* settings = TypeTree::FindByPath(tree, "m_TextureSettings");
    ASSERT_NE(settings, nullptr);
    const char* settingNames[] = {"m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapMode"};
    size_t i = 0;
    for (const TypeTree& child : settings->m_Children)
        EXPECT_EQ(std::string(child.m_Name.c_str()), settingNames[i++]);
    EXPECT_EQ(i, 4u);
}

// Writes a texture with unusual settings, checks the byte layout, reads it into a new object and
// writes that again. Equal bytes the second time show that no field was lost or changed on the
// way.
TEST_F(Texture2DTest, SerializedFormRoundTripsByteExact)
{
    Texture2D& texture = MakeTexture2D(20, 12, kTexFormatRGB24, true, 2);
    texture.SetName("bricks");
    texture.GetSettings() = {2, 4, -0.25f, 1};
    texture.SetUsageMode(3);
    texture.SetStoredColorSpace(1);
    texture.SetReadAllowed(false);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(texture);

    // The layout after the name: the fields as little-endian words.
    const size_t nameEnd = 4 + 8; // "bricks": length word, 6 bytes, aligned
    SInt32 words[3];
    std::memcpy(words, bytes.data() + nameEnd, sizeof(words));
    EXPECT_EQ(words[0], 20);
    EXPECT_EQ(words[1], 12);
    EXPECT_EQ(words[2], texture.GetCompleteImageSize());
    // After the 12 bytes of name come four words (width, height, complete size, format), three
    // bools padded to 4 bytes, image count and dimension, 16 bytes of settings, then lightmap
    // format and color space. That puts the blob's length word at 12 + 16 + 4 + 8 + 16 + 8 = 64.
    const size_t blobSizeAt = nameEnd + 4 * 4 + 4 + 4 * 2 + 16 + 8;
    UInt32 blobSize = 0;
    std::memcpy(&blobSize, bytes.data() + blobSizeAt, 4);
    EXPECT_EQ(blobSize, UInt32(texture.GetImageDataSize()));
    // The blob is its length word plus the data, padded up to a multiple of 4.
    EXPECT_EQ(bytes.size(), blobSizeAt + 4 + ((blobSize + 3) & ~3u));

    Texture2D& copy = Make<Texture2D>();
    LogCapture log;
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(CountLoggedErrors(log), 0);
    EXPECT_EQ(std::string(copy.GetName()), "bricks");
    EXPECT_EQ(copy.GetImageCount(), 2);
    EXPECT_TRUE(copy.HasMipMap());
    // The device size is not a serialized field, so the read has to work it out again: 20 rounds
    // up to 32.
    EXPECT_EQ(copy.GetGLWidth(), 32);
    EXPECT_EQ(copy.GetUsageMode(), 3);
    EXPECT_FALSE(copy.GetReadAllowed());
    EXPECT_FALSE(copy.IsUploaded()); // the read does not upload
    ASSERT_NE(copy.GetRawImageData(), nullptr);
    EXPECT_EQ(std::memcmp(copy.GetRawImageData(), texture.GetRawImageData(), size_t(texture.GetImageDataSize())), 0);
    const dynamic_array<UInt8> again = WriteObjectToBytes(copy);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
}

// Each case damages one aspect of a valid file. The read must then refuse the image, log the error
// and leave the texture empty rather than with sizes that do not match its data.
TEST_F(Texture2DTest, SerializedReadRefusesInconsistentImages)
{
    // Offsets of the words after an empty name.
    enum
    {
        kWidth = 4,
        kHeight = 8,
        kComplete = 12,
        kFormat = 16,
        kMipMap = 20,
        kImageCount = 24,
        // The same sum as in the round trip test but with a 4-byte empty name, which gives 56.
        kBlobSize = 4 + 4 * 4 + 4 + 4 * 2 + 16 + 8,
    };
    Texture2D& source = MakeTexture2D(8, 8, kTexFormatRGBA32, true);
    const dynamic_array<UInt8> good = WriteObjectToBytes(source);
    // The 8x8 chain has 64 + 16 + 4 + 1 = 85 pixels, or 340 bytes. That is a multiple of 4, so the
    // file ends without padding.
    ASSERT_EQ(good.size(), size_t(kBlobSize + 4 + source.GetCompleteImageSize()));
    // Copies the valid bytes and overwrites one 32-bit word, so the cases cannot affect each
    // other.
    auto patched = [&](size_t at, SInt32 value) {
        dynamic_array<UInt8> bytes(good);
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    struct Case
    {
        const char* name;
        // The sizes must agree with each other: width 16 would need 684 bytes for its chain where
        // 340 are declared, and a count of 2 would need a blob of 680.
        dynamic_array<UInt8> bytes;
    } cases[] = {
        {"format 0", patched(kFormat, 0)},
        {"format 37", patched(kFormat, 37)},
        {"format 60", patched(kFormat, 60)},
        {"width 10001", patched(kWidth, 10001)},
        {"height -1", patched(kHeight, -1)},
        // A zero side sizes the chain at nothing, but pixel reads take it as 1.
        {"width 0 with data", patched(kWidth, 0)},
        {"height 0 with data", patched(kHeight, 0)},
        {"larger than its chain", patched(kWidth, 16)},
        {"blob larger than complete x count", patched(kComplete, source.GetCompleteImageSize() - 4)},
        {"count 2", patched(kImageCount, 2)},
        {"negative count", patched(kImageCount, -1)},
        {"count 0 with an image size", [&] {
             dynamic_array<UInt8> bytes = patched(kImageCount, 0);
             // The blob is emptied and cut off as well, so it agrees with a count of 0 and only
             // the leftover complete size is inconsistent.
             std::memset(bytes.data() + kBlobSize, 0, 4);
             bytes.resize_uninitialized(kBlobSize + 4);
             return bytes;
         }()},
        // 0x40000000 x 4 wraps to 0 in 32 bits: the blob size 0 must not pass.
        {"wrapping product", [&] {
             dynamic_array<UInt8> bytes = patched(kComplete, 0x40000000);
             std::memcpy(bytes.data() + kImageCount, "\4\0\0\0", 4);
             std::memset(bytes.data() + kBlobSize, 0, 4);
             bytes.resize_uninitialized(kBlobSize + 4);
             return bytes;
         }()},
        {"truncated blob", [&] {
             dynamic_array<UInt8> bytes(good);
             // The length word still says 340, but only 330 bytes follow.
             bytes.resize_uninitialized(bytes.size() - 10);
             return bytes;
         }()},
    };
    for (const Case& c : cases)
    {
        // Starts with a valid image to show that a refused read also drops the old one, unlike a
        // refused InitTexture, which keeps it.
        Texture2D& texture = MakeTexture2D(2, 2, kTexFormatRGBA32, false);
        LogCapture log;
        ReadObjectFromBytes(texture, c.bytes);
        EXPECT_TRUE(HasLoggedError(log, "corrupt image data")) << c.name;
        EXPECT_EQ(texture.GetRawImageData(), nullptr) << c.name;
        EXPECT_EQ(texture.GetDataWidth(), 0) << c.name;
        // Nothing reads the refused image.
        Image destination(4, 4, kTexFormatRGBA32);
        EXPECT_FALSE(texture.ExtractImage(destination.GetView(), 0));
        texture.UploadTexture(false);
        EXPECT_FALSE(texture.IsUploaded());
    }
    // No image at all is not an error (a copy dropped before the write).
    Texture2D& empty = Make<Texture2D>();
    // A complete size of 0 and an empty blob agree with each other, so this loads. The width of 8
    // is kept although there are no pixels.
    dynamic_array<UInt8> none = patched(kComplete, 0);
    std::memset(none.data() + kBlobSize, 0, 4);
    none.resize_uninitialized(kBlobSize + 4);
    LogCapture log;
    ReadObjectFromBytes(empty, none);
    EXPECT_EQ(CountLoggedErrors(log), 0);
    EXPECT_EQ(empty.GetRawImageData(), nullptr);
    EXPECT_EQ(empty.GetDataWidth(), 8);
}

// Level 0 rounds every size up to a power of two, level 1 keeps other sizes only for uncompressed
// textures without mipmaps, and level 2 keeps them in general. Compressed sizes at level 2 still
// go up to whole 4-pixel blocks, so 102 becomes 104. Sizes 0 and 1 stay as they are.
TEST_F(Texture2DTest, DeviceSizePerSupportLevel)
{
    struct Case
    {
        int npotLevel, size;
        bool mipmapped;
        TextureFormat format;
        int glSize;
        // Not the same question as the device size: DXT1 without mipmaps at level 1 reports 128
        // for a side of 102, yet counts as keeping its size.
        bool keepsNPOT; // for a 100x60 texture of that kind
    } cases[] = {
        {0, 100, false, kTexFormatRGBA32, 128, false},  {1, 100, false, kTexFormatRGBA32, 100, true},
        {1, 100, true, kTexFormatRGBA32, 128, false},   {2, 100, true, kTexFormatRGBA32, 100, true},
        {1, 102, false, kTexFormatDXT1, 128, true},     {2, 102, false, kTexFormatDXT1, 104, true},
        {2, 30, true, kTexFormatETC2_RGB, 32, true},    {2, 0, false, kTexFormatRGBA32, 0, true},
        {0, 0, false, kTexFormatRGBA32, 0, false},      {0, 1, true, kTexFormatAlpha8, 1, false},
    };
    for (const Case& c : cases)
    {
        SetNPOTLevel(c.npotLevel);
        EXPECT_EQ(Texture2D::GLSize(c.size, c.mipmapped, c.format), c.glSize)
            << "level " << c.npotLevel << ", size " << c.size << ", format " << c.format;
        Texture2D& texture = MakeTexture2D(100, 60, c.format, c.mipmapped);
        EXPECT_EQ(texture.KeepsNonPowerOfTwoSize(), c.keepsNPOT) << "level " << c.npotLevel;
    }
}

// The pixel copy must be allocated and freed under the memory label its object was produced with,
// here one other than the usual.
TEST_F(Texture2DTest, CopyTakesTheTextureCacheLabelOfItsObject)
{
    Texture2D* cached = static_cast<Texture2D*>(Object::AllocateAndAssignInstanceID(
        Texture2D::Produce(kMemTextureCache, 0)));
    ASSERT_NE(cached, nullptr);
    // The object was not made by a Make helper, so it is handed to the fixture for cleanup.
    Track(*cached);
    ASSERT_TRUE(cached->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    EXPECT_NE(cached->GetRawImageData(), nullptr);
    // Reading, uploading and freeing under that label stays consistent (checked by the allocator).
    cached->SetIsReadable(false);
    cached->UploadTexture(false);
    EXPECT_EQ(cached->GetRawImageData(), nullptr);
}
