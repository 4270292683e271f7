/*
 * Shader state values, given as literals or bound to named properties, are resolved against a
 * property sheet and applied to the current graphics device, and the calls that device recorded
 * are compared as text. Small builders make the values, and the fixture fills the sheet with the
 * properties they refer to. The apply functions take no device and use the global one. The last
 * test therefore swaps in a device of its own and has to put the old one back.
 */
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Textures/PropertyBoundDeviceState.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace texturetest;

namespace boundstatetest
{
// The property index keeps its constructed value, and that is what makes the number itself count.
ShaderKit::FloatVal Literal(float value)
{
    ShaderKit::FloatVal v;
    v.value = value;
    return v;
}

// The literal is a decoy: a 99 in a recorded call would mean that the property was passed over,
// whether it exists or not.
ShaderKit::FloatVal Bound(const char* property, float literal = 99.0f)
{
    ShaderKit::FloatVal v;
    v.value = literal;
    v.propertyIndex = FastPropertyName(property).index;
    return v;
}

ShaderKit::VectorVal Vector(ShaderKit::FloatVal x, ShaderKit::FloatVal y, ShaderKit::FloatVal z,
                            ShaderKit::FloatVal w, const char* wholeVector = nullptr)
{
    ShaderKit::VectorVal v;
    v.x = x, v.y = y, v.z = z, v.w = w;
    // -1 stands for no whole vector, in which case each component is resolved by itself.
    v.vectorPropertyIndex = wholeVector != nullptr ? FastPropertyName(wholeVector).index : -1;
    return v;
}

// A device that records state into a display list: the recording variants are taken.
class DisplayListDevice : public RecordingGfxDevice
{
public:
    // This flag is what the apply functions go by when they choose between plain and recording
    // calls.
    DisplayListDevice() { m_IsRecording = true; }
};
} // namespace boundstatetest

using namespace boundstatetest;

class PropertyBoundDeviceStateTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        const float tint[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        // Four different components, so that a mix-up in their order is visible.
        sheet.SetVector(FastPropertyName("_Tint").index, tint);
        sheet.SetFloat(FastPropertyName("_Cutoff").index, 0.25f);
        sheet.SetFloat(FastPropertyName("_Shininess").index, 0.7f);
        sheet.SetFloat(FastPropertyName("_FogGreen").index, 0.6f);
    }
    ShaderKit::PropertySheet sheet;
};

TEST_F(PropertyBoundDeviceStateTest, ValuesResolveAgainstTheSheet)
{
    // A literal needs no lookup; a bound value takes the property's, unknown ones the default 0.
    ApplyBlendStateWithProperties(nullptr, Literal(0.5f), nullptr);
    // The sheet has 0.25 for this property. The name in the next call is absent from the sheet and
    // gives 0 rather than its literal 99.
    ApplyBlendStateWithProperties(nullptr, Bound("_Cutoff"), &sheet);
    ApplyBlendStateWithProperties(nullptr, Bound("_NoSuchProperty"), &sheet);
    EXPECT_EQ(CallsNamed("SetBlendState"), (std::vector<std::string>{"null, 0.5", "null, 0.25", "null, 0"}));

    struct Case
    {
        const char* what;
        ShaderKit::VectorVal color;
        const char* expected;
    };
    const Case cases[] = {
        {"literals", Vector(Literal(1), Literal(0.5f), Literal(0), Literal(1)), "[1, 0.5, 0, 1]"},
        // The whole vector wins over its component literals.
        {"whole vector", Vector(Literal(1), Literal(1), Literal(1), Literal(1), "_Tint"), "[0.1, 0.2, 0.3, 0.4]"},
        {"one component bound", Vector(Literal(1), Bound("_FogGreen"), Literal(0), Literal(1)), "[1, 0.6, 0, 1]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The device keeps its calls from case to case, and the comparison expects just one.
        Device().ClearCalls();
        ApplyColorWithProperties(c.color, &sheet);
        EXPECT_EQ(CallsNamed("SetColor"), std::vector<std::string>{c.expected});
    }
}

TEST_F(PropertyBoundDeviceStateTest, MaterialFogAndClearReachThePlainSetters)
{
    const ShaderKit::VectorVal white = Vector(Literal(1), Literal(1), Literal(1), Literal(1));
    // The component literals are 0, so the tint can only appear if the whole vector was looked up.
    const ShaderKit::VectorVal tint = Vector(Literal(0), Literal(0), Literal(0), Literal(0), "_Tint");
    // The two colours alternate, so swapping neighbouring arguments would change the recorded
    // text.
    ApplyMaterialWithProperties(white, tint, white, tint, Bound("_Shininess"), &sheet);
    EXPECT_EQ(CallsNamed("SetMaterial"),
              std::vector<std::string>{"[1, 1, 1, 1], [0.1, 0.2, 0.3, 0.4], [1, 1, 1, 1], [0.1, 0.2, 0.3, 0.4], 0.7"});

    // Fog colour: y from a float property, the rest literals.
    ApplyFogWithProperties(kFogExp2, Literal(2), Bound("_Cutoff"), Literal(0.125f),
                           Vector(Literal(0.5f), Bound("_FogGreen"), Literal(0.25f), Literal(1)), &sheet);
    // The text starts with the mode as a number, followed by the three floats, of which 0.25 comes
    // from the sheet. The colour is not part of it and is read from the device's fog parameters
    // below.
    EXPECT_EQ(CallsNamed("EnableFog"), std::vector<std::string>{"3, 2, 0.25, 0.125"});
    const GfxFogParams& fog = Device().GetFogParams();
    EXPECT_FLOAT_EQ(fog.color[0], 0.5f);
    EXPECT_FLOAT_EQ(fog.color[1], 0.6f);
    EXPECT_FLOAT_EQ(fog.color[2], 0.25f);
    EXPECT_FLOAT_EQ(fog.color[3], 1.0f);

    const float clear[4] = {0, 0.5f, 1, 1};
    // Takes plain values and no sheet. The two flags combine to the leading 3; then come the four
    // colour components, the depth 1 and the stencil value 3.
    ClearDevice(kClearColor | kClearDepth, clear, 1.0f, 3);
    EXPECT_EQ(CallsNamed("Clear"), std::vector<std::string>{"3, 0, 0.5, 1, 1, 1, 3"});
}

TEST_F(PropertyBoundDeviceStateTest, ARecordingDeviceGetsTheRecordingVariants)
{
    DisplayListDevice device;
    GfxDevice* previous = &GetGfxDevice();
    // From here until the old device is restored, nothing may leave the test early: the global
    // would be left pointing at a local object that is gone.
    SetGfxDevice(&device);
    const ShaderKit::VectorVal color = Vector(Literal(1), Literal(1), Literal(1), Literal(1));
    LogCapture log;
    ApplyBlendStateWithProperties(nullptr, Literal(0.5f), &sheet);
    ApplyMaterialWithProperties(color, color, color, color, Literal(1), &sheet);
    ApplyColorWithProperties(color, &sheet);
    ApplyFogWithProperties(kFogLinear, Literal(0), Literal(1), Literal(1), color, &sheet);
    SetGfxDevice(previous);
    // None of the plain setters ran; each recording variant did (this system's devices refuse them).
    for (const char* setter : {"SetBlendState", "SetMaterial", "SetColor", "EnableFog"})
        EXPECT_EQ(device.CountCalls(setter), 0u) << setter;
    // One error for each of the four apply calls. The zero counts above would also hold if nothing
    // had been called, so this is what shows that the recording variants were reached.
    EXPECT_EQ(CountLoggedErrors(log), 4);
}
