// The camera, light and frustum-plane bindings from managed code: settings
// through the camera's own fields and setters, the record members against the
// camera's C++ answers, the main camera, the camera list, the light's clamped
// intensity, the six planes, null receivers and the raised messages.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/Camera/Bindings/CameraScriptBindings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/CameraCalls.h"
#include "ScriptApi/Rendering/GeometryUtility.h"
#include "ScriptApi/Rendering/GeometryUtilityCalls.h"
#include "ScriptApi/Rendering/Light.h"
#include "ScriptApi/Rendering/LightCalls.h"

using managed::Ref;
namespace ec = VelmoEngine::EngineCall;

namespace camerascriptbindingstests
{
// The constructor does the work, and the static object below runs it before main, so the declaring
// functions are in the table before a test starts. Each entry ties a class ID to the function that
// declares the classes of its module.
struct CameraClassesForScripts
{
    CameraClassesForScripts()
    {
        scenetest::TestClassDeclarations().emplace(kTexture2DClassID, &DeclareTexturesClasses);
        scenetest::TestClassDeclarations().emplace(kShaderClassID, &DeclareShadersClasses);
        scenetest::TestClassDeclarations().emplace(kMeshClassID, &DeclareMeshClasses);
        scenetest::TestClassDeclarations().emplace(kCameraClassID, &DeclareCameraClasses);
    }
};
CameraClassesForScripts s_CameraClasses;

using monotest::Raised;
using monotest::RaisedBy;

// Compared with the raised message as a whole, so the text must stay exactly as the binding raises
// it.
const char* const kShortCameraArray = "Passed in array to fill with cameras is to small to hold the number of "
                                      "cameras. Use Camera.allCamerasCount to get the needed size.";

// Gives each test a recording graphics device, a camera manager and helpers that build game
// objects with their script twins. Whatever the helpers make is kept in m_Made and destroyed in
// TearDown, so a test that destroys such an object itself must also take it off that list.
class CameraScriptBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        RegisterCameraScriptBindings();
        // A manager that is already there is used and left standing; TearDown destroys only one
        // that was made here.
        if (GetCameraManagerPtr() == nullptr)
        {
            CreateCameraManager();
            m_MadeManager = true;
        }
        // The pixel sizes expected below follow from this window: a viewport of half width and
        // full height measures 200 by 300.
        GetCameraManager().SetWindowRect(Rectf(0.0f, 0.0f, 400.0f, 300.0f));
    }
    void TearDown() override
    {
        // Objects go newest first, and while the manager still exists, so that the cameras can
        // leave its lists.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectChecked(*it);
        // Deleted after the cameras, because one of them may still have it as its target when a
        // test stops early.
        if (m_Texture != nullptr)
            DeleteObject(m_Texture);
        if (m_MadeManager)
            DestroyCameraManager();
        MonoTest::TearDown();
    }
    Camera& MakeCamera(const char* name, float depth = 0.0f)
    {
        GameObject* go = CreateGameObject(name, "Camera", nullptr);
        m_Made.push_back(go);
        Camera& camera = *go->QueryComponent<Camera>();
        // SetDepth re-lists a camera that the manager already holds, so the new depth counts in
        // the manager's order.
        camera.SetDepth(depth);
        return camera;
    }
    Light& MakeLight()
    {
        GameObject* go = CreateGameObject("Lamp", "Light", nullptr);
        m_Made.push_back(go);
        return *go->QueryComponent<Light>();
    }
    // Gets the script object that stands for an engine object, creating it when there is none yet.
    // The dynamic_cast leaves the reference empty when the twin is not of the class asked for.
    template<class R, class T>
    static Ref<R> TwinOf(T* object)
    {
        return Ref<R>(dynamic_cast<R*>(GetOrCreateScriptingObject(object)));
    }

    // As a member it exists before SetUp and outlives TearDown. Cameras need it that early, since
    // their constructor asks the device for the back buffer surfaces.
    ScopedRecordingGfxDevice m_Device;
    std::vector<GameObject*> m_Made;
    // A test that creates a render texture stores it here at once, so that TearDown deletes it
    // even after a failed assertion.
    RenderTexture* m_Texture = nullptr;
    // True only when SetUp created the manager, which makes this fixture its owner.
    bool m_MadeManager = false;
};

TEST_F(CameraScriptBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    // The counts fix the size of each table, so a row added or dropped in the script API has to be
    // followed here.
    EXPECT_EQ(std::size(ec::kCameraCalls), 30u);
    EXPECT_EQ(std::size(ec::kLightCalls), 4u);
    EXPECT_EQ(std::size(ec::kGeometryUtilityCalls), 1u);
    // Index 29 is the last of the 30 rows, so this fixes the end of the table as well as its size.
    EXPECT_STREQ(ec::kCameraCalls[29].name, "VelmoEngine.Camera::GetAllCameras");
    EXPECT_STREQ(ec::kGeometryUtilityCalls[0].name, "VelmoEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes");
    // The spans give three arrays of different lengths one type, so a single loop can walk them
    // all.
    for (std::span<const ec::CallRow> table : {std::span<const ec::CallRow>(ec::kCameraCalls),
                                               std::span<const ec::CallRow>(ec::kLightCalls),
                                               std::span<const ec::CallRow>(ec::kGeometryUtilityCalls)})
        for (const ec::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            // A null signature means that nothing was registered under the row's name. The
            // assertion stops the test before the pointer is read.
            ASSERT_NE(signature, nullptr);
            // The type_info objects are compared by value: equal types need not share one address.
            EXPECT_TRUE(*signature == *row.signature);
        }
}

TEST_F(CameraScriptBindingsTest, SettingsReachTheCameraFields)
{
    Camera& camera = MakeCamera("Settings");
    Ref<VelmoEngine::Camera> script = TwinOf<VelmoEngine::Camera>(&camera);
    script->set_fieldOfView(40.0f);
    script->set_nearClipPlane(0.5f);
    script->set_farClipPlane(250.0f);
    script->set_orthographicSize(7.0f);
    script->set_eventMask(0x30);
    script->set_clearFlags(kCameraClearDepthOnly);
    script->set_transparencySortMode(2);
    script->set_useOcclusionCulling(false);
    script->set_backgroundColor(VelmoEngine::Color(0.1f, 0.2f, 0.3f, 0.4f));
    // The field of view is read on both sides, which tells a setter that did not reach the camera
    // from a getter that answers wrongly.
    EXPECT_EQ(camera.GetFieldOfView(), 40.0f);
    EXPECT_EQ(script->get_fieldOfView(), 40.0f);
    EXPECT_EQ(script->get_nearClipPlane(), 0.5f);
    EXPECT_EQ(script->get_farClipPlane(), 250.0f);
    EXPECT_EQ(camera.GetOrthographicSize(), 7.0f);
    EXPECT_EQ(script->get_eventMask(), 0x30);
    EXPECT_EQ(script->get_clearFlags(), int32_t(kCameraClearDepthOnly));
    EXPECT_EQ(camera.GetTransparencySortMode(), 2);
    EXPECT_FALSE(camera.GetOcclusionCulling());
    const ColorRGBAf& background = camera.GetBackgroundColor();
    // Exact comparison is right here, because the four channels are only copied and never
    // computed.
    EXPECT_EQ(std::vector<float>({background.r, background.g, background.b, background.a}),
              std::vector<float>({0.1f, 0.2f, 0.3f, 0.4f}));

    camera.SetCullingMask(0x80000001u); // the mask's bits unchanged in a signed int
    camera.SetOrthographic(true);
    // With the top bit set the script sees a negative number, -2147483647, made of the same 32
    // bits.
    EXPECT_EQ(script->get_cullingMask(), int32_t(0x80000001u));
    EXPECT_TRUE(script->get_orthographic());
    // Both spellings of the property have to answer from the one flag set above.
    EXPECT_TRUE(script->get_isOrthoGraphic());
    EXPECT_EQ(script->get_aspect(), camera.GetAspect());
    // No target was set, so the getter must answer null and not make a twin for nothing.
    EXPECT_EQ(script->get_targetTexture().Get(), nullptr);
}

TEST_F(CameraScriptBindingsTest, ProjectionSettersRecomputeTheProjection)
{
    Camera& camera = MakeCamera("Projection");
    Ref<VelmoEngine::Camera> script = TwinOf<VelmoEngine::Camera>(&camera);
    // The orthographic entry must stay last. It switches the camera over for the rest of the test,
    // and the field of view has no part in an orthographic projection, so that setter would then
    // change nothing.
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"fieldOfView", [&] { script->set_fieldOfView(30.0f); }},
        {"nearClipPlane", [&] { script->set_nearClipPlane(2.0f); }},
        {"farClipPlane", [&] { script->set_farClipPlane(90.0f); }},
        {"orthographicSize", [&] { camera.SetOrthographic(true); script->set_orthographicSize(3.0f); }},
    };
    for (const auto& [name, set] : setters)
    {
        // This is a copy, not a reference, so it keeps the old values. Reading it also brings the
        // camera's matrix up to date, and a setter that stored its field without marking the
        // projection dirty would then be caught.
        const Matrix4x4f before = camera.GetProjectionMatrix();
        set();
        const VelmoEngine::Matrix4x4 after = script->get_projectionMatrix();
        // Two separate demands: the matrix has changed, and it is the camera's own bit for bit.
        EXPECT_NE(std::memcmp(&after, before.GetPtr(), sizeof(before)), 0) << name;
        EXPECT_EQ(std::memcmp(&after, camera.GetProjectionMatrix().GetPtr(), sizeof(after)), 0) << name;
    }
}

TEST_F(CameraScriptBindingsTest, RecordMembersAnswerTheCamerasOwn)
{
    Camera& camera = MakeCamera("Records");
    // Half of the 400 pixel width and all of the 300 pixel height, hence the 200 and 300 expected
    // below.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    Ref<VelmoEngine::Camera> script = TwinOf<VelmoEngine::Camera>(&camera);
    const Rectf rect = camera.GetPixelRect();
    const VelmoEngine::Rect scriptRect = script->get_pixelRect();
    EXPECT_EQ(std::vector<float>({scriptRect.x, scriptRect.y, scriptRect.width, scriptRect.height}),
              std::vector<float>({rect.x, rect.y, rect.width, rect.height}));
    EXPECT_EQ(script->get_pixelWidth(), 200.0f);
    EXPECT_EQ(script->get_pixelHeight(), 300.0f);
    const VelmoEngine::Matrix4x4 view = script->get_worldToCameraMatrix();
    // Equal bytes also show that the elements keep their order on the way to the script's matrix
    // type.
    EXPECT_EQ(std::memcmp(&view, camera.GetWorldToCameraMatrix().GetPtr(), sizeof(view)), 0);

    const Vector3f point(1.0f, 2.0f, 10.0f);
    const VelmoEngine::Vector3 in(point.x, point.y, point.z);
    // Each pair holds the script's answer and the camera's own for the same point, so no
    // coordinates have to be worked out by hand.
    const std::vector<std::pair<VelmoEngine::Vector3, Vector3f>> conversions = {
        {script->WorldToScreenPoint(in), camera.WorldToScreenPoint(point)},
        {script->WorldToViewportPoint(in), camera.WorldToViewportPoint(point)},
        {script->ScreenToWorldPoint(in), camera.ScreenToWorldPoint(point)},
    };
    for (const auto& [got, expected] : conversions)
        EXPECT_EQ(std::vector<float>({got.x, got.y, got.z}), std::vector<float>({expected.x, expected.y, expected.z}));
    const VelmoEngine::Ray ray = script->ScreenPointToRay(in);
    // The camera takes only x and y for a ray, so the 10 in the script point's z has no part in
    // the expected answer.
    const Ray expected = camera.ScreenPointToRay(Vector2f(point.x, point.y));
    EXPECT_EQ(std::vector<float>({ray.origin.x, ray.origin.y, ray.origin.z, ray.direction.x, ray.direction.y,
                                  ray.direction.z}),
              std::vector<float>({expected.GetOrigin().x, expected.GetOrigin().y, expected.GetOrigin().z,
                                  expected.GetDirection().x, expected.GetDirection().y, expected.GetDirection().z}));
}

// The record members called by name through their declarations answer what the C++ members answer.
TEST_F(CameraScriptBindingsTest, RecordMembersByNameAnswerAsTheMembers)
{
    using managed::testing::BytesOf;
    using managed::testing::CallForBytes;
    Camera& camera = MakeCamera("Declared");
    // The left edge at 0.25 of 400 pixels puts x at 100, so the rectangle's four fields are not
    // all taken up by zeros and full sizes.
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    Ref<VelmoEngine::Camera> script = TwinOf<VelmoEngine::Camera>(&camera);
    Light& light = MakeLight();
    Ref<VelmoEngine::Light> lamp = TwinOf<VelmoEngine::Light>(&light);
    // Four different channel values make a swapped pair visible in the byte comparison.
    lamp->set_color(VelmoEngine::Color(0.1f, 0.2f, 0.3f, 0.4f));
    VelmoEngine::Vector3 in(1.0f, 2.0f, 10.0f);
    // One argument list serves the four conversion rows; the other rows pass no arguments.
    const managed::Value point[] = {managed::testing::RecordArg(in)};
    // One member to compare: the object and name for the call by name, and a function that makes
    // the same call in C++. Being a function, it runs inside the loop beside its counterpart and
    // not while the table is built.
    struct Row
    {
        // Borrowed: the references script and lamp keep both objects alive while the rows are in
        // use.
        managed::Object* self;
        const char* name;
        std::span<const managed::Value> args;
        std::function<std::vector<std::byte>()> member;
    };
    const Row rows[] = {
        {script.Get(), "get_pixelRect", {}, [&] { return BytesOf(script->get_pixelRect()); }},
        {script.Get(), "get_worldToCameraMatrix", {}, [&] { return BytesOf(script->get_worldToCameraMatrix()); }},
        {script.Get(), "get_projectionMatrix", {}, [&] { return BytesOf(script->get_projectionMatrix()); }},
        {script.Get(), "WorldToScreenPoint", point, [&] { return BytesOf(script->WorldToScreenPoint(in)); }},
        {script.Get(), "WorldToViewportPoint", point, [&] { return BytesOf(script->WorldToViewportPoint(in)); }},
        {script.Get(), "ScreenToWorldPoint", point, [&] { return BytesOf(script->ScreenToWorldPoint(in)); }},
        {script.Get(), "ScreenPointToRay", point, [&] { return BytesOf(script->ScreenPointToRay(in)); }},
        {lamp.Get(), "get_color", {}, [&] { return BytesOf(lamp->get_color()); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<std::byte> declared = CallForBytes(row.self, row.name, row.args);
        // An empty answer carries no record to compare, so the row fails here before its member is
        // called.
        ASSERT_FALSE(declared.empty());
        EXPECT_EQ(declared, row.member());
    }
}

TEST_F(CameraScriptBindingsTest, TargetTextureAnswersItsTwin)
{
    Camera& camera = MakeCamera("Target");
    m_Texture = CreateObjectFromCode<RenderTexture>();
    m_Texture->SetWidth(64);
    m_Texture->SetHeight(32);
    camera.SetTargetTexture(m_Texture);
    Ref<VelmoEngine::RenderTexture> texture = TwinOf<VelmoEngine::Camera>(&camera)->get_targetTexture();
    // Identity is compared, not contents: two routes to the same texture must end at the same
    // script object.
    EXPECT_EQ(texture.Get(), TwinOf<VelmoEngine::RenderTexture>(m_Texture).Get());
    // Ends the camera's hold on the texture before TearDown deletes both.
    camera.SetTargetTexture(nullptr);
}

TEST_F(CameraScriptBindingsTest, MainCameraSkipsADisabledOne)
{
    // Asked before this test has made a camera, the main camera is null and nothing is raised.
    EXPECT_EQ(VelmoEngine::Camera::get_main().Get(), nullptr);
    Camera& disabled = MakeCamera("First");
    Camera& enabled = MakeCamera("Second");
    // Stays enabled throughout, so the last check shows that an enabled camera without the tag is
    // not taken as a substitute.
    MakeCamera("Untagged");
    disabled.GetGameObject()->SetTag(kMainCameraTag);
    enabled.GetGameObject()->SetTag(kMainCameraTag);
    // The disabled camera was made and tagged first, so its place in line would favour it if the
    // enabled state were not looked at.
    disabled.SetEnabled(false);
    EXPECT_EQ(VelmoEngine::Camera::get_main().Get(), TwinOf<VelmoEngine::Camera>(&enabled).Get());
    // Now both tagged cameras are off, and the answer has to fall back to null.
    enabled.SetEnabled(false);
    EXPECT_EQ(VelmoEngine::Camera::get_main().Get(), nullptr);
}

TEST_F(CameraScriptBindingsTest, AllCamerasFillsScreenCamerasThenTextureCameras)
{
    using CameraArray = VelmoEngine::Camera::CameraArray;
    // The two screen cameras are made in the opposite order to their depths, 5 before -1, so
    // creation order cannot pass for depth order.
    Camera& late = MakeCamera("Late", 5.0f);
    Camera& early = MakeCamera("Early", -1.0f);
    // Its depth of -9 is the lowest of the three, yet it must come last, because texture cameras
    // follow the screen cameras.
    Camera& offscreen = MakeCamera("Offscreen", -9.0f);
    m_Texture = CreateObjectFromCode<RenderTexture>();
    m_Texture->SetWidth(16);
    m_Texture->SetHeight(16);
    offscreen.SetEnabled(false); // re-listed with its target
    offscreen.SetTargetTexture(m_Texture);
    offscreen.SetEnabled(true);
    const int count = GetCameraManager().GetCameraCount();
    ASSERT_EQ(VelmoEngine::Camera::get_allCamerasCount(), count);
    // The manager may have existed before this test with cameras of its own, so the count is only
    // given a lower limit and later checks use count, not 3.
    ASSERT_GE(count, 3);
    std::vector<managed::Object*> expected;
    // The expected order is read from the manager's own two lists, screen cameras first, and
    // turned into script twins.
    for (const auto* list : {&GetCameraManager().GetOnscreenCameras(), &GetCameraManager().GetOffscreenCameras()})
        for (const PPtr<Camera>& entry : *list)
            expected.push_back(TwinOf<VelmoEngine::Camera>(static_cast<Camera*>(entry)).Get());
    EXPECT_EQ(expected.back(), TwinOf<VelmoEngine::Camera>(&offscreen).Get());

    // The arrays are filled with a real camera, not null, so that an element left alone can be
    // told from one that was overwritten with null.
    Ref<VelmoEngine::Camera> marker = TwinOf<VelmoEngine::Camera>(&late);
    // One array fits exactly and one has two elements to spare.
    for (int extra : {0, 2})
    {
        Ref<CameraArray> cameras = CameraArray::Create(count + extra);
        for (int i = 0; i < count + extra; ++i)
            (*cameras)[i] = marker;
        // The call answers how many cameras it stored, not the length of the array.
        EXPECT_EQ(VelmoEngine::Camera::GetAllCameras(cameras), count);
        std::vector<managed::Object*> got;
        for (int i = 0; i < count; ++i)
            got.push_back((*cameras)[i].Get());
        EXPECT_EQ(got, expected);
        for (int i = count; i < count + extra; ++i)
            EXPECT_EQ((*cameras)[i].Get(), marker.Get()); // extra elements stay as they were
    }
    // Screen cameras in depth order.
    auto position = [&](Camera& camera) {
        // The position is the distance from the start of the list. A camera that is absent gives
        // the list's length, which is past each real position.
        return std::find(expected.begin(), expected.end(), TwinOf<VelmoEngine::Camera>(&camera).Get()) -
               expected.begin();
    };
    EXPECT_LT(position(early), position(late));

    // One element too few is the nearest case to a fit, so it tests the exact limit of the length
    // check.
    Ref<CameraArray> tooShort = CameraArray::Create(count - 1);
    EXPECT_EQ(RaisedBy([&] { VelmoEngine::Camera::GetAllCameras(tooShort); }),
              Raised("ArgumentException", kShortCameraArray));
    // A new array holds nulls, so finding them untouched shows that the length is checked before
    // the first camera is stored.
    for (int i = 0; i < count - 1; ++i)
        EXPECT_EQ((*tooShort)[i].Get(), nullptr); // nothing stored
    // The texture is let go while the camera is alive, ahead of the clean-up in TearDown.
    offscreen.SetTargetTexture(nullptr);
}

TEST_F(CameraScriptBindingsTest, LightIntensityIsClampedAndColorStored)
{
    Light& light = MakeLight();
    Ref<VelmoEngine::Light> script = TwinOf<VelmoEngine::Light>(&light);
    // Each pair is the value set and the value expected back. The range runs from 0 to 8: 10 comes
    // down to 8, -1 comes up to 0, while 3.5 and the limit 8 itself pass unchanged.
    const std::vector<std::pair<float, float>> intensities = {{10.0f, 8.0f}, {-1.0f, 0.0f}, {3.5f, 3.5f}, {8.0f, 8.0f}};
    for (const auto& [value, stored] : intensities)
    {
        script->set_intensity(value);
        // Checking the light as well as the script getter shows that the limited value is what is
        // stored, not something the getter works out.
        EXPECT_EQ(light.GetIntensity(), stored) << value;
        EXPECT_EQ(script->get_intensity(), stored) << value;
    }
    script->set_color(VelmoEngine::Color(0.25f, 0.5f, 0.75f, 1.0f));
    const VelmoEngine::Color color = script->get_color();
    EXPECT_EQ(std::vector<float>({color.r, color.g, color.b, color.a}), std::vector<float>({0.25f, 0.5f, 0.75f, 1.0f}));
    // One channel read from the light itself shows that the colour went into the engine object.
    EXPECT_EQ(light.GetColor().g, 0.5f);
}

TEST_F(CameraScriptBindingsTest, FrustumPlanesAreAlwaysSixFromTheMatrix)
{
    Camera& camera = MakeCamera("Planes");
    // The expected planes come from the same engine function that the binding calls. What is
    // tested is the passage of the matrix in and the planes out, with exactly six planes in the
    // result.
    auto samePlanes = [](const VelmoEngine::GeometryUtility::PlaneArray& got, const Matrix4x4f& matrix) {
        Plane expected[6];
        FrustumPlanesFromMatrix(matrix, expected);
        return got.GetLength() == 6 && std::memcmp(got.begin(), expected, sizeof(expected)) == 0;
    };
    Matrix4x4f matrix;
    // The entries run through -1.5, -0.5, 0.5, 1.5 and 2.5 again and again. A cycle of five does
    // not line up with columns of four, so a transposed matrix would differ in each entry off the
    // diagonal.
    for (int i = 0; i < 16; ++i)
        matrix.GetPtr()[i] = float(i % 5) - 1.5f;
    VelmoEngine::Matrix4x4 scriptMatrix;
    // Copying bytes works because the two matrix types have the same size, which the binding file
    // asserts, and the same element order.
    std::memcpy(static_cast<void*>(&scriptMatrix), matrix.GetPtr(), sizeof(scriptMatrix));
    EXPECT_TRUE(samePlanes(*VelmoEngine::GeometryUtility::CalculateFrustumPlanes(scriptMatrix), matrix));

    Matrix4x4f viewProjection;
    // The projection is the left factor and the view the right one; the overload that takes a
    // camera must arrive at this same product.
    MultiplyMatrices4x4(camera.GetProjectionMatrix(), camera.GetWorldToCameraMatrix(), viewProjection);
    EXPECT_TRUE(samePlanes(
        *VelmoEngine::GeometryUtility::CalculateFrustumPlanes(TwinOf<VelmoEngine::Camera>(&camera)), viewProjection));
}

TEST_F(CameraScriptBindingsTest, BadArgumentsRaise)
{
    Camera& camera = MakeCamera("Dead");
    // The twins are fetched while the engine objects still live. After the destruction below they
    // remain as script objects with no engine object behind them.
    Ref<VelmoEngine::Camera> dead = TwinOf<VelmoEngine::Camera>(&camera);
    Light& light = MakeLight();
    Ref<VelmoEngine::Light> deadLight = TwinOf<VelmoEngine::Light>(&light);
    DestroyObjectChecked(light.GetGameObject());
    DestroyObjectChecked(camera.GetGameObject());
    // Both recorded objects are already destroyed, so the list is emptied to keep TearDown from
    // destroying them a second time.
    m_Made.clear();
    const VelmoEngine::Matrix4x4 matrix = VelmoEngine::Matrix4x4::get_identity();
    VelmoEngine::Vector3 point, result;
    VelmoEngine::Color color;
    // A missing or dead receiver raises with an empty message and a null argument with "(null)",
    // so the two can be told apart although the exception type is the same.
    const Raised nullReceiver("NullReferenceException", "");
    const Raised nullArgument("NullReferenceException", "(null)");
    // Each case pairs the expected exception with the call that raises it. Direct calls through ec
    // are used for what the typed script members would not accept, such as a null receiver, a
    // camera passed as a light or an array of the wrong element type.
    const std::vector<std::pair<Raised, std::function<void()>>> cases = {
        {nullReceiver, [&] { ec::Camera_get_fieldOfView(nullptr); }},
        {nullReceiver, [&] { dead->get_fieldOfView(); }},
        {nullReceiver, [&] { dead->set_farClipPlane(1.0f); }},
        {nullReceiver, [&] { dead->get_clearFlags(); }},
        {nullReceiver, [&] { dead->get_pixelWidth(); }},
        {nullReceiver, [&] { ec::Camera_INTERNAL_CALL_WorldToScreenPoint(dead.Get(), &point, &result); }},
        {nullReceiver, [&] { ec::Light_get_intensity(nullptr); }},
        {nullReceiver, [&] { deadLight->set_intensity(1.0f); }},
        {nullReceiver, [&] { ec::Light_INTERNAL_get_color(deadLight.Get(), &color); }},
        {nullReceiver, [&] { ec::Light_get_intensity(dead.Get()); }}, // a camera is no light
        {nullArgument, [&] { VelmoEngine::Camera::GetAllCameras(nullptr); }},
        {nullArgument, [&] { ec::GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(nullptr, &matrix); }},
        {Raised("ArgumentException", "The plane array must hold 6 planes."),
         [&] {
             // The element type is right and the length is one short, so only the length check can
             // raise.
             auto planes = VelmoEngine::GeometryUtility::PlaneArray::Create(5);
             ec::GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(planes.Get(), &matrix);
         }},
        {Raised("ArgumentException", "The array's elements are not of the expected type."),
         [&] {
             // Here the length of six is enough but a vector is smaller than a plane, so the
             // element size check has to raise.
             auto vectors = managed::Array<VelmoEngine::Vector3>::Create(6);
             ec::GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(vectors.Get(), &matrix);
         }},
        {Raised("NullReferenceException", "Object reference not set to an instance of an object"),
         [&] { VelmoEngine::GeometryUtility::CalculateFrustumPlanes(Ref<VelmoEngine::Camera>()); }},
    };
    // The cases have no names, so the index is printed to show which one failed.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(RaisedBy(cases[i].second), cases[i].first) << "case " << i;
}
TEST_F(CameraScriptBindingsTest, ScriptImageFiltersJoinTheCamerasLists)
{
    Camera& camera = MakeCamera("Filtered");
    Light& light = MakeLight();
    // Only its identity matters: the test compares lists and draws nothing.
    const ImageFilterCallback callback = [](Object*, Object*, Object*) {};
    MonoBehaviourCameraHooks& hooks = GetMonoBehaviourCameraHooks();
    // The camera serves as the behaviour too, since MakeFilter asks only for a component. The two
    // flags are transformsToLDR and opaque, so this filter goes to the after-opaque list and the
    // next one to the final list.
    hooks.AddImageFilter(camera, camera, callback, false, true);
    hooks.AddImageFilter(camera, camera, callback, true, false);
    // A reference to the loop's own record, so the removal at the end shows through it.
    const ImageFilters& filters = *camera.GetRenderLoop().imageFilters;
    ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
    ASSERT_EQ(filters.GetFinalFilters().size(), 1u);
    EXPECT_EQ(filters.GetFinalFilters()[0].transformsToLDR, 1);
    EXPECT_EQ(filters.GetAfterOpaqueFilters()[0].component, &camera);

    // A component that is no camera gets no filter, and says so.
    LogCapture log;
    // The behaviour is valid this time and only the first argument is wrong, so the message can
    // come only from the camera check.
    hooks.AddImageFilter(light, camera, callback, false, false);
    EXPECT_TRUE(log.Contains("The image filter has no camera to run on"));

    // One removal empties both lists, since both filters were added with this component and
    // callback.
    hooks.RemoveImageFilter(camera, camera, callback);
    EXPECT_FALSE(filters.HasImageFilters());
}
} // namespace camerascriptbindingstests
