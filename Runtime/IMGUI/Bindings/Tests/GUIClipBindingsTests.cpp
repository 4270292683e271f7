// The clip stack's, GUI settings' and Graphics.DrawTexture's rows: the managed GUIClip over the real native clip
// stack of the GUI state, the settings' defaults and flash speed, and a drawing record reaching DrawGUITexture.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cmath>
#include <string>
#include <vector>
#include "Platform/Managed/GC.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/GUI/GUIClip.h"
#include "ScriptApi/GUI/GUISettings.h"
#include "ScriptApi/Rendering/Graphics.h"
#include "ScriptApi/Rendering/GraphicsCalls.h"

namespace guiclipbindingstests
{
namespace ec = VelmoEngine::EngineCall;
using managed::Ref;
using VelmoEngine::GUIClip;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;

// Constructing this adds the texture and shader class declarations to the scene test table, keyed
// by class ID. It has no other state or use.
struct TextureClassesForScripts
{
    TextureClassesForScripts()
    {
        scenetest::TestClassDeclarations().emplace(kTexture2DClassID, &DeclareTexturesClasses);
        scenetest::TestClassDeclarations().emplace(kMaterialClassID, &DeclareShadersClasses);
    }
};
// A namespace-scope object, so its constructor runs during static initialisation and the table is
// filled before the first test's SetUp reads it.
TextureClassesForScripts s_TextureClasses;

using fonttest::Errors;

class GUIClipBindingsTest : public monotest::MonoTest
{
protected:
    // The runtime comes up first, then the bindings, then the GUI state that the managed calls act
    // on.
    void SetUp() override
    {
        MonoTest::SetUp();
        RegisterIMGUIScriptBindings();
        // Taken before CreateGUIState, since afterwards the pointer could no longer tell whether a
        // state had existed already.
        m_OwnState = GetGUIStatePtr() == nullptr;
        CreateGUIState();
    }
    void TearDown() override
    {
        // Only a state this fixture found absent is destroyed; one that was there before SetUp is
        // left to whoever made it.
        if (m_OwnState)
            DestroyGUIState();
        // Managed objects the test dropped are finalised here, while the runtime that
        // MonoTest::TearDown ends is still up.
        managed::RunPendingFinalizers();
        MonoTest::TearDown();
    }
    GUIClipState& Clip() { return *GetGUIState().clip; }
    // A reference to the state's own current event, not a copy, so a test sees the pointer change
    // as clips are pushed and popped.
    InputEvent& Event() { return GetGUIState().GetCurrentEvent(); }

    bool m_OwnState = false;
};

// The old Unclip row stays for the code that still registers it; nothing binds it here.
TEST_F(GUIClipBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    // The tables are wrapped in spans so that the braced list has one element type to loop over.
    for (std::span<const ec::CallRow> table : {std::span<const ec::CallRow>(ec::kGUIClipCalls),
                                               std::span<const ec::CallRow>(ec::kGUISettingsCalls),
                                               std::span<const ec::CallRow>(ec::kGraphicsCalls),
                                               std::span<const ec::CallRow>(ec::kGUICalls)})
        for (const ec::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            const std::string name = row.name;
            // These four rows are expected to have no binding. Registering one of them later fails
            // the test until its name is taken off this list.
            const bool old = name == "VelmoEngine.GUIClip::INTERNAL_CALL_Unclip" ||
                             name == "VelmoEngine.GUI::INTERNAL_get_matrix" ||
                             name == "VelmoEngine.GUI::INTERNAL_set_matrix" ||
                             name == "VelmoEngine.GUI::INTERNAL_CALL_DrawTextureRegion";
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            if (old)
            {
                EXPECT_EQ(signature, nullptr);
                continue;
            }
            // Stops before the next line dereferences a null signature. The type_info objects are
            // compared by value, because their addresses need not be equal for equal types.
            ASSERT_NE(signature, nullptr);
            EXPECT_TRUE(*signature == *row.signature);
        }
}

// The managed clip works on the GUI state's stack: the event's pointer is localised, the points convert both
// ways, and a pop brings the root back.
TEST_F(GUIClipBindingsTest, PushUnclipClipAndPopReachTheGUIStatesStack)
{
    Event().type = 0;
    Event().mousePosition = Vector2f(15.0f, 12.0f);
    // The root clip is opened with the event already filled in, so the pointer starts at (15, 12)
    // in root coordinates.
    Clip().BeginOnGUI(Event());

    // The clip's origin (10, 10) is taken off the pointer: (15, 12) becomes (5, 2). The two zero
    // vectors shift nothing further.
    GUIClip::Push(Rect(10, 10, 100, 50), Vector2(0, 0), Vector2(0, 0), false);
    EXPECT_EQ(Event().mousePosition, Vector2f(5, 2));
    // Unclip adds the origin, so local (0, 0) is (10, 10) outside; Clip takes it off again, so
    // (10, 10) becomes (0, 0).
    const Vector2 screen = GUIClip::Unclip(Vector2(0, 0));
    const Vector2 local = GUIClip::Clip(Vector2(10, 10));
    EXPECT_EQ(std::vector<float>({screen.x, screen.y, local.x, local.y}), std::vector<float>({10, 10, 0, 0}));
    GUIClip::Pop();
    EXPECT_EQ(Event().mousePosition, Vector2f(15, 12));
    Clip().EndOnGUI(Event());
}

TEST_F(GUIClipBindingsTest, TheMatrixGoesBothWaysAndASingularOneIsRefused)
{
    Clip().BeginOnGUI(Event());
    VelmoEngine::Matrix4x4 moved = VelmoEngine::Matrix4x4::get_identity();
    // m03 is the x translation. With the rest an identity, the point (0, 0) must unclip to x = 7,
    // which shows that the matrix is applied and not merely stored.
    moved.m03 = 7.0f;
    GUIClip::SetMatrix(moved);
    EXPECT_EQ(GUIClip::GetMatrix().m03, 7.0f);
    EXPECT_FLOAT_EQ(GUIClip::Unclip(Vector2(0, 0)).x, 7.0f);

    VelmoEngine::Matrix4x4 flat = VelmoEngine::Matrix4x4::get_identity();
    // A zero on the diagonal of an identity makes the determinant 0, so there is no inverse to
    // convert points back with, although x and y alone would still map unchanged.
    flat.m22 = 0.0f;
    // Captured only from here on, so the single error counted below belongs to the refused matrix.
    LogCapture log;
    GUIClip::SetMatrix(flat);
    EXPECT_EQ(Errors(log).size(), 1u);
    // The refused matrix has 0 in both places. Finding 7 and 1 shows that the earlier matrix
    // survived whole, with no element overwritten.
    EXPECT_EQ(GUIClip::GetMatrix().m03, 7.0f);
    EXPECT_EQ(GUIClip::GetMatrix().m22, 1.0f);
    Clip().EndOnGUI(Event());
}

TEST_F(GUIClipBindingsTest, SettingsStartWithTheirDefaultsAndTheFlashSpeedFallsBackToThePlatforms)
{
    Ref<VelmoEngine::GUISettings> settings = monotest::ConstructScriptObject<VelmoEngine::GUISettings>();
    ASSERT_TRUE(settings);
    // The cursor starts as opaque white, the selection as an opaque light blue with red and green
    // at one half.
    const VelmoEngine::Color cursor = settings->get_cursorColor(), selection = settings->get_selectionColor();
    EXPECT_EQ(std::vector<float>({cursor.r, cursor.g, cursor.b, cursor.a}), std::vector<float>({1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>({selection.r, selection.g, selection.b, selection.a}),
              std::vector<float>({0.5f, 0.5f, 1, 1}));
    const struct
    {
        // Negative and NaN both give 2, the platform's speed here, while 0 is a real setting and
        // is returned as it is. NaN compares false with every number, so a getter that tested only
        // for less than zero would let it through.
        float stored, expected;
    } cases[] = {{-1.0f, 2.0f}, {NAN, 2.0f}, {0.0f, 0.0f}, {3.5f, 3.5f}};
    for (const auto& c : cases)
    {
        settings->m_CursorFlashSpeed = c.stored;
        EXPECT_EQ(settings->get_cursorFlashSpeed(), c.expected) << c.stored;
    }
}

// The record's texture resolves without the null check: null is DrawGUITexture's error, a texture is drawn
// with the record's rectangle and colour.
TEST_F(GUIClipBindingsTest, DrawTextureHandsTheRecordToDrawGUITexture)
{
    // Stands in as the graphics device for the whole test, and has to outlive the vertex buffer
    // reference taken from it below.
    ScopedRecordingGfxDevice device;
    VelmoEngine::InternalDrawTextureArguments arguments;
    // The fractions are deliberate: they show below that the corners land on whole pixels.
    arguments.screenRect = Rect(10.5f, 20.4f, 100, 50);
    arguments.sourceRect = Rect(0, 0, 1, 1);
    arguments.color = VelmoEngine::Color32(1, 2, 3, 4);
    {
        // Scoped to the null draw, so the exact list of errors holds that call's message and the
        // capture ends before the real draw.
        LogCapture log;
        VelmoEngine::Graphics::DrawTexture(arguments);
        EXPECT_EQ(Errors(log), std::vector<std::string>{"DrawGUITexture: texture is null"});
    }

    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
    // The cast gives null if the wrapper is not a managed texture, and the assertion then ends the
    // test before it could pass for the null case again.
    arguments.texture = Ref<VelmoEngine::Texture>(dynamic_cast<VelmoEngine::Texture*>(GetOrCreateScriptingObject(texture)));
    ASSERT_TRUE(arguments.texture);
    VelmoEngine::Graphics::DrawTexture(arguments);
    const RecordingDynamicVBO& vbo = device->GetRecordingDynamicVBO();
    // One quad of four vertices, with nothing left over from the null draw.
    EXPECT_EQ(vbo.releasedVertices, 4u);
    const float* first = reinterpret_cast<const float*>(vbo.vertices.data());
    // The colour follows the position's three floats, so it starts 12 bytes into the vertex.
    const UInt8* color = vbo.vertices.data() + 12;
    // The first vertex is the lower left corner: x 10.5 rounds up to 11, and y is 20.4 + 50 =
    // 70.4, which rounds to 70.
    EXPECT_EQ(std::vector<float>({first[0], first[1]}), std::vector<float>({11, 70}));
    EXPECT_EQ(std::vector<int>({color[0], color[1], color[2], color[3]}), std::vector<int>({1, 2, 3, 4}));
    // The record lets go of the managed wrapper before the native texture behind it is destroyed.
    arguments.texture = nullptr;
    DestroyObjectChecked(texture);
}
} // namespace guiclipbindingstests
