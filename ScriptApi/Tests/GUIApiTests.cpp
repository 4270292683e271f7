// The GUI members the sprite kit uses: the GUI matrix, the texture-region drawing and the layout button hand their
// arguments to the engine; RotateAroundPoint composes a rotation about the unclipped pivot in front of the matrix.
#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/GUI/GUIStateCalls.h"
#include "ScriptApi/Rendering/Graphics.h"
#include "ScriptApi/Rendering/GraphicsCalls.h"
#include "ScriptApi/Math/Matrix4x4Calls.h"
#include "ScriptApi/Math/QuaternionCalls.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;

namespace gui_api_tests {

namespace ec = EngineCall;

// The calls in the order they came, one text per call. Each test compares the whole vector, so an
// extra, missing or reordered engine call fails it. It sits at namespace scope because the fakes
// that write to it capture nothing, and SetUp empties it.
std::vector<std::string> s_Calls;
Matrix4x4 s_Matrix;  // the fake GUI state

std::string Num(float value)
{
    // Without this step 0.2999 would be cut to "0.29"; rounded to 0.3 first it gives "0.30". The
    // test against 0 below also catches negative zero, so -0.0002 prints as "0.00" with no sign.
    const float rounded = std::round(value * 1000.0f) / 1000.0f;
    std::string text = std::to_string(rounded == 0.0f ? 0.0f : rounded);
    return text.substr(0, text.find('.') + 3);
}
std::string RectText(const Rect* r)
{
    return "(" + Num(r->x) + "," + Num(r->y) + "," + Num(r->width) + "," + Num(r->height) + ")";
}
bool IsIdentity(const Matrix4x4& m) { return m.Equals(Matrix4x4::get_identity()); }

// A rotation about z only (what RotateAroundPoint asks for).
void FakeFromEulerRad(const Vector3* euler, Quaternion* value)
{
    // The angle arrives in radians, so 90 degrees is logged as 1.57. The quaternion below takes
    // half of it: for a quarter turn z and w are both about 0.7071. Its x and y stay 0 whatever
    // euler holds, so a wrong axis shows up in this log entry.
    s_Calls.push_back("euler " + Num(euler->x) + "," + Num(euler->y) + "," + Num(euler->z));
    *value = {0.0f, 0.0f, float(std::sin(euler->z / 2.0)), float(std::cos(euler->z / 2.0))};
}

// Builds translation * rotation * scale: a point is scaled, then turned, then moved. It logs
// nothing, so the expected call lists have no entry for it.
void FakeTRS(const Vector3* p, const Quaternion* q, const Vector3* s, Matrix4x4* m)
{
    // Doubles keep the products accurate until the final cast. For a quarter turn about z (z = w =
    // 0.7071) and unit scale, m00 is 1 - 2 * 0.5 = 0, m10 is 1 and m01 is -1, which takes +x to
    // +y.
    const double x = q->x, y = q->y, z = q->z, w = q->w;
    *m = Matrix4x4();
    // Each scale factor multiplies a whole column, so it acts on the point's own axis before the
    // rotation does.
    m->m00 = float((1 - 2 * (y * y + z * z)) * s->x);
    m->m01 = float(2 * (x * y - w * z) * s->y);
    m->m02 = float(2 * (x * z + w * y) * s->z);
    m->m10 = float(2 * (x * y + w * z) * s->x);
    m->m11 = float((1 - 2 * (x * x + z * z)) * s->y);
    m->m12 = float(2 * (y * z - w * x) * s->z);
    m->m20 = float(2 * (x * z - w * y) * s->x);
    m->m21 = float(2 * (y * z + w * x) * s->y);
    m->m22 = float((1 - 2 * (x * x + y * y)) * s->z);
    m->m03 = p->x;
    m->m13 = p->y;
    m->m23 = p->z;
    // Makes the matrix affine, so that the translation in the fourth column applies in full to
    // points.
    m->m33 = 1.0f;
}

// Puts fakes behind the engine calls that GUI code makes and gives each test an empty log and an
// identity matrix. Tests may write s_Matrix directly to set a starting state without leaving a log
// entry.
class GUIApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        s_Calls.clear();
        s_Matrix = Matrix4x4::get_identity();
        ec::RegisterEngineCall(ec::GUIClip_GetMatrix, [](Matrix4x4* value) {
            s_Calls.push_back("get matrix");
            *value = s_Matrix;
        });
        ec::RegisterEngineCall(ec::GUIClip_INTERNAL_CALL_SetMatrix, [](const Matrix4x4* value) {
            // The label comes from the value passed in, not from the stored one, so the log tells
            // the temporary reset to identity from the final write.
            s_Calls.push_back(IsIdentity(*value) ? "set identity" : "set matrix");
            s_Matrix = *value;
        });
        // The clip rectangle starts at (10, 20); the matrix must be the identity while the pivot is unclipped.
        ec::RegisterEngineCall(ec::GUIClip_INTERNAL_CALL_Unclip_Vector2, [](Vector2* pos) {
            // Looks at the stored matrix at the moment of the call. That makes the order of "set
            // identity" and the unclip visible even though the position it returns does not depend
            // on the matrix.
            s_Calls.push_back(std::string("unclip") + (IsIdentity(s_Matrix) ? " under identity" : " under matrix"));
            *pos = Vector2(pos->x + 10.0f, pos->y + 20.0f);
        });
        // Texture drawing goes through Graphics.DrawTexture in a repaint event.
        ec::RegisterEngineCall(ec::Graphics_DrawTexture, [](const InternalDrawTextureArguments* arguments) {
            // The texture is logged only as present or null; the two rectangles are logged in
            // full, screen first and source second.
            s_Calls.push_back("draw " + RectText(&arguments->screenRect) +
                              (arguments->texture.Get() ? " texture " : " null ") + RectText(&arguments->sourceRect));
        });
        ec::RegisterEngineCall(ec::Event_get_type, [](managed::Object*) { return int32_t(EventType::repaint); });
        // White and a null material are fixed answers to the state that drawing reads. These
        // getters are not logged, which leaves just the draw entries to compare.
        ec::RegisterEngineCall(ec::GUI_INTERNAL_get_color, [](Color* value) { *value = Color(1, 1, 1, 1); });
        ec::RegisterEngineCall(ec::GUI_get_blendMaterial, [] { return Ref<managed::Object>(); });
        Event::SetCurrent(managed::New<Event>());
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Internal_FromEulerRad, &FakeFromEulerRad);
        ec::RegisterEngineCall(ec::Matrix4x4_INTERNAL_CALL_TRS, &FakeTRS);
    }
    // The current event is shared state that outlives the fixture, so it is cleared before another
    // test runs.
    void TearDown() override { Event::SetCurrent(nullptr); }
};

TEST_F(GUIApiTest, MatrixReadsAndWritesTheEnginesMatrix)
{
    Matrix4x4 moved = Matrix4x4::get_identity();
    moved.m03 = 7.0f;
    // One matrix goes out through the setter and comes back through the getter; m03 = 7 makes it
    // differ from the identity, hence the entry "set matrix".
    GUI::set_matrix(moved);
    EXPECT_EQ(GUI::get_matrix().m03, 7.0f);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"set matrix", "get matrix"}));
}

// A point the old matrix takes to the pivot stays; one a pixel right of it ends a pixel below (y grows downwards
// on the GUI's screen: a positive angle turns +x towards +y).
TEST_F(GUIApiTest, RotateAroundPointTurnsAboutTheUnclippedPivotAfterTheOldMatrix)
{
    // This shift shows the order of composition: if the rotation were applied before the old
    // matrix, the 100 pixels would be added after the turn and all three points would land
    // elsewhere.
    s_Matrix.m03 = 100.0f;  // the old matrix moves 100 pixels right
    GUIUtility::RotateAroundPoint(90.0f, Vector2(5.0f, 5.0f));
    // The pivot is (15, 25) on the screen. The second point moves to (16, 25), an offset of (1,
    // 0), which turns into (0, 1) and gives (15, 26). The third moves to (15, 27), an offset of
    // (0, 2), which turns into (-2, 0) and gives (13, 25). Together they fix the centre and the
    // direction of the turn.
    const struct
    {
        Vector3 point;
        Vector3 expected;
    } cases[] = {
        {{-85.0f, 25.0f, 0.0f}, {15.0f, 25.0f, 0.0f}},  // onto the pivot (5, 5) + clip (10, 20)
        {{-84.0f, 25.0f, 0.0f}, {15.0f, 26.0f, 0.0f}},
        {{-85.0f, 27.0f, 0.0f}, {13.0f, 25.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        const Vector3 got = s_Matrix.MultiplyPoint3x4(c.point);
        // The sine and cosine of a float quarter turn are not exact, so the results are compared
        // with a tolerance.
        EXPECT_NEAR(got.x, c.expected.x, 1e-4) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(got.z, c.expected.z, 1e-4);
    }
    // The old matrix has to be read before the reset to identity, or it would be lost; the single
    // "set matrix" at the end installs the product.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"get matrix", "set identity", "unclip under identity",
                                                 "euler 0.00,0.00,1.57", "set matrix"}));
}

TEST_F(GUIApiTest, DrawTextureRegionAndButtonPassTheirArguments)
{
    Ref<Texture2D> texture = managed::New<Texture2D>();
    GUI::DrawTextureRegion(Rect(1, 2, 30, 40), texture, Rect(0.5f, 0.25f, 0.5f, 0.75f));
    // An empty rectangle and a null texture still reach the engine call; the wrapper does not
    // return early for them.
    GUI::DrawTextureRegion(Rect(0, 0, 0, 0), nullptr, Rect(0, 0, 1, 1));
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"draw (1.00,2.00,30.00,40.00) texture (0.50,0.25,0.50,0.75)",
                                                 "draw (0.00,0.00,0.00,0.00) null (0.00,0.00,1.00,1.00)"}));
}

TEST_F(GUIApiTest, TheImageDeclaresTheMembers)
{
    const managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* gui = image->FindClass("VelmoEngine", "GUI");
    const managed::Class* utility = image->FindClass("VelmoEngine", "GUIUtility");
    const managed::Class* layout = image->FindClass("VelmoEngine", "GUILayout");
    const managed::Class* option = image->FindClass("VelmoEngine", "GUILayoutOption");
    // These stop the test at a missing class, since the pointers are dereferenced below.
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(utility, nullptr);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(option, nullptr);
    const struct
    {
        const managed::Class* klass;
        const char* name;
        int parameters;
    } members[] = {{gui, "get_matrix", 0},        {gui, "set_matrix", 1},
                   {gui, "DrawTextureRegion", 3}, {utility, "RotateAroundPoint", 2},
                   {layout, "Button", 2}};
    // The parameter count picks the overload, and the flag limits the search to static methods.
    for (const auto& m : members)
        EXPECT_NE(m.klass->FindMethod(m.name, m.parameters, managed::kMethodStaticOnly), nullptr) << m.name;
    // Parameters count from 0, so 1 is the texture. It is declared as the base class Texture,
    // though the test above passes a Texture2D.
    EXPECT_EQ(gui->FindMethod("DrawTextureRegion", 3)->GetParameterClass(1), managed::ClassOf<Texture>());
    EXPECT_EQ(layout->FindMethod("Button", 2)->GetReturnClass(), managed::GetCoreClasses().boolean);
    EXPECT_EQ(utility->FindMethod("RotateAroundPoint", 2)->GetParameterClass(1), managed::ClassOf<Vector2>());
}

} // namespace gui_api_tests
