// The seven typed tweens: Offset and Lerp of each element type as two tables, the angle rule of the rotation
// tween, and each type driving a member of its type through a run, with the offset cases on the member.
#include "GuiKit/Tests/MemberTweenTestSupport.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace typedtweentests {

using namespace GuiKit;
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::Color32;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using VelmoEngine::Vector4;

std::string Text(std::initializer_list<double> values)
{
    std::string text = "(";
    for (double v : values)
    {
        char part[32];
        // Near-zero rounding noise of the rotations prints as 0.
        std::snprintf(part, sizeof(part), "%g", std::fabs(v) < 1e-5 ? 0.0 : v);
        text += (text.size() > 1 ? ", " : "") + std::string(part);
    }
    return text + ")";
}
std::string Text(float v) { return Text({v}); }
std::string Text(Vector2 v) { return Text({v.x, v.y}); }
std::string Text(Vector3 v) { return Text({v.x, v.y, v.z}); }
std::string Text(Vector4 v) { return Text({v.x, v.y, v.z, v.w}); }
std::string Text(Color c) { return Text({c.r, c.g, c.b, c.a}); }
std::string Text(Color32 c) { return Text({double(c.r), double(c.g), double(c.b), double(c.a)}); }
// A rotation by where it turns the forward axis, to four decimals.
std::string Text(Quaternion q)
{
    const Vector3 v = Quaternion::op_Multiply(q, Vector3(0.0f, 0.0f, 1.0f));
    auto round4 = [](float x) { return std::round(double(x) * 10000.0) / 10000.0; };
    return Text({round4(v.x), round4(v.y), round4(v.z)});
}
Quaternion AboutY(float degrees) { return Quaternion::Euler(0.0f, degrees, 0.0f); }

// A tween of each type, for the pure operations.
struct AllTypes
{
    Ref<dfTweenFloat> f;
    Ref<dfTweenVector2> v2;
    Ref<dfTweenVector3> v3;
    Ref<dfTweenVector4> v4;
    Ref<dfTweenColor> c;
    Ref<dfTweenColor32> c32;
    Ref<dfTweenRotation> r;
    bool Made() const { return f && v2 && v3 && v4 && c && c32 && r; }
};

class TypedTween : public membertweentest::MemberTweenTest
{
protected:
    template <class T>
    Ref<T> Make()
    {
        return AddTween<T>("FloatValue", T::kScriptName);
    }
    AllTypes MakeAll()
    {
        return {Make<dfTweenFloat>(),  Make<dfTweenVector2>(), Make<dfTweenVector3>(),  Make<dfTweenVector4>(),
                Make<dfTweenColor>(),  Make<dfTweenColor32>(), Make<dfTweenRotation>()};
    }
};

struct Row
{
    const char* name;
    std::function<std::string()> compute;
    const char* expected;
};

void CheckRows(std::initializer_list<Row> rows)
{
    for (const Row& row : rows)
        EXPECT_EQ(row.compute(), row.expected) << row.name;
}

// Offset adds per component (Color unclamped, Color32 saturating); the rotation applies the value on the left, so
// the member's rotation is turned first.
TEST_F(TypedTween, OffsetOfEachType)
{
    const AllTypes t = MakeAll();
    ASSERT_TRUE(t.Made());
    CheckRows({
        {"float", [&] { return Text(t.f->Offset(2.0f, 3.0f)); }, "(5)"},
        {"Vector2", [&] { return Text(t.v2->Offset({1, 2}, {3, -4})); }, "(4, -2)"},
        {"Vector3", [&] { return Text(t.v3->Offset({0, 10, 0}, {5, 5, 5})); }, "(5, 15, 5)"},
        {"Vector4", [&] { return Text(t.v4->Offset({1, 2, 3, 4}, {10, 20, 30, 40})); }, "(11, 22, 33, 44)"},
        {"Color, alpha too, above 1", [&] { return Text(t.c->Offset({0.5f, 0.5f, 0.5f, 1}, {0.75f, 0, 0, 0.5f})); },
         "(1.25, 0.5, 0.5, 1.5)"},
        {"Color32", [&] { return Text(t.c32->Offset({10, 20, 30, 40}, {1, 2, 3, 4})); }, "(11, 22, 33, 44)"},
        {"Color32 saturates", [&] { return Text(t.c32->Offset({200, 200, 200, 255}, {100, 100, 100, 255})); },
         "(255, 255, 255, 255)"},
        {"rotation: the member's rotation first, then the value's",
         [&] { return Text(t.r->Offset(AboutY(90), Quaternion::Euler(90, 0, 0))); }, "(0, -1, 0)"},
        {"rotation: the other order differs",
         [&] { return Text(t.r->Offset(Quaternion::Euler(90, 0, 0), AboutY(90))); }, "(1, 0, 0)"},
    });
}

// Lerp is the unclamped float formula per component: progress beyond 0..1 carries every type but Color32 past its
// ends; Color32 truncates and saturates; the rotation blends each Euler angle the shorter way.
TEST_F(TypedTween, LerpOfEachType)
{
    const AllTypes t = MakeAll();
    ASSERT_TRUE(t.Made());
    const Color black(0, 0, 0, 1), white(1, 1, 1, 1);
    const Color32 black32(0, 0, 0, 255), white32(255, 255, 255, 255);
    CheckRows({
        {"float at 0.25", [&] { return Text(t.f->Lerp(2, 4, 0.25f)); }, "(2.5)"},
        {"float overshooting", [&] { return Text(t.f->Lerp(2, 4, 1.2f)); }, "(4.4)"},
        {"Vector2", [&] { return Text(t.v2->Lerp({0, 10}, {10, 0}, 0.5f)); }, "(5, 5)"},
        {"Vector3 overshooting", [&] { return Text(t.v3->Lerp({1, 2, 3}, {3, 6, 9}, 1.5f)); }, "(4, 8, 12)"},
        {"Vector4 below 0", [&] { return Text(t.v4->Lerp({0, 0, 0, 0}, {4, 8, 12, 16}, -0.25f)); },
         "(-1, -2, -3, -4)"},
        {"Color halfway", [&] { return Text(t.c->Lerp(black, white, 0.5f)); }, "(0.5, 0.5, 0.5, 1)"},
        {"Color overshooting goes above 1", [&] { return Text(t.c->Lerp(black, white, 1.5f)); },
         "(1.5, 1.5, 1.5, 1)"},
        {"Color32 halfway truncates", [&] { return Text(t.c32->Lerp(black32, white32, 0.5f)); },
         "(127, 127, 127, 255)"},
        {"Color32 overshooting stops at 255", [&] { return Text(t.c32->Lerp(black32, white32, 1.5f)); },
         "(255, 255, 255, 255)"},
        {"Color32 below 0 stops at 0", [&] { return Text(t.c32->Lerp(black32, white32, -0.5f)); },
         "(0, 0, 0, 255)"},
        {"rotation from 350 to 10 degrees passes 0", [&] { return Text(t.r->Lerp(AboutY(350), AboutY(10), 0.5f)); },
         "(0, 0, 1)"},
        // A half turn made by Quaternion.Euler reads back as 180.000015 degrees (the shorter way is then
        // backwards), so the exact half turn is the angle rule's case below.
        {"rotation from 0 to 170 turns the positive way",
         [&] { return Text(t.r->Lerp(AboutY(0), AboutY(170), 90.0f / 170.0f)); }, "(1, 0, 0)"},
        {"rotation from 10 to 350 turns back through 0",
         [&] { return Text(t.r->Lerp(AboutY(10), AboutY(350), 0.5f)); }, "(0, 0, 1)"},
    });
}

// The angle rule on its own: the wrapped difference, the forward half turn, the result not wrapped.
TEST_F(TypedTween, AngleRule)
{
    struct Case
    {
        float a, b, time, expected;
    };
    const Case cases[] = {
        {350, 10, 0.5f, 360}, {350, 10, 0.25f, 355}, {10, 350, 0.5f, 0}, {0, 180, 0.5f, 90},
        {180, 0, 0.5f, 270},  {0, 90, 2.0f, 180},    {-90, 90, 0.5f, 0},  {720, 0, 0.5f, 720},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dfTweenRotation::LerpAngle(c.a, c.b, c.time), c.expected) << c.a << " to " << c.b << " at " << c.time;
}

// Each type drives a member of its own type: halfway after two of four frames, the end value at the end; the
// offset cases read the member when the run starts.
TEST_F(TypedTween, EachTypeDrivesItsMember)
{
    struct Case
    {
        const char* name;
        std::function<Ref<dfMemberTweenBase>()> make;
        std::function<std::string()> read;
        const char* halfway;
        const char* end;
    };
    membertweentest::TweenProbe& p = *m_Probe;
    const Case cases[] = {
        {"float",
         [&] {
             Ref<dfTweenFloat> t = AddTween<dfTweenFloat>("FloatValue");
             t->startValue = 2;
             t->endValue = 4;
             return Ref<dfMemberTweenBase>(t);
         },
         [&] { return Text(p.floatValue); }, "(3)", "(4)"},
        {"float field",
         [&] {
             Ref<dfTweenFloat> t = AddTween<dfTweenFloat>("floatField");
             t->endValue = 8;
             return Ref<dfMemberTweenBase>(t);
         },
         [&] { return Text(p.floatField); }, "(4)", "(8)"},
        {"Vector2",
         [&] {
             Ref<dfTweenVector2> t = AddTween<dfTweenVector2>("Vector2Value");
             t->endValue = {4, -4};
             return Ref<dfMemberTweenBase>(t);
         },
         [&] { return Text(p.vector2Value); }, "(2, -2)", "(4, -4)"},
        {"Vector3 with the start as offset: (0, 10, 0) on (5, 5, 5) starts at (5, 15, 5)",
         [&] {
             Ref<dfTweenVector3> t = AddTween<dfTweenVector3>("Vector3Value");
             p.vector3Value = {5, 5, 5};
             t->startIsOffset = true;
             t->startValue = {0, 10, 0};
             t->endValue = {7, 7, 7};
             return Ref<dfMemberTweenBase>(t);
         },
         [&] { return Text(p.vector3Value); }, "(6, 11, 6)", "(7, 7, 7)"},
        {"Vector4",
         [&] {
             Ref<dfTweenVector4> t = AddTween<dfTweenVector4>("Vector4Value");
             t->endValue = {2, 4, 6, 8};
             return Ref<dfMemberTweenBase>(t);
         },
         [&] { return Text(p.vector4Value); }, "(1, 2, 3, 4)", "(2, 4, 6, 8)"},
        {"Color",
         [&] {
             Ref<dfTweenColor> t = AddTween<dfTweenColor>("ColorValue");
             t->startValue = Color(0, 0, 0, 1);
             t->endValue = Color(1, 0.5f, 0, 0);
             return Ref<dfMemberTweenBase>(t);
         },
         [&] { return Text(p.colorValue); }, "(0.5, 0.25, 0, 0.5)", "(1, 0.5, 0, 0)"},
        {"Color32 with the end as offset: (200, 200, 200, 255) on (100, 100, 100, 255) ends at white",
         [&] {
             Ref<dfTweenColor32> t = AddTween<dfTweenColor32>("Color32Value");
             p.color32Value = Color32(100, 100, 100, 255);
             t->startValue = Color32(0, 0, 0, 255);
             t->endIsOffset = true;
             t->endValue = Color32(200, 200, 200, 255);
             return Ref<dfMemberTweenBase>(t);
         },
         [&] { return Text(p.color32Value); }, "(127, 127, 127, 255)", "(255, 255, 255, 255)"},
        {"rotation",
         [&] {
             Ref<dfTweenRotation> t = AddTween<dfTweenRotation>("RotationValue");
             t->startValue = AboutY(0);
             t->endValue = AboutY(90);
             return Ref<dfMemberTweenBase>(t);
         },
         [&] { return Text(p.rotationValue); }, "(0.7071, 0, 0.7071)", "(1, 0, 0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<dfMemberTweenBase> tween = c.make();
        ASSERT_TRUE(tween);
        tween->Play();
        Frame(2);
        EXPECT_EQ(c.read(), c.halfway);
        Frame(2);
        EXPECT_EQ(c.read(), c.end);
        EXPECT_FALSE(tween->get_IsPlaying());
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(tween->get_gameObject()));
    }
}

// The rotation's offset start, read before any step changes it: the first value is StartValue times the member's
// rotation.
TEST_F(TypedTween, RotationOffsetStartIsTheProductOnTheLeft)
{
    Ref<dfTweenRotation> t = AddTween<dfTweenRotation>("RotationValue");
    ASSERT_TRUE(t);
    m_Probe->rotationValue = Quaternion::Euler(90, 0, 0);
    t->startIsOffset = true;
    t->startValue = AboutY(90);
    t->endValue = AboutY(0);
    t->Play();
    EXPECT_EQ(Text(m_Probe->rotationValue), "(0, -1, 0)");
    EXPECT_EQ(Text(t->actualStartValue), "(0, -1, 0)");
}

} // namespace typedtweentests
