// The camera component: its fields and their bytes, defaults, consistency
// clamps, targets, manager membership, render decisions, its messages and
// the camera services it installs.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Camera/CameraViewsInstall.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeNameRegistry.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/RenderTexture.h"

using cameratest::CameraFixture;

namespace
{
class CameraTest : public CameraFixture
{
protected:
    // Sets only the size, which is what the aspect and pixel-rectangle checks depend on.
    RenderTexture& MakeTexture(int width, int height)
    {
        RenderTexture& texture = MakeObject<RenderTexture>();
        texture.SetWidth(width);
        texture.SetHeight(height);
        return texture;
    }
};

using cameratest::TreeFields;

// Copies the bytes out instead of casting the pointer, so the offset needs no alignment. The
// offset is not checked: the caller must make sure that four bytes remain after it.
float FloatAt(const dynamic_array<UInt8>& bytes, size_t at)
{
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

UInt32 UIntAt(const dynamic_array<UInt8>& bytes, size_t at)
{
    UInt32 value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// The bytes of the camera's own fields (after the behaviour part).
constexpr size_t kCameraFieldBytes = 92;

// A file of the older layout: the orthographic flag under its former name.
struct OldCameraFields
{
    // Several values differ from a new camera's reset values, such as size 3 against 5 and mask 5
    // against all bits, so finding them after a load shows that the stored field was read and not
    // the default kept.
    UInt32 clearFlags = 2;
    ColorRGBAf background = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    Rectf viewport = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    float nearClip = 0.5f, farClip = 50.0f, fov = 45.0f;
    bool ortho = true;
    float orthoSize = 3.0f, depth = 2.0f;
    BitField mask = BitField(5u);
    SInt32 path = 1;
    UInt32 display = 0;
    bool hdr = false, occlusion = true;
    float convergence = 10.0f, separation = 0.022f;

    static const char* GetTypeString() { return "Camera"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The struct does not derive from the behaviour class, so it writes that part by hand: an
        // empty game object reference of two ints, the enabled byte and its padding, 12 bytes in
        // front of the camera's own fields.
        UInt8 enabled = 1;
        SInt32 gameObject[2] = {0, 0};
        transfer.Transfer(gameObject[0], "m_FileID");
        transfer.Transfer(gameObject[1], "m_PathID");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(clearFlags, "m_ClearFlags");
        transfer.Transfer(background, "m_BackGroundColor");
        transfer.Transfer(viewport, "m_NormalizedViewPortRect");
        transfer.Transfer(nearClip, "near clip plane");
        transfer.Transfer(farClip, "far clip plane");
        transfer.Transfer(fov, "field of view");
        transfer.Transfer(ortho, "is ortho graphic");
        transfer.Align();
        transfer.Transfer(orthoSize, "orthographic size");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(mask, "m_CullingMask");
        transfer.Transfer(path, "m_RenderingPath");
        // The target texture reference, written as two zero ints. They take the same 8 bytes as
        // the reference in the current layout, which keeps the later offsets equal.
        SInt32 texture[2] = {0, 0};
        transfer.Transfer(texture[0], "m_FileID");
        transfer.Transfer(texture[1], "m_PathID");
        transfer.Transfer(display, "m_TargetDisplay");
        // The two flags are packed together and aligned once after the second. An align between
        // them would shift the stereo values by four bytes.
        transfer.Transfer(hdr, "m_HDR");
        transfer.Transfer(occlusion, "m_OcclusionCulling");
        transfer.Align();
        transfer.Transfer(convergence, "m_StereoConvergence");
        transfer.Transfer(separation, "m_StereoSeparation");
    }
};
} // namespace

TEST_F(CameraTest, IsDeclaredAsABehaviour)
{
    const ClassInfo* info = FindClassInfo(kCameraClassID);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(IsDerivedFromClassID(kCameraClassID, kBehaviourClassID));
    EXPECT_STREQ(Camera::GetClassStringStatic(), "Camera");
}

// Pins the values a camera has before anything is loaded or set. Other tests here rely on them,
// for instance by picking different values to prove that a field was really transferred.
TEST_F(CameraTest, ANewCameraHasTheResetValuesAndRendersTheWholeTarget)
{
    Camera& camera = MakeCamera();
    EXPECT_EQ(camera.GetClearFlags(), 1u);
    EXPECT_EQ(camera.GetBackgroundColor(), ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f));
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_EQ(camera.GetFieldOfView(), 60.0f);
    EXPECT_EQ(camera.GetNear(), 0.3f);
    EXPECT_EQ(camera.GetFar(), 1000.0f);
    EXPECT_EQ(camera.GetOrthographicSize(), 5.0f);
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_EQ(camera.GetDepth(), 0.0f);
    EXPECT_EQ(camera.GetRenderingPathSetting(), -1);
    EXPECT_EQ(camera.GetTransparencySortMode(), 0);
    EXPECT_EQ(camera.GetTargetDisplay(), 0u);
    EXPECT_FALSE(camera.GetHDR());
    // Constructor values.
    EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera.GetEventMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera.GetCubemapFace(), -1);
    EXPECT_EQ(camera.GetDepthTextureMode(), 0u);
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 1);
    // Without a target texture the camera still has one colour buffer, and it is the device's back
    // buffer rather than an invalid handle.
    EXPECT_TRUE(camera.GetTargetColorBuffers()[0] == device.GetBackBufferColorSurface());
    EXPECT_TRUE(camera.GetTargetDepthBuffer() == device.GetBackBufferDepthSurface());
    EXPECT_TRUE(camera.GetOcclusionCulling());
    EXPECT_EQ(camera.GetStereoSeparation(), 0.022f);
    EXPECT_EQ(camera.GetStereoConvergence(), 10.0f);
    EXPECT_TRUE(camera.IsImplicitProjectionMatrix());
    EXPECT_TRUE(camera.IsImplicitWorldToCameraMatrix());
    EXPECT_TRUE(camera.IsImplicitAspect());
    EXPECT_NE(camera.GetRenderLoopPtr(), nullptr);
    // The aspect follows the 480 x 320 window.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.5f);
    EXPECT_EQ(camera.GetPixelRect(true), Rectf(0, 0, 480, 320));
    EXPECT_TRUE(camera.IsValidToRender());
}

TEST_F(CameraTest, TypeTreeNamesTheSeventeenFieldsInOrderWithTheirFlags)
{
    Camera& camera = MakeObject<Camera>();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    camera.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Type, "Camera");
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> fields = TreeFields(tree);
    ASSERT_GE(fields.size(), 17u);
    // Keeps only the last seventeen entries, so the fields of the behaviour part in front do not
    // matter. The size assertion above has to come first, because stepping back seventeen from the
    // end of a shorter vector would leave its range.
    fields.erase(fields.begin(), fields.end() - 17);
    const std::vector<std::string> expected = {
        "m_ClearFlags:unsigned int:800",
        "m_BackGroundColor:ColorRGBA:800",
        "m_NormalizedViewPortRect:Rectf:0",
        "near clip plane:float:0",
        "far clip plane:float:0",
        "field of view:float:800",
        "orthographic:bool:0",
        "orthographic size:float:0",
        "m_Depth:float:0",
        "m_CullingMask:BitField:0",
        "m_RenderingPath:int:0",
        "m_TargetTexture:PPtr<RenderTexture>:0",
        "m_TargetDisplay:unsigned int:0",
        "m_HDR:bool:0",
        "m_OcclusionCulling:bool:0",
        "m_StereoConvergence:float:0",
        "m_StereoSeparation:float:0",
    };
    EXPECT_EQ(fields, expected);
    // The rectangle carries a version of its own, separate from the camera's version checked
    // above.
    const TypeTree* rect = TypeTree::FindByPath(tree, "m_NormalizedViewPortRect");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->m_Version, 2);
}

TEST_F(CameraTest, FieldsReadBackAsWrittenWithTheirByteLayout)
{
    Camera& source = MakeObject<Camera>();
    RenderTexture& target = MakeTexture(64, 32);
    // All seventeen fields get a value other than the reset one, so a field that is skipped on
    // writing or reading shows up as a difference.
    source.SetClearFlags(3);
    source.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    source.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.5f, 0.25f));
    source.SetNear(0.5f);
    source.SetFar(200.0f);
    source.SetFieldOfView(45.0f);
    source.SetOrthographic(true);
    source.SetOrthographicSize(7.0f);
    source.SetDepth(-1.0f);
    source.SetCullingMask(0x0F0F0F0Fu);
    source.SetRenderingPathSetting(2);
    source.SetTargetTexture(&target);
    source.SetTargetDisplay(3);
    source.SetHDR(true);
    source.SetOcclusionCulling(false);
    source.SetStereoConvergence(12.0f);
    source.SetStereoSeparation(0.05f);

    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    ASSERT_GT(bytes.size(), kCameraFieldBytes);
    // Offsets count from the start of the camera's own fields, found from the end of the data so
    // that the behaviour part's length is irrelevant. The 92 bytes are 48 up to the field of view,
    // 4 for the padded flag, 24 up to the texture reference's end, 4 for the display, 4 for the
    // two padded flags and 8 for stereo. The assertion above keeps this unsigned subtraction from
    // wrapping.
    const size_t at = bytes.size() - kCameraFieldBytes;
    EXPECT_EQ(UIntAt(bytes, at), 3u);
    EXPECT_EQ(FloatAt(bytes, at + 4), 0.25f);
    // The viewport follows 4 bytes of clear flags and 16 of colour; its own 16 bytes put the near
    // plane at 36 and the far plane at 40.
    EXPECT_EQ(FloatAt(bytes, at + 20), 0.1f);
    EXPECT_EQ(FloatAt(bytes, at + 36), 0.5f);    // near
    EXPECT_EQ(FloatAt(bytes, at + 44), 45.0f);   // field of view
    EXPECT_EQ(bytes[at + 48], 1);                // orthographic, then 3 bytes of align
    EXPECT_EQ(FloatAt(bytes, at + 52), 7.0f);
    EXPECT_EQ(UIntAt(bytes, at + 60), 0x0F0F0F0Fu);
    EXPECT_EQ(UIntAt(bytes, at + 64), 2u);
    EXPECT_EQ(UIntAt(bytes, at + 76), 3u);       // after the 8-byte reference
    EXPECT_EQ(bytes[at + 80], 1);                // HDR
    EXPECT_EQ(bytes[at + 81], 0);                // occlusion culling, then align
    EXPECT_EQ(FloatAt(bytes, at + 84), 12.0f);
    EXPECT_EQ(FloatAt(bytes, at + 88), 0.05f);

    Camera& copy = MakeObject<Camera>();
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(copy.GetClearFlags(), 3u);
    EXPECT_EQ(copy.GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.5f, 0.25f));
    EXPECT_EQ(copy.GetFar(), 200.0f);
    EXPECT_TRUE(copy.GetOrthographic());
    EXPECT_EQ(copy.GetDepth(), -1.0f);
    EXPECT_EQ(copy.GetRenderingPathSetting(), 2);
    // The stored reference has to resolve to the very same texture object, not to an equal copy.
    EXPECT_EQ(copy.GetTargetTexture(), &target);
    EXPECT_EQ(copy.GetTargetDisplay(), 3u);
    EXPECT_TRUE(copy.GetHDR());
    EXPECT_FALSE(copy.GetOcclusionCulling());
    EXPECT_EQ(copy.GetStereoSeparation(), 0.05f);
    // Writing the copy again covers the fields without a getter check above, such as the near
    // plane and the field of view, and also requires the padding bytes to be the same on each
    // write.
    const dynamic_array<UInt8> again = WriteObjectToBytes(copy);
    EXPECT_EQ(std::vector<UInt8>(again.begin(), again.end()), std::vector<UInt8>(bytes.begin(), bytes.end()));
}

TEST_F(CameraTest, AnOldFileWithTheFormerOrthographicNameLoads)
{
    // Checks the rename entry on its own first: looking up the current name has to give exactly
    // one former name, the one that OldCameraFields writes.
    const std::vector<const char*> stored = GetRenamedFieldNames("Camera", "orthographic");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_STREQ(stored[0], "is ortho graphic");

    OldCameraFields old;
    Camera& camera = MakeObject<Camera>();
    const dynamic_array<UInt8> oldBytes = WriteToBytes(old);
    ReadObjectFromBytes(camera, oldBytes);
    EXPECT_TRUE(camera.GetOrthographic());
    EXPECT_EQ(camera.GetOrthographicSize(), 3.0f);
    EXPECT_EQ(camera.GetCullingMask(), 5u);
    // The old and the current layout differ in the field's name only, so saving the loaded camera
    // must give back identical bytes, the handwritten behaviour part included. The old values lie
    // inside the limits of the consistency check, so clamping cannot change them.
    const dynamic_array<UInt8> newBytes = WriteObjectToBytes(camera);
    EXPECT_EQ(std::vector<UInt8>(newBytes.begin(), newBytes.end()), std::vector<UInt8>(oldBytes.begin(), oldBytes.end()));
}

// The path is clamped to -1..2. The near plane has a minimum of 0.01 in perspective, while an
// orthographic camera keeps a negative one; NaN becomes 0.01 in both. The far plane is corrected
// after the near plane and ends up at least 0.01 beyond it: near 0.01 with far 0.005 gives 0.02,
// and near 0.3 with far NaN gives 0.31.
TEST_F(CameraTest, ConsistencyCheckClampsPathNearAndFar)
{
    struct Case
    {
        const char* what;
        bool ortho;
        int path;
        float nearClip, farClip;
        int pathOut;
        float nearOut, farOut;
    };
    const Case cases[] = {
        {"path above 2", false, 7, 0.3f, 1000.0f, 2, 0.3f, 1000.0f},
        {"path below -1", false, -5, 0.3f, 1000.0f, -1, 0.3f, 1000.0f},
        {"perspective near 0", false, 1, 0.0f, 1000.0f, 1, 0.01f, 1000.0f},
        {"orthographic near -10 kept", true, 1, -10.0f, 1000.0f, 1, -10.0f, 1000.0f},
        {"far below near + 0.01", false, 0, 0.01f, 0.005f, 0, 0.01f, 0.02f},
        {"perspective near NaN", false, 1, std::nanf(""), 10.0f, 1, 0.01f, 10.0f},
        {"orthographic near NaN", true, 1, std::nanf(""), 10.0f, 1, 0.01f, 10.0f},
        {"far NaN", false, 1, 0.3f, std::nanf(""), 1, 0.3f, 0.31f},
    };
    for (const Case& c : cases)
    {
        // A new camera for each case, so no clamped value carries over into the next one.
        Camera& camera = MakeObject<Camera>();
        camera.SetOrthographic(c.ortho);
        camera.SetRenderingPathSetting(c.path);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        // The setters store what they are given; the limits apply only when this check runs.
        camera.CheckConsistency();
        EXPECT_EQ(camera.GetRenderingPathSetting(), c.pathOut) << c.what;
        EXPECT_FLOAT_EQ(camera.GetNear(), c.nearOut) << c.what;
        EXPECT_FLOAT_EQ(camera.GetFar(), c.farOut) << c.what;
    }
}

TEST_F(CameraTest, JoiningTheManagerFilesItAndTheDepthOrdersTheList)
{
    Camera& a = MakeCamera(Vector3f(1, 2, 3));
    Camera& b = MakeCamera();
    // Joining the manager records the current position as the last one. A camera that starts at
    // (1, 2, 3) therefore reports no velocity, instead of a jump from the origin.
    EXPECT_EQ(a.GetLastPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(a.GetVelocity(), Vector3f(0, 0, 0));
    // The depth changes after both cameras have joined, so the manager has to reorder its list: b
    // with -1 now comes before a with 0.
    b.SetDepth(-1.0f);
    const CameraManager::CameraList& list = GetCameraManager().GetOnscreenCameras();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(static_cast<Camera*>(list[0]), &b);
    EXPECT_EQ(static_cast<Camera*>(list[1]), &a);
    a.SetEnabled(false);
    EXPECT_EQ(GetCameraManager().GetOnscreenCameras().size(), 1u);
}

TEST_F(CameraTest, ATargetDisplayThatDoesNotExistDisablesTheCamera)
{
    Camera& single = MakeCamera();
    // The display is checked on enabling, so the camera is switched off first, given its display
    // and switched on again. With one display, index 1 does not exist: the camera ends up disabled
    // and outside the manager's lists.
    single.SetEnabled(false);
    single.SetTargetDisplay(1);
    single.SetEnabled(true);
    EXPECT_FALSE(single.GetEnabled());
    EXPECT_FALSE(single.IsAddedToManager());

    // With two displays the same index 1 is valid, so the same sequence leaves the camera enabled.
    UseScreen(2, false);
    Camera& second = MakeCamera();
    second.SetEnabled(false);
    second.SetTargetDisplay(1);
    second.SetEnabled(true);
    EXPECT_TRUE(second.GetEnabled());
}

// The returned flag does not say whether something changed. It is false when the target is the
// plain back buffer with one colour surface, and true for a texture even when the call repeats the
// current target.
TEST_F(CameraTest, TargetBuffersMoveTheCameraBetweenItsListsOnlyWhenTheyChange)
{
    Camera& camera = MakeCamera();
    RenderTexture& texture = MakeTexture(128, 64);
    CameraManager& manager = GetCameraManager();

    // Already on the back buffer: nothing changes.
    camera.SetTargetTexture(nullptr);
    const RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    EXPECT_FALSE(camera.SetTargetBuffers(nullptr, 1, &back, device.GetBackBufferDepthSurface(), nullptr));
    EXPECT_EQ(manager.GetOnscreenCameras().size(), 1u);

    const RenderSurfaceHandle color = texture.GetColorSurfaceHandle();
    EXPECT_TRUE(camera.SetTargetBuffers(&texture, 1, &color, texture.GetDepthSurfaceHandle(), nullptr));
    // The camera has to leave the on-screen list as it enters the off-screen one. Being in both
    // would draw it twice, being in neither would drop it.
    EXPECT_EQ(manager.GetOnscreenCameras().size(), 0u);
    ASSERT_EQ(manager.GetOffscreenCameras().size(), 1u);
    EXPECT_EQ(camera.GetPixelRect(true), Rectf(0, 0, 128, 64));
    // The same texture again answers true at once.
    EXPECT_TRUE(camera.SetTargetBuffers(&texture, 1, &color, texture.GetDepthSurfaceHandle(), nullptr));

    // The current off-screen camera stays current while it keeps a texture.
    manager.SetCurrentCamera(&camera);
    RenderTexture& other = MakeTexture(32, 32);
    // Switching from one texture to another must not lose the current camera, even though the
    // target changes while it is current.
    camera.SetTargetTexture(&other);
    EXPECT_EQ(manager.GetCurrentCamera(), &camera);
    // Back to the screen: false.
    EXPECT_FALSE(camera.SetTargetBuffers(nullptr, 1, &back, device.GetBackBufferDepthSurface(), nullptr));
    EXPECT_EQ(manager.GetOnscreenCameras().size(), 1u);
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 1);
}

TEST_F(CameraTest, MoreTargetBuffersThanTheCameraHoldsAreCut)
{
    Camera& camera = MakeCamera();
    RenderSurfaceHandle colors[6];
    // All six handles are valid, so only the camera's limit of four can shorten the list.
    for (RenderSurfaceHandle& color : colors)
        color = device.GetBackBufferColorSurface();
    EXPECT_TRUE(camera.SetTargetBuffers(nullptr, 6, colors, device.GetBackBufferDepthSurface(), nullptr));
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 4);
    // A negative count is treated as zero and also clears the slots, so no handle of the previous
    // call stays behind in slot 0. A null array gives zero as well, whatever count comes with it.
    camera.SetTargetBuffers(nullptr, -3, colors, device.GetBackBufferDepthSurface(), nullptr);
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 0);
    EXPECT_FALSE(camera.GetTargetColorBuffers()[0].IsValid());
    camera.SetTargetBuffers(nullptr, 2, nullptr, device.GetBackBufferDepthSurface(), nullptr);
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 0);
}

TEST_F(CameraTest, ValidToRenderNeedsAVisibleViewportAndAProperFrustum)
{
    struct Case
    {
        const char* what;
        Rectf viewport;
        bool ortho;
        float nearClip, farClip, fov, size;
        bool valid;
    };
    // The viewport has to overlap the unit square with some area: one that starts at x = 1 or ends
    // at x = 0 only touches the edge and fails. A negative near plane is fine in orthographic
    // projection only. The NaN case matters because comparisons with NaN are false, so a test
    // written as a rejection, such as far <= near, would let it through.
    const Case cases[] = {
        {"defaults", Rectf(0, 0, 1, 1), false, 0.3f, 1000.0f, 60.0f, 5.0f, true},
        {"viewport from x = 1", Rectf(1, 0, 1, 1), false, 0.3f, 1000.0f, 60.0f, 5.0f, false},
        {"viewport left of 0", Rectf(-1, 0, 1, 1), false, 0.3f, 1000.0f, 60.0f, 5.0f, false},
        {"viewport above 1", Rectf(0, 1, 1, 1), false, 0.3f, 1000.0f, 60.0f, 5.0f, false},
        {"width 0", Rectf(0, 0, 0, 1), false, 0.3f, 1000.0f, 60.0f, 5.0f, false},
        {"height 0", Rectf(0, 0, 1, 0), false, 0.3f, 1000.0f, 60.0f, 5.0f, false},
        {"near = far", Rectf(0, 0, 1, 1), false, 5.0f, 5.0f, 60.0f, 5.0f, false},
        {"perspective near 0", Rectf(0, 0, 1, 1), false, 0.0f, 10.0f, 60.0f, 5.0f, false},
        {"field of view 0", Rectf(0, 0, 1, 1), false, 0.3f, 10.0f, 0.0f, 5.0f, false},
        {"orthographic size 0", Rectf(0, 0, 1, 1), true, 0.3f, 10.0f, 60.0f, 0.0f, false},
        {"orthographic near -1", Rectf(0, 0, 1, 1), true, -1.0f, 10.0f, 60.0f, 2.0f, true},
        {"NaN far", Rectf(0, 0, 1, 1), false, 0.3f, std::nanf(""), 60.0f, 5.0f, false},
    };
    for (const Case& c : cases)
    {
        // The consistency check is deliberately not called here: it would move near 0 to 0.01 and
        // separate equal near and far planes, and the invalid cases would turn valid.
        Camera& camera = MakeObject<Camera>();
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetOrthographic(c.ortho);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.SetFieldOfView(c.fov);
        camera.SetOrthographicSize(c.size);
        EXPECT_EQ(camera.IsValidToRender(), c.valid) << c.what;
    }
}

TEST_F(CameraTest, RenderingPathFollowsSettingsCapsAndProjection)
{
    struct Case
    {
        const char* what;
        int setting, player;
        bool ortho, deferredCaps, renderTextures;
        int shaderLevel;
        int path;
    };
    // Paths are 0 vertex lit, 1 forward and 2 deferred, and setting -1 takes the player's.
    // Deferred needs its caps, render textures and a perspective camera, otherwise it becomes
    // forward. Forward on shader level 10 drops to vertex lit. A player value out of range, here
    // 9, counts as forward.
    const Case cases[] = {
        {"forward", 1, 2, false, true, true, 30, 1},
        {"player's deferred", -1, 2, false, true, true, 30, 2},
        {"deferred without caps", 2, 1, false, false, true, 30, 1},
        {"deferred orthographic", 2, 1, true, true, true, 30, 1},
        {"deferred without render textures", 2, 1, false, true, false, 30, 1},
        {"forward on a low shader level", 1, 1, false, true, true, 10, 0},
        {"vertex lit", 0, 1, false, true, true, 30, 0},
        {"player's path out of range", -1, 9, false, true, true, 30, 1},
    };
    for (const Case& c : cases)
    {
        Camera& camera = MakeObject<Camera>();
        camera.SetRenderingPathSetting(c.setting);
        camera.SetOrthographic(c.ortho);
        queries.renderingPath = c.player;
        SetCameraSettings(queries);
        // The caps are global, so each case sets all three of them and does not depend on what the
        // case before left behind.
        gGraphicsCaps.hasDeferredLighting = c.deferredCaps;
        gGraphicsCaps.hasRenderToTexture = c.renderTextures;
        gGraphicsCaps.shaderLevel = c.shaderLevel;
        EXPECT_EQ(static_cast<int>(camera.GetRenderingPath()), c.path) << c.what;
    }
}

TEST_F(CameraTest, HDRIntermediateTargetsAndDirectRendering)
{
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.hasDeferredLighting = true;
    for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
        supported = true;
    Camera& camera = MakeCamera();
    camera.SetRenderingPathSetting(1);

    EXPECT_FALSE(camera.CalculateUsingHDR());
    camera.SetHDR(true);
    EXPECT_TRUE(camera.CalculateUsingHDR());
    // Four samples rule out HDR in forward rendering, but not in deferred, which is why the same
    // settings answer true again after the path is switched to 2.
    queries.antiAliasing = 4;
    SetCameraSettings(queries);
    EXPECT_FALSE(camera.CalculateUsingHDR()); // forward with multisampling
    camera.SetRenderingPathSetting(2);
    EXPECT_TRUE(camera.CalculateUsingHDR());
    EXPECT_TRUE(camera.NeedsIntermediateTarget());
    // Only the device's default HDR format is removed; that alone is enough to turn HDR off,
    // although the camera still requests it.
    gGraphicsCaps.supportsRenderTextureFormat[device.defaultHDRFormat] = false;
    EXPECT_FALSE(camera.CalculateUsingHDR());

    camera.SetRenderingPathSetting(1);
    queries.antiAliasing = 0;
    SetCameraSettings(queries);
    // HDR is still requested here, but without its format it does not count, so nothing forces an
    // intermediate target.
    EXPECT_FALSE(camera.NeedsIntermediateTarget());
    // On the back buffer: direct unless it clears to a skybox or colour.
    EXPECT_FALSE(camera.RendersToBackBufferDirectly(false));
    camera.SetClearFlags(3);
    EXPECT_TRUE(camera.RendersToBackBufferDirectly(false));
    EXPECT_FALSE(camera.RendersToBackBufferDirectly(true));
    // Clear flags 2 would normally rule out direct rendering. With a multisampling device and two
    // samples in the quality settings the answer is still true.
    camera.SetClearFlags(2);
    gGraphicsCaps.hasMultiSample = true;
    queries.antiAliasing = 2;
    SetCameraSettings(queries);
    EXPECT_TRUE(camera.RendersToBackBufferDirectly(false));

    RenderTexture& texture = MakeTexture(16, 16);
    texture.SetAntiAliasing(4);
    camera.SetTargetTexture(&texture);
    EXPECT_FALSE(camera.RendersToBackBufferDirectly(false));
    // Compared with the texture's own getter, so the expectation follows whatever count the
    // texture accepted. In deferred rendering the intermediate target has one sample, whatever the
    // texture has.
    EXPECT_EQ(camera.GetIntermediateTargetAntiAliasing(), texture.GetAntiAliasing());
    camera.SetRenderingPathSetting(2);
    EXPECT_EQ(camera.GetIntermediateTargetAntiAliasing(), 1);
}

TEST_F(CameraTest, StereoNeedsAStereoscopicScreenAndNoTargetTexture)
{
    Camera& camera = MakeCamera();
    EXPECT_FALSE(camera.GetStereoEnabled());
    // The screen alone turns stereo on; no setting of the camera changes between the two checks.
    UseScreen(1, true);
    EXPECT_TRUE(camera.GetStereoEnabled());
    RenderTexture& texture = MakeTexture(8, 8);
    camera.SetTargetTexture(&texture);
    EXPECT_FALSE(camera.GetStereoEnabled());
}

// Every message of the camera, its culling and its render entry.
TEST_F(CameraTest, EveryMessageByExactText)
{
    // The expected texts are compared character by character, spelling included, so a change to a
    // message needs the same change here.
    const std::string kRenderingItself =
        "Attempting to render from a camera that is currently rendering. Create a copy of the camera "
        "(Camear.CopyFrom) if you wish to do this.";
    const std::string kRecursiveCulling = "Recursive culling with the same camera is not possible.";
    const std::string kMultisample =
        "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will render without "
        "HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.";
    const std::string kFormat =
        "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.";
    // The guards are tested from real handlers in the culling and render
    // tests; here their flags stand in for the outer call.
    const auto renderInsideRender = [](Camera& camera) {
        // The results are marked valid, so invalid culling cannot be the reason why nothing is
        // rendered. Render has to return without touching the flag, since clearing it would make
        // the outer render look finished; the lambda resets it itself.
        CameraCullingResults results;
        results.isValid = true;
        camera.SetIsRendering(true);
        camera.Render(results, kRenderFlagSetRenderTarget);
        EXPECT_TRUE(camera.GetIsRendering()) << "the outer render's flag stays";
        camera.SetIsRendering(false);
    };
    const auto cullInsideCull = [](Camera& camera) {
        CameraCullingResults results;
        camera.SetIsCulling(true);
        camera.Cull(results);
        // The refused call must leave the results invalid, so that a caller cannot go on to render
        // from them.
        EXPECT_FALSE(results.isValid);
        camera.SetIsCulling(false);
    };
    // The HDR warnings are given when a camera is loaded, so calling PostLoad directly is enough
    // to provoke them.
    const auto load = [](Camera& camera) { camera.PostLoad(0); };
    const auto updateMissingFlare = [](Camera&) {
        FlareManager& flares = FlareManager::Get();
        // The entry count used as an index is one past the last entry, the smallest index that is
        // out of range however many flares exist.
        flares.UpdateFlare(int(flares.GetEntries().size()), 1, Vector3f(0, 0, 0), false, 1.0f, ColorRGBAf(), 3.0f, 1u,
                           6u);
    };
    struct Case
    {
        const char* what;
        int antiAliasing;
        int path;
        bool formatSupported;
        bool hdr;
        std::function<void(Camera&)> provoke;
        std::vector<std::pair<LogType, std::string>> messages;
    };
    // An empty message list demands silence, as for deferred rendering with multisampling. A
    // sample count of 1 already triggers the multisampling warning, and when both reasons apply,
    // both warnings come, multisampling first.
    const std::vector<Case> cases = {
        {"a render inside its own render", 0, 1, true, false, renderInsideRender, {{kLogTypeWarning, kRenderingItself}}},
        {"culling inside its own culling", 0, 1, true, false, cullInsideCull, {{kLogTypeError, kRecursiveCulling}}},
        {"HDR, forward with multisampling", 2, 1, true, true, load, {{kLogTypeWarning, kMultisample}}},
        {"HDR without an HDR format", 0, 1, false, true, load, {{kLogTypeWarning, kFormat}}},
        {"HDR, both", 1, 1, false, true, load, {{kLogTypeWarning, kMultisample}, {kLogTypeWarning, kFormat}}},
        {"HDR, deferred with multisampling", 2, 2, true, true, load, {}},
        {"a flare index that names no entry", 0, 1, true, false, updateMissingFlare,
         {{kLogTypeError, "Lens flare index out of range"}}},
    };
    gGraphicsCaps.hasDeferredLighting = true;
    gGraphicsCaps.hasRenderToTexture = true;
    for (const Case& c : cases)
    {
        // Written for each case because the table is global: the cases without an HDR format would
        // otherwise affect the ones after them.
        for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
            supported = c.formatSupported;
        queries.antiAliasing = c.antiAliasing;
        SetCameraSettings(queries);
        Camera& camera = MakeCamera();
        camera.SetRenderingPathSetting(c.path);
        camera.SetHDR(c.hdr);
        // Capturing starts after the camera is set up, so only messages from the provoking call
        // are compared.
        LogCapture log;
        c.provoke(camera);
        std::vector<std::pair<LogType, std::string>> seen;
        for (const LogCapture::Entry& entry : log.Entries())
            seen.emplace_back(entry.type, entry.message);
        // Comparing whole lists checks type, text, order and number at once, so an unexpected
        // extra message fails as well.
        EXPECT_EQ(seen, c.messages) << c.what;
        EXPECT_EQ(camera.GetHDR(), c.hdr) << c.what << ": the warnings leave HDR requested";
    }
}

TEST_F(CameraTest, CameraViewsAnswerForRealCameras)
{
    CameraViews& views = GetCameraViews();
    // Both calls must give the same object, which shows that the camera module's views are
    // installed; otherwise the checks below would test some other implementation.
    ASSERT_EQ(&views, &GetCameraModuleViews());
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetHDR(true);
    gGraphicsCaps.hasRenderToTexture = true;
    for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
        supported = true;

    GetCameraManager().SetCurrentCamera(&camera);
    CameraView view;
    ASSERT_TRUE(views.GetCurrentView(view));
    EXPECT_EQ(view.cameraID, camera.GetInstanceID());
    // The window rectangle starts at the origin, while the pixel and render rectangles have the
    // same size shifted by (10, 20).
    EXPECT_EQ(view.windowPixelRect, Rectf(0, 0, 480, 320));
    EXPECT_EQ(view.pixelRect, Rectf(10, 20, 480, 320));
    EXPECT_EQ(view.renderRect, Rectf(10, 20, 480, 320));
    EXPECT_TRUE(CompareApproximately(view.worldToCamera, camera.GetWorldToCameraMatrix(), 1e-9f));
    EXPECT_TRUE(view.hdr);
    EXPECT_FALSE(view.orthographic);

    dynamic_array<SInt32> ids;
    views.GetOnScreenCameras(ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], camera.GetInstanceID());

    const SInt32 id = camera.GetInstanceID();
    Matrix4x4f explicitProjection;
    explicitProjection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    views.SetProjection(id, &explicitProjection);
    // Changing the field of view while an explicit projection is set must not affect the view's
    // projection.
    camera.SetFieldOfView(30.0f);
    ASSERT_TRUE(views.GetView(id, view));
    EXPECT_TRUE(CompareApproximately(view.projection, explicitProjection, 1e-9f));
    // Null returns to the projection built from the camera's own values. It has to use the 30
    // degrees set in the meantime, with aspect 480 / 320 = 1.5.
    views.SetProjection(id, nullptr);
    Matrix4x4f own;
    own.SetPerspective(30.0f, 1.5f, 0.3f, 1000.0f);
    ASSERT_TRUE(views.GetView(id, view));
    EXPECT_TRUE(CompareApproximately(view.projection, own, 1e-6f));

    views.SetNormalizedViewport(id, Rectf(0, 0, 0.5f, 1));
    ASSERT_TRUE(views.GetView(id, view));
    EXPECT_EQ(view.normalizedViewport, Rectf(0, 0, 0.5f, 1));
    // Half the width leaves 240 x 320 pixels, so the implicit aspect falls from 1.5 to 0.75.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 0.75f);

    // The scene's fog mode is the render settings' effective one.
    RenderSettings& settings = MakeObject<RenderSettings>();
    settings.m_Fog = true;
    settings.m_FogMode = 2;
    settings.ApplyFog();
    EXPECT_EQ(views.GetSceneFogMode(), 2);
    // The mode field still holds 2, but with fog off the effective mode is 0. Each change to the
    // fields is followed by ApplyFog before it is read back.
    settings.m_Fog = false;
    settings.ApplyFog();
    EXPECT_EQ(views.GetSceneFogMode(), 0);

    // Objects that are no cameras get the answers of no camera.
    RenderTexture& texture = MakeTexture(4, 4);
    // The view still holds the last camera's values, with HDR on and a half-width viewport, so
    // these checks prove that a failed lookup resets it instead of leaving old data.
    EXPECT_FALSE(views.GetView(texture.GetInstanceID(), view));
    EXPECT_EQ(view.windowPixelRect, Rectf());
    EXPECT_FALSE(view.hdr);
    EXPECT_EQ(view.normalizedViewport, Rectf(0, 0, 1, 1));
}
