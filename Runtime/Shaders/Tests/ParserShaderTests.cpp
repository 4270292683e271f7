/*
 * Checks the records a shader parser fills in, together with the free functions that edit them,
 * without a graphics device. Default values are compared first, then copying a state into a pass,
 * then the functions that append properties, channel bindings, keywords and program parameters,
 * and last the ownership of a full shader tree. Functions that can refuse input report into a
 * ShaderErrors collector, which is turned into text so that a whole result compares in one step.
 * Bindings are likewise compared as one dump string of their slots and both bit masks. Call order
 * matters for parameters, since a constant buffer added earlier receives the later values and
 * matrices.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"

using namespace ShaderKit;

namespace
{
// Cleanup runs before each test as well as after it, because tags, property names and keywords are
// looked up through process-wide functions and other suites may have run first. No init call is
// made, so the functions used here have to work straight from the cleaned-up state.
class ParserShaderTest : public ::testing::Test
{
protected:
    void SetUp() override { CleanupShaderKit(); }
    void TearDown() override { CleanupShaderKit(); }

    // Fresh for each test, as gtest builds a new fixture object every time. Within one test it
    // accumulates, so a final count or IsEmpty check covers all the calls that were given it.
    ShaderErrors errors;
};

// Gives one string per entry, in collector order, as line number, W or E, then the message. A
// refused binding reads "0 E Invalid channel binding (0 to 5)", so severity, line and count are
// all checked by a single vector comparison.
std::vector<std::string> ParserErrorTexts(const ShaderErrors& errors)
{
    std::vector<std::string> out;
    for (const ShaderError& e : errors)
        out.push_back(std::to_string(e.line) + (e.warning ? " W " : " E ") + e.message);
    return out;
}

// "target<-source" for every bound target, then the masks.
std::string ParserBindingsDump(const ParserChannelBindings& b)
{
    std::string out;
    for (int t = 0; t < kParserChannelTargetCount; ++t)
    {
        // A source of -1 marks an unbound target, so an empty record prints nothing but its two
        // zero masks. Source 0 is a real channel and must not be treated as empty.
        if (b.source[t] != -1)
            out += std::to_string(t) + "<-" + std::to_string(b.source[t]) + " ";
    }
    char masks[40];
    // The masks are printed as eight hex digits each, 19 characters plus the terminator, which
    // fits the buffer. Fixed width keeps leading zeros, so binding source 0 to target 1 reads
    // "1<-0 t00000002 s00000001".
    snprintf(masks, sizeof(masks), "t%08x s%08x", b.targetMask, b.sourceMask);
    return out + masks;
}

TEST_F(ParserShaderTest, TheDefaultStateHoldsTheTableValuesUnbound)
{
    const ParserState state;
    struct Case
    {
        const char* field;
        // A reference into the state above, not a copy. It stays valid because the state is
        // declared before the table and outlives it.
        const FloatVal& value;
        float expected;
    };
    const Case cases[] = {
        {"zTest", state.zTest, 4},
        {"zWrite", state.zWrite, 1},
        {"alphaTestFunction", state.alphaTestFunction, 0},
        {"alphaTestReference", state.alphaTestReference, 0},
        {"shininess", state.shininess, 0},
        {"cullMode", state.cullMode, 2},
        {"offsetFactor", state.offsetFactor, 0},
        {"offsetUnits", state.offsetUnits, 0},
        {"alphaToMask", state.alphaToMask, 0},
        {"blendSource", state.blendSource, 1},
        {"blendDestination", state.blendDestination, 0},
        {"blendSourceAlpha", state.blendSourceAlpha, 1},
        {"blendDestinationAlpha", state.blendDestinationAlpha, 0},
        {"blendOperation", state.blendOperation, 0},
        {"blendOperationAlpha", state.blendOperationAlpha, 0},
        {"colorMask", state.colorMask, 15},
        {"stencilReadMask", state.stencilReadMask, 255},
        {"stencilWriteMask", state.stencilWriteMask, 255},
        {"stencilReference", state.stencilReference, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.value.value, c.expected) << c.field;
        // Index -1 means the value is a literal; any bound property would show up here even if its
        // stored number happened to match. The field name is streamed because a failure inside the
        // loop would not otherwise say which row broke.
        EXPECT_EQ(c.value.propertyIndex, -1) << c.field;
    }
    for (const ParserStencilOperations* ops : {&state.stencilGeneral, &state.stencilFront, &state.stencilBack})
    {
        EXPECT_EQ(ops->pass.value, 0.0f);
        EXPECT_EQ(ops->fail.value, 0.0f);
        EXPECT_EQ(ops->zFail.value, 0.0f);
        // The comparison is the one stencil field whose default is not zero, so zero-filling these
        // records would not give the right defaults.
        EXPECT_EQ(ops->compare.value, 8.0f);
        EXPECT_EQ(ops->compare.propertyIndex, -1);
    }
    for (const VectorVal* color : {&state.color, &state.diffuse, &state.ambient, &state.specular, &state.emission})
    {
        EXPECT_EQ(color->vectorPropertyIndex, -1);
        EXPECT_EQ(color->x.value, 0.0f);
        EXPECT_EQ(color->z.value, 0.0f);
        // These five colours default to w 1 with the other components 0, unlike the fog colour and
        // a stage's constant colour, whose w starts at 0.
        EXPECT_EQ(color->w.value, 1.0f);
        EXPECT_EQ(color->w.propertyIndex, -1);
    }
    EXPECT_TRUE(state.name.empty());
    EXPECT_FALSE(state.lighting);
    EXPECT_FALSE(state.separateSpecular);
    EXPECT_EQ(state.fogMode, -1);
    EXPECT_EQ(state.gpuProgramID, -1);
    EXPECT_EQ(state.colorMaterial, 0);
    EXPECT_EQ(ParserBindingsDump(state.channels), "t00000000 s00000000");
    EXPECT_TRUE(state.tags.empty());
    EXPECT_EQ(state.lod, 0);
}

// Fog is the part of the default state that is bound to properties instead of holding literals, so
// a pass that sets no fog reads the global values by name. The indices are turned back into names
// because the numbers themselves depend on registration order.
TEST_F(ParserShaderTest, TheDefaultStateFollowsTheGlobalFog)
{
    const ParserState state;
    EXPECT_STREQ(FastPropertyName::GetName(state.fogStart.propertyIndex), "velmo_FogStart");
    EXPECT_STREQ(FastPropertyName::GetName(state.fogEnd.propertyIndex), "velmo_FogEnd");
    EXPECT_STREQ(FastPropertyName::GetName(state.fogDensity.propertyIndex), "velmo_FogDensity");
    EXPECT_EQ(state.fogStart.value, 0.0f);
    EXPECT_STREQ(FastPropertyName::GetName(state.fogColor.vectorPropertyIndex), "velmo_FogColor");
    // The colour is bound as one whole vector through vectorPropertyIndex, so its components must
    // stay unbound. The literal zeros beneath are just what the record holds.
    EXPECT_EQ(state.fogColor.x.propertyIndex, -1);
    EXPECT_EQ(state.fogColor.w.value, 0.0f);
}

TEST_F(ParserShaderTest, APassCopiesTheWholeStateAndStartsWithoutProgramsOrStages)
{
    ParserState state;
    state.name = "BASE";
    state.zWrite.value = 0;
    state.color.vectorPropertyIndex = FastPropertyName("_Color").index;
    // Binds a single component, as opposed to the whole-vector binding on the line above. Both
    // forms have to survive the two copies that follow.
    state.diffuse.y.propertyIndex = FastPropertyName("_Green").index;
    state.tags[GetShaderTag("Queue")] = GetShaderTag("Geometry");
    state.lod = 200;
    AddChannelBinding(state.channels, 2, 2, true, errors);

    // Pushing a state is copying it: the copy may change without touching the original.
    ParserState pushed(state);
    // Adding a key and changing zWrite after the copy shows that the tag map is not shared: the
    // original must still have one tag and zWrite 0 at the end, while the pass has two tags and
    // zWrite 1.
    pushed.tags[GetShaderTag("RenderType")] = GetShaderTag("Opaque");
    pushed.zWrite.value = 1;

    ParserPass pass(pushed);
    EXPECT_EQ(pass.type, kParserPassNormal);
    EXPECT_EQ(pass.state.name, "BASE");
    EXPECT_EQ(pass.state.zWrite.value, 1.0f);
    EXPECT_EQ(pass.state.color.vectorPropertyIndex, state.color.vectorPropertyIndex);
    EXPECT_EQ(pass.state.color.x.value, 0.0f);
    EXPECT_EQ(pass.state.diffuse.y.propertyIndex, state.diffuse.y.propertyIndex);
    EXPECT_EQ(pass.state.tags.size(), 2u);
    EXPECT_EQ(pass.state.lod, 200);
    // Source 2 on target 2 sets bit 2 in both masks, hence 4 and 4. The slot array and the masks
    // must be copied together, or the dump would disagree with itself.
    EXPECT_EQ(ParserBindingsDump(pass.state.channels), "2<-2 t00000004 s00000004");
    EXPECT_EQ(state.tags.size(), 1u);
    EXPECT_EQ(state.zWrite.value, 0.0f);
    EXPECT_TRUE(pass.textureStages.empty());
    for (const std::unique_ptr<ParserProgram>& program : pass.programs)
        EXPECT_EQ(program, nullptr);

    pass.programs[kParserProgramFragment] = std::make_unique<ParserProgram>();
    // Reads the slot by number to pin the fragment program to index 2. Reordering the slot
    // constants would break code that indexes the array directly.
    EXPECT_NE(pass.programs[2], nullptr);
}

TEST_F(ParserShaderTest, TheOtherRecordsStartWithTheirDefaults)
{
    const ParserTextureStage stage;
    EXPECT_EQ(stage.textureIndex, -1);
    EXPECT_EQ(stage.matrixIndex, -1);
    EXPECT_EQ(stage.colorCombiner, 0x01010000u);
    EXPECT_EQ(stage.alphaCombiner, 0x01050004u);
    EXPECT_EQ(stage.constantColor.vectorPropertyIndex, -1);
    // Starts at w 0, and hasConstantColor is a separate flag, so an all-zero colour can be told
    // apart from a stage that never set one.
    EXPECT_EQ(stage.constantColor.w.value, 0.0f);
    EXPECT_FALSE(stage.hasConstantColor);

    const ParserGrabPass grab;
    EXPECT_EQ(grab.type, kParserPassGrab);
    EXPECT_TRUE(grab.name.empty() && grab.textureName.empty() && grab.tags.empty());
    EXPECT_EQ(ParserUsePass().type, kParserPassUse);

    const ParserTextureDefault textureDefault;
    EXPECT_TRUE(textureDefault.matrixName.empty() && textureDefault.defaultTextureName.empty());
    // Matches the dimension a property gets when it is not a texture, so 5 is the shared starting
    // value until a real dimension is written.
    EXPECT_EQ(textureDefault.dimension, 5);
    EXPECT_EQ(textureDefault.texGenMode, 0);

    const ParserSubProgram sub;
    EXPECT_TRUE(sub.text.empty());
    EXPECT_EQ(sub.keywordMask.GetMask(), 0u);
    EXPECT_EQ(ParserBindingsDump(sub.channels), "t00000000 s00000000");

    const ParserShader shader;
    EXPECT_TRUE(shader.fallback.empty());
    EXPECT_FALSE(shader.fallbackOff);
}

// Recognised attributes are matched without regard to case, removed from the list and OR-ed into
// the flags: HideInInspector gives 1, PerRendererData gives 2, both give 3. A repeated attribute
// sets the same bit again, so two spellings of the first still give 1. The match is on the whole
// word, so "HideInInspectorX" stays in the list, and the remaining attributes keep their order.
TEST_F(ParserShaderTest, TheTwoKnownAttributesBecomeFlags)
{
    struct Case
    {
        std::vector<EngineString> attributes;
        int flags;
        std::vector<EngineString> kept;
    };
    const Case cases[] = {
        {{"HideInInspector", "hideininspector"}, 1, {}},
        {{"PERRENDERERDATA"}, 2, {}},
        {{"Toggle", "HideInInspector", "NoScaleOffset", "PerRendererData"}, 3, {"Toggle", "NoScaleOffset"}},
        {{"HideInInspectorX", "Gamma"}, 0, {"HideInInspectorX", "Gamma"}},
        {{}, 0, {}},
    };
    for (const Case& c : cases)
    {
        const ParserProperty property("_P", "P", ParserProperty::kFloat, c.attributes);
        EXPECT_EQ(property.flags, c.flags);
        EXPECT_EQ(property.attributes, c.kept);
        EXPECT_EQ(property.textureDimension, 5);
        EXPECT_EQ(property.defaultValue[3], 0.0f);
    }
}

TEST_F(ParserShaderTest, EachAdderAppendsItsTypeAndDefaults)
{
    ParserShader shader;
    const std::vector<EngineString> none;
    AddColorProperty(shader, "_Color", "Main Color", {"HideInInspector"}, 1, 0.5f, 0.25f, 1);
    AddVectorProperty(shader, "_Vec", "Vector", none, 1, 2, 3, 4);
    AddFloatProperty(shader, "_Shininess", "Shininess", none, 0.7f);
    AddRangeProperty(shader, "_Cutoff", "Cutoff", none, 0.5f, 0.1f, 0.9f);
    ParserTextureDefault textureDefault;
    textureDefault.matrixName = "_Rotation";
    textureDefault.defaultTextureName = "white";
    textureDefault.dimension = 4;
    textureDefault.texGenMode = 3;
    AddTextureProperty(shader, "_Cube", "Reflection", none, textureDefault);
    // Reuses an earlier name on purpose. Adders append without looking for duplicates, so the list
    // ends with six entries and both _Shininess values are kept in declaration order.
    AddFloatProperty(shader, "_Shininess", "Again", none, 2);

    ASSERT_EQ(shader.properties.size(), 6u);
    struct Expected
    {
        const char* name;
        int type;
        // A range keeps its three numbers in argument order, 0.5, 0.1 and 0.9, with the fourth
        // slot 0. A float fills slot 0 alone, and a texture leaves all four at 0 because its data
        // lives in separate fields.
        float values[4];
    };
    const Expected expected[] = {
        {"_Color", ParserProperty::kColor, {1, 0.5f, 0.25f, 1}},
        {"_Vec", ParserProperty::kVector, {1, 2, 3, 4}},
        {"_Shininess", ParserProperty::kFloat, {0.7f, 0, 0, 0}},
        {"_Cutoff", ParserProperty::kRange, {0.5f, 0.1f, 0.9f, 0}},
        {"_Cube", ParserProperty::kTexture, {0, 0, 0, 0}},
        {"_Shininess", ParserProperty::kFloat, {2, 0, 0, 0}},
    };
    for (size_t i = 0; i < shader.properties.size(); ++i)
    {
        const ParserProperty& p = shader.properties[i];
        EXPECT_EQ(p.name, expected[i].name) << i;
        EXPECT_EQ(p.type, expected[i].type) << i;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p.defaultValue[k], expected[i].values[k]) << i << " " << k;
    }
    EXPECT_EQ(shader.properties[0].flags, 1);
    EXPECT_EQ(shader.properties[0].description, "Main Color");
    const ParserProperty& cube = shader.properties[4];
    EXPECT_EQ(cube.textureMatrixName, "_Rotation");
    EXPECT_EQ(cube.defaultTextureName, "white");
    EXPECT_EQ(cube.textureDimension, 4);
    EXPECT_EQ(cube.texGenMode, 3);
    EXPECT_EQ(shader.properties[2].textureDimension, 5);
}

// The table walks both edges of the accepted ranges: target 28 passes and 29 fails, source 5
// passes on target 0 and 6 fails. Inside the ranges a pair can still be refused, such as 1 to 2,
// so validity depends on the combination and not on each number alone. A source of -1 fails even
// on targets that accept several sources.
TEST_F(ParserShaderTest, ValidChannelPairs)
{
    struct Case
    {
        int source, target;
        bool valid;
    };
    const Case cases[] = {
        {0, 1, true},   {1, 3, true},   {2, 2, true},   {3, 4, true},   {4, 12, true},  {5, 5, true},
        {0, 0, true},   {5, 0, true},   {2, 13, true},  {0, 28, true},  {0, 5, false},  {1, 1, false},
        {2, 3, false},  {3, 3, false},  {5, 20, true}, {0, 29, false}, {3, 13, true}, {1, 2, false},
        {-1, 0, false}, {-1, 13, false}, {-1, 28, false}, {-1, 1, false}, {6, 0, false}, {0, -1, false},
    };
    for (const Case& c : cases)
    {
        // A new collector per row, so the text compared below comes from this pair alone. A valid
        // pair must leave it empty, and an invalid one must add exactly one error.
        ShaderErrors caseErrors;
        EXPECT_EQ(ValidateChannelBinding(c.source, c.target, caseErrors), c.valid) << c.source << " to " << c.target;
        const std::string message =
            "0 E Invalid channel binding (" + std::to_string(c.source) + " to " + std::to_string(c.target) + ")";
        EXPECT_EQ(ParserErrorTexts(caseErrors),
                  c.valid ? std::vector<std::string>{} : std::vector<std::string>{message});
    }
}

TEST_F(ParserShaderTest, CheckedBindingsRefuseInvalidPairsUncheckedOnesBindThem)
{
    ParserChannelBindings bindings;
    AddChannelBinding(bindings, 0, 1, true, errors);
    EXPECT_EQ(ParserBindingsDump(bindings), "1<-0 t00000002 s00000001");
    AddChannelBinding(bindings, 0, 5, true, errors);
    // A refused binding leaves the record exactly as it was: no slot and no mask bit changes,
    // although the error has been reported.
    EXPECT_EQ(ParserBindingsDump(bindings), "1<-0 t00000002 s00000001");
    EXPECT_EQ(ParserErrorTexts(errors), std::vector<std::string>{"0 E Invalid channel binding (0 to 5)"});
    EXPECT_TRUE(errors.HasErrors());

    // A compiled SubProgram's lines are not checked.
    AddChannelBinding(bindings, 0, 5, false, errors);
    // Target 5 adds bit 0x20 to the existing 0x02, giving 0x22. The source mask stays at 1 because
    // source 0 was already marked, so one source may feed several targets.
    EXPECT_EQ(ParserBindingsDump(bindings), "1<-0 5<-0 t00000022 s00000001");
    AddChannelBinding(bindings, 3, 28, false, errors);
    EXPECT_EQ(ParserBindingsDump(bindings), "1<-0 5<-0 28<-3 t10000022 s00000009");
    // Still the single error from the checked call; the two unchecked bindings added none.
    EXPECT_EQ(errors.GetCount(), 1u);
}

TEST_F(ParserShaderTest, TargetZeroOnlyMarksTheSourceUsed)
{
    for (bool check : {true, false})
    {
        ParserChannelBindings bindings;
        AddChannelBinding(bindings, 5, 0, check, errors);
        // Source 5 gives bit 0x20, while the target mask stays 0 and slot 0 stays -1. Both paths
        // must agree, since the check decides whether a pair is accepted and not how it is stored.
        EXPECT_EQ(ParserBindingsDump(bindings), "t00000000 s00000020") << check;
        EXPECT_EQ(bindings.source[0], -1);
    }
    EXPECT_TRUE(errors.IsEmpty());
}

TEST_F(ParserShaderTest, AnUnknownChannelNameBindsNothingOnEitherPath)
{
    // -1 is what an unknown channel name gives; before, targets 0 and 13-28
    // took it, and its source bit was 1 shifted by -1.
    for (int target : {0, 1, 13, 28})
    {
        ParserChannelBindings checked;
        ShaderErrors checkedErrors;
        AddChannelBinding(checked, -1, target, true, checkedErrors);
        EXPECT_EQ(ParserBindingsDump(checked), "t00000000 s00000000") << target;
        EXPECT_EQ(ParserErrorTexts(checkedErrors),
                  std::vector<std::string>{"0 E Invalid channel binding (-1 to " + std::to_string(target) + ")"});

        ParserChannelBindings unchecked;
        ShaderErrors uncheckedErrors;
        AddChannelBinding(unchecked, -1, target, false, uncheckedErrors);
        EXPECT_EQ(ParserBindingsDump(unchecked), "t00000000 s00000000") << target;
        // The unchecked path drops the binding silently, so a caller that needs to hear about an
        // unknown name has to use the checked one.
        EXPECT_TRUE(uncheckedErrors.IsEmpty());
    }
    // Targets outside the record are no slot either.
    ParserChannelBindings bindings;
    AddChannelBinding(bindings, 0, 29, false, errors);
    AddChannelBinding(bindings, 0, -1, false, errors);
    EXPECT_EQ(ParserBindingsDump(bindings), "t00000000 s00000000");
}

TEST_F(ParserShaderTest, MergeAndReset)
{
    ParserChannelBindings into;
    AddChannelBinding(into, 0, 1, true, errors);
    AddChannelBinding(into, 3, 5, true, errors);
    ParserChannelBindings block;
    AddChannelBinding(block, 4, 5, true, errors);
    AddChannelBinding(block, 2, 2, true, errors);
    AddChannelBinding(block, 1, 0, true, errors);
    // Before this call the target holds masks 0x22 and 0x09, and the block holds slots 2 and 5.
    // Walking those slots adds target bit 0x04 and source bits 0x04 and 0x10, giving 0x26 and
    // 0x1d. On a clash, as with target 5, the block wins.
    MergeChannelBindings(into, block);
    // Target 5 now reads source 4; source 3 stays marked, as before the merge.
    // The merge walks the block's entries, and a target-0 binding has none:
    // its source bit stays in the block.
    EXPECT_EQ(ParserBindingsDump(into), "1<-0 2<-2 5<-4 t00000026 s0000001d");

    ResetChannelBindings(into);
    EXPECT_EQ(ParserBindingsDump(into), "t00000000 s00000000");
    EXPECT_TRUE(errors.IsEmpty());
}

TEST_F(ParserShaderTest, KeywordListsBecomeOneBitPerKeyword)
{
    ParserSubProgram sub;
    // Keyword 40 falls in the second word, at bit 8. Setting it first proves that SetKeywords
    // replaces the whole mask, both words included, instead of adding to it.
    sub.keywordMask.Enable(40);
    SetKeywords(sub, {"SPOT", "SHADOWS_NATIVE", "SPOT"});
    // SPOT is bit 0 and SHADOWS_NATIVE bit 11. The repeated SPOT changes nothing because its bit
    // is already set.
    EXPECT_EQ(sub.keywordMask.words[0], (1u << 0) | (1u << 11));
    EXPECT_EQ(sub.keywordMask.words[1], 0u);

    // New names take the next indices; past the 64th nothing is set.
    std::vector<EngineString> many;
    // The bound is inclusive, so the list holds one name more than there are free indices. The
    // exact masks below also need every index after the built-in ones to be free, so another
    // custom keyword registered earlier in this test would shift them.
    for (int i = kBuiltinShaderKeywordCount; i <= kMaxShaderKeywords; ++i)
        many.push_back("KW_" + std::to_string(i));
    SetKeywords(sub, many);
    // The low 19 bits belong to built-in keywords and are clear, so the new names begin at bit 19
    // and fill the rest of this word and all of the next. Bits 0 and 11 from the previous call are
    // gone.
    EXPECT_EQ(sub.keywordMask.words[0], 0xFFF80000u);
    EXPECT_EQ(sub.keywordMask.words[1], 0xFFFFFFFFu);
    SetKeywords(sub, {});
    EXPECT_EQ(sub.keywordMask.GetMask(), 0u);
}

// Values and matrices go to the constant buffer added last, or to the subprogram itself if there
// is none yet. Moving an AddConstantBuffer line therefore changes the owner of everything after
// it.
TEST_F(ParserShaderTest, ParametersAfterAConstantBufferBelongToIt)
{
    ParserSubProgram sub;
    AddValueParameter(sub, kParserValueFloat, 0, 1, "_Own");
    AddMatrixParameter(sub, 4, "_OwnMatrix", 4);
    AddTextureParameter(sub, 0, "_MainTex", 2, 0);
    AddConstantBuffer(sub, "CBufA", 20);
    AddValueParameter(sub, kParserValueInt, 16, 2, "_InA");
    // From here on CBufB is the receiver. Nothing closes CBufA explicitly, and it keeps the one
    // value it was given.
    AddConstantBuffer(sub, "CBufB", 64);
    AddValueParameter(sub, kParserValueBool, 0, 1, "_InB");
    AddMatrixParameter(sub, 16, "_MatrixInB", 3);
    AddTextureParameter(sub, 3, "_BumpMap", 2, 1);
    // Names the earlier buffer, not the latest one. The binding is recorded by name in a list of
    // its own, separate from the buffer's layout.
    BindConstantBuffer(sub, "CBufA", 2);
    AddBufferParameter(sub, 7, "_Buffer");

    ASSERT_EQ(sub.valueParameters.size(), 1u);
    EXPECT_EQ(sub.valueParameters[0].name, "_Own");
    ASSERT_EQ(sub.matrixParameters.size(), 1u);
    EXPECT_EQ(sub.matrixParameters[0].rowCount, 4);
    ASSERT_EQ(sub.constantBuffers.size(), 2u);
    const ParserConstantBuffer& a = sub.constantBuffers[0];
    EXPECT_EQ(a.name, "CBufA");
    EXPECT_EQ(a.size, 20);
    ASSERT_EQ(a.valueParameters.size(), 1u);
    EXPECT_EQ(a.valueParameters[0].name, "_InA");
    EXPECT_EQ(a.valueParameters[0].type, kParserValueInt);
    EXPECT_EQ(a.valueParameters[0].index, 16);
    EXPECT_EQ(a.valueParameters[0].componentCount, 2);
    EXPECT_TRUE(a.matrixParameters.empty());
    const ParserConstantBuffer& b = sub.constantBuffers[1];
    ASSERT_EQ(b.valueParameters.size(), 1u);
    ASSERT_EQ(b.matrixParameters.size(), 1u);
    EXPECT_EQ(b.matrixParameters[0].index, 16);
    EXPECT_EQ(b.matrixParameters[0].rowCount, 3);
    // Textures always go to the subprogram.
    ASSERT_EQ(sub.textureParameters.size(), 2u);
    EXPECT_EQ(sub.textureParameters[1].name, "_BumpMap");
    EXPECT_EQ(sub.textureParameters[1].unit, 3);
    EXPECT_EQ(sub.textureParameters[1].dimension, 2);
    EXPECT_EQ(sub.textureParameters[1].samplerUnit, 1);
    ASSERT_EQ(sub.constantBufferBindings.size(), 1u);
    EXPECT_EQ(sub.constantBufferBindings[0].name, "CBufA");
    EXPECT_EQ(sub.constantBufferBindings[0].index, 2);
    ASSERT_EQ(sub.bufferParameters.size(), 1u);
    EXPECT_EQ(sub.bufferParameters[0].index, 7);
}

// The sanitizer build checks that the shader frees everything below it.
TEST_F(ParserShaderTest, TheShaderOwnsTheWholeTree)
{
    auto shader = std::make_unique<ParserShader>();
    shader->name = "Tree";
    shader->dependencies.emplace_back("BaseShader", "Diffuse");
    AddTextureProperty(*shader, "_MainTex", "Base", {"NoScaleOffset"}, ParserTextureDefault());
    auto subShader = std::make_unique<ParserSubShader>();
    auto pass = std::make_unique<ParserPass>(ParserState());
    pass->textureStages.emplace_back();
    // Both stages get their own program with one subprogram, so nested buffers and their
    // parameters hang below more than one slot when the tree is freed.
    for (int slot : {kParserProgramVertex, kParserProgramFragment})
    {
        pass->programs[slot] = std::make_unique<ParserProgram>();
        auto sub = std::make_unique<ParserSubProgram>();
        sub->text = "!!GLES";
        AddConstantBuffer(*sub, "CB", 16);
        AddValueParameter(*sub, kParserValueFloat, 0, 4, "_Color");
        pass->programs[slot]->subPrograms.push_back(std::move(sub));
    }
    // Ownership moves into the list, leaving the local pointer null; the pass has to be complete
    // before this line. Normal, use and grab passes share this list through their common base.
    subShader->passes.push_back(std::move(pass));
    auto use = std::make_unique<ParserUsePass>();
    use->name = "Other/PASS";
    subShader->passes.push_back(std::move(use));
    auto grab = std::make_unique<ParserGrabPass>();
    grab->tags[GetShaderTag("A")] = GetShaderTag("B");
    subShader->passes.push_back(std::move(grab));
    shader->subShaders.push_back(std::move(subShader));

    const ParserBasePass& first = *shader->subShaders[0]->passes[0];
    EXPECT_EQ(first.type, kParserPassNormal);
    // The cast is valid because the first pass added was a normal one, as its type shows. Slot 1
    // is the vertex program.
    EXPECT_EQ(static_cast<const ParserPass&>(first).programs[1]->subPrograms.size(), 1u);
    // Destroys everything from the root, so the reference taken above dangles afterwards. Passes
    // are deleted through their base type, which needs a virtual destructor for the programs,
    // stages and tags of the derived records to be freed.
    shader.reset();
}
} // namespace
