/*
 * Checks how shader parameters are registered, looked up and packed into a byte buffer, and how
 * vertex channels are wired to targets. The parameter tests add entries to a `Params` object, then
 * either search it by name index or have `PrepareValues` write values drawn from a property sheet,
 * the global properties and the built-ins. The packed layout they rely on is values first, then
 * 80-byte texture records, then 4-byte buffer entries. The channel tests bind and unbind
 * source-target pairs and watch the two bit maps and the direct-wiring flag follow.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/ShaderPropertyTestSupport.h"

using namespace ShaderKit;

namespace
{
typedef GpuProgramParameters Params;

// Names recognised as per-draw go to a fixed record found by enum, not to the value list, so they
// add nothing to the packed size or to the pass's byte count.
TEST(GpuProgramParameters, PerDrawNamesFillOnlyTheirIndexRecords)
{
    Params params;
    PassPropertyNames names;
    params.AddMatrixParam(3, "glstate_matrix_mvp", 4, 4, -1, &names);
    params.AddMatrixParam(9, "_glesNormalMatrix", 3, 3, -1, &names);
    params.AddVectorParam(5, Params::kValueFloat, 4, "velmo_Scale", -1, &names);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_EQ(names.valueBytes, 0u);
    EXPECT_EQ(params.GetBuiltinParam(kShaderInstanceMatMVP).location, 3);
    EXPECT_EQ(params.GetBuiltinParam(kShaderInstanceMatMVP).rowCount, 4);
    EXPECT_EQ(params.GetBuiltinParam(kShaderInstanceMatNormalMatrix).colCount, 3);
    EXPECT_EQ(params.GetBuiltinParam(kBuiltinScaleRecord).location, 5);
    // A record that no parameter filled keeps location -1, which is how it is told apart from a
    // real location 0.
    EXPECT_EQ(params.GetBuiltinParam(kShaderInstanceMatMV).location, -1);

    const int buffer = params.AddConstantBuffer("PerDraw", 64, 1);
    params.AddMatrixParam(0, "_Object2World", 4, 4, buffer, nullptr);
    // The record holds the name index of the constant buffer, not the list position that
    // `AddConstantBuffer` returned.
    EXPECT_EQ(params.GetBuiltinParam(kShaderInstanceMatM).constantBuffer, FastPropertyName("PerDraw").index);
}

TEST(GpuProgramParameters, SizesAndUsedNamesAsParametersAreAdded)
{
    Params params;
    PassPropertyNames names;
    params.AddVectorParam(0, Params::kValueFloat, 4, "_ParamColor", -1, &names);
    params.AddMatrixParam(1, "_ParamMatrix", 4, 4, -1, &names);
    params.AddTextureParam(0, 0, "_ParamTex", kTexDim2D, &names);
    params.AddBufferParam(0, "_ParamBuffer", &names);
    params.AddVectorParam(2, Params::kValueFloat, 4, "_ParamColor", -1, &names); // again: named once
    params.AddVectorParam(3, Params::kValueFloat, 4, "_Time", -1, &names);        // built-in: not a pass name
    // Every added entry takes space here, repeats and built-ins included: 16 per vector, 68 per
    // matrix (a 4-byte count plus 16 floats), 80 per texture, 4 per buffer, 200 in total. The pass
    // names count only the first `_ParamColor` and leave out `_Time`, giving 168.
    EXPECT_EQ(params.GetValuesSize(), 16 + 68 + 80 + 4 + 16 + 16);
    EXPECT_EQ(names.valueBytes, 16u + 68 + 80 + 4);
    EXPECT_EQ(names.names.size(), 4u);
    EXPECT_TRUE(std::is_sorted(names.names.begin(), names.names.end()));
    EXPECT_FALSE(names.Contains(FastPropertyName("_Time").index));
    EXPECT_EQ(params.GetState(), Params::kStateChanged);
}

TEST(GpuProgramParameters, FindParamAfterBuildWhateverTheOrder)
{
    Params params;
    // `_FindB` is added before `_FindA` so that lookup cannot depend on insertion order.
    const int buffer = params.AddConstantBuffer("Block", 32, 0);
    params.AddVectorParam(0, Params::kValueFloat, 4, "_FindB", -1, nullptr);
    params.AddVectorParam(1, Params::kValueFloat, 4, "_FindA", -1, nullptr);
    params.AddVectorParam(16, Params::kValueFloat, 4, "_FindInBlock", buffer, nullptr);
    params.Build();
    EXPECT_EQ(params.GetState(), Params::kStateBuilt);
    // Starts at a value that is neither expected result, so the -1 below proves the call wrote it.
    // -1 means the parameter is outside any constant buffer.
    int list = 5;
    ASSERT_NE(params.FindParam(FastPropertyName("_FindA").index, &list), nullptr);
    EXPECT_EQ(params.FindParam(FastPropertyName("_FindA").index)->location, 1);
    EXPECT_EQ(list, -1);
    EXPECT_EQ(params.FindParam(FastPropertyName("_FindB").index)->location, 0);
    EXPECT_EQ(params.FindParam(FastPropertyName("_FindInBlock").index, &list)->location, 16);
    EXPECT_EQ(list, buffer);
    EXPECT_EQ(params.FindParam(FastPropertyName("_NotAParam").index), nullptr);

    // Added after `Build()` and found without another explicit build. The dimension is part of the
    // match, so the same name asked for as 2D gives null.
    params.AddTextureParam(2, 3, "_FindTex", kTexDimCube, nullptr);
    EXPECT_EQ(params.FindTextureParam(FastPropertyName("_FindTex").index, kTexDimCube)->samplerUnit, 3);
    EXPECT_EQ(params.FindTextureParam(FastPropertyName("_FindTex").index, kTexDim2D), nullptr);

    LogCapture log;
    // Only one constant buffer exists, so index 7 is rejected: one message is logged and the
    // parameter is not stored.
    params.AddVectorParam(0, Params::kValueFloat, 4, "_NoSuchBlock", 7, nullptr);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(params.FindParam(FastPropertyName("_NoSuchBlock").index), nullptr);
}

// The alias reuses the fixture while giving these tests their own suite name.
typedef ShaderPropertyTest PrepareValuesTest;

TEST_F(PrepareValuesTest, WritesTheBufferLayoutAndRecordsWhereValuesCameFrom)
{
    PropertySheet sheet;
    const float color[4] = {1, 2, 3, 4};
    sheet.SetVector(Name("_PVColor"), color);
    g_GlobalProperties->SetFloat(Name("_PVGlobalFloat"), 9.0f);
    builtins.SetVectorParam(kShaderVecTime, Vector4f(5, 6, 7, 8));
    builtins.GetMatrixParam(kShaderMatView)[0] = 2.0f;
    FakeTexture texture(90, kTexDim2D, 4, 4);
    sheet.SetTexture(Name("_PVTex"), &texture);

    Params params;
    params.AddVectorParam(0, Params::kValueFloat, 4, "_PVColor", -1, nullptr);
    params.AddVectorParam(1, Params::kValueFloat, 1, "_PVGlobalFloat", -1, nullptr);
    params.AddVectorParam(2, Params::kValueFloat, 4, "_Time", -1, nullptr);
    params.AddVectorParam(3, Params::kValueFloat, 4, "_PVMissing", -1, nullptr);
    params.AddMatrixParam(4, "velmo_MatrixV", 4, 4, -1, nullptr);
    params.AddTextureParam(0, 0, "_PVTex", kTexDim2D, nullptr);
    params.AddTextureParam(1, 1, "_PVMissingTex", kTexDim2D, nullptr);
    params.AddBufferParam(0, "_PVBuffer", nullptr);

    // The 16 extra bytes are filled with 0xEE so that a write past the reported size shows up in
    // the check further down.
    std::vector<UInt8> buffer(params.GetValuesSize() + 16, 0xEE);
    Params::UsedValues usage;
    bool missing = false;
    UInt8* end = params.PrepareValues(&sheet, buffer.data(), buffer.data(), &usage, &missing);
    ASSERT_EQ(end - buffer.data(), params.GetValuesSize());
    EXPECT_TRUE(missing);

    // Values are in name order after the build; read each back at its place.
    std::vector<std::pair<int, int>> offsets; // name, offset
    int offset = 0;
    // This must run after `PrepareValues`, since the walk has to see the parameters in the order
    // they were written. Four vectors and one matrix leave `offset` at 4 * 16 + 68 = 132, where
    // the texture records start.
    for (const Params::ValueParameter& param : params.GetValueParams())
    {
        offsets.push_back({param.name, offset});
        offset += param.rowCount > 1 ? 68 : 16;
    }
    const auto floatsAt = [&](int name) {
        for (const auto& entry : offsets)
            if (entry.first == name)
                return reinterpret_cast<const float*>(buffer.data() + entry.second);
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return static_cast<const float*>(nullptr);
    };
    EXPECT_EQ(std::vector<float>(floatsAt(Name("_PVColor")), floatsAt(Name("_PVColor")) + 4),
              (std::vector<float>{1, 2, 3, 4}));
    // A one-component value still fills a 16-byte slot, with the rest zeroed.
    EXPECT_EQ(std::vector<float>(floatsAt(Name("_PVGlobalFloat")), floatsAt(Name("_PVGlobalFloat")) + 4),
              (std::vector<float>{9, 0, 0, 0}));
    EXPECT_EQ(floatsAt(Name("_Time"))[3], 8.0f);
    EXPECT_EQ(floatsAt(Name("_PVMissing"))[0], 0.0f);
    const UInt8* matrix = reinterpret_cast<const UInt8*>(floatsAt(Name("velmo_MatrixV")));
    // A matrix is preceded by its element count, so its floats begin 4 bytes in.
    SInt32 count = 0;
    std::memcpy(&count, matrix, 4);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(reinterpret_cast<const float*>(matrix + 4)[0], 2.0f);

    TexEnvData record;
    std::memcpy(&record, buffer.data() + offset, sizeof(record));
    EXPECT_EQ(record.textureID, 90);
    EXPECT_EQ(record.name, Name("_PVTex"));
    EXPECT_EQ(record.flags, kTexDim2D | 1 << 8);
    // Starts non-zero so the check proves a zero was read from the buffer. Two texture records put
    // this entry at 132 + 160 = 292, and its 4 bytes end the 296 packed.
    UInt32 bufferValue = 1;
    std::memcpy(&bufferValue, buffer.data() + offset + 160, 4);
    EXPECT_EQ(bufferValue, 0u);
    EXPECT_EQ(buffer[params.GetValuesSize()], 0xEE);

    // Global and built-in values with their storage; defaults without.
    struct Expected
    {
        int name;
        bool hasValue;
    };
    const Expected expected[] = {
        {Name("_PVGlobalFloat"), true}, {Name("_PVMissing"), false}, {Name("_Time"), true},
        {Name("velmo_MatrixV"), true},  {Name("_PVMissingTex"), false}, {Name("_PVBuffer"), false},
    };
    // `_PVColor` and `_PVTex` came from the sheet and are not recorded. The size check together
    // with the search for each name rules out extra entries.
    ASSERT_EQ(usage.size(), std::size(expected));
    for (const Expected& e : expected)
    {
        const auto it =
            std::find_if(usage.begin(), usage.end(), [&](const Params::UsedValue& u) { return u.name == e.name; });
        ASSERT_NE(it, usage.end()) << FastPropertyName::GetName(e.name);
        EXPECT_EQ(it->value != nullptr, e.hasValue) << FastPropertyName::GetName(e.name);
        // The recorded pointer refers to the built-in storage itself, not to a copy in the packed
        // buffer.
        if (e.name == Name("_Time"))
            EXPECT_EQ(it->value, &builtins.GetVectorParam(kShaderVecTime).x);
    }
}

TEST(ChannelAssigns, DirectWiringFollowsTheStandardPairs)
{
    ChannelAssigns assigns;
    EXPECT_TRUE(assigns.IsDirectlyWired());
    EXPECT_TRUE(assigns.IsEmpty());
    assigns.Bind(kShaderChannelTangent, 7);
    EXPECT_TRUE(assigns.IsDirectlyWired());
    // One source may feed two targets: both target bits are set but the source map keeps a single
    // bit. Target 8 is not the standard partner of tangent, so direct wiring is lost until it is
    // unbound.
    assigns.Bind(kShaderChannelTangent, 8);
    EXPECT_FALSE(assigns.IsDirectlyWired());
    EXPECT_EQ(assigns.GetTargetMap(), (1u << 7) | (1u << 8));
    EXPECT_EQ(assigns.GetSourceMap(), 1u << kShaderChannelTangent);
    assigns.Unbind(8);
    EXPECT_TRUE(assigns.IsDirectlyWired());
    EXPECT_EQ(assigns.GetSourceForTarget(8), -1);

    // Each pair is source, then target. Sources 0 to 5 are all used, hence the source map 0x3F.
    const int standard[][2] = {{0, 1}, {2, 2}, {1, 3}, {3, 5}, {4, 6}, {5, 7}};
    ChannelAssigns all;
    for (const auto& pair : standard)
        all.Bind(pair[0], pair[1]);
    EXPECT_TRUE(all.IsDirectlyWired());
    EXPECT_EQ(all.GetSourceMap(), 0x3Fu);
    ChannelAssigns copy = all;
    EXPECT_EQ(copy, all);
    copy.Unbind(6);
    EXPECT_NE(copy, all);

    ChannelAssigns zero;
    // Target 0 marks the source as used but sets no target bit, and it rules out direct wiring.
    zero.Bind(kShaderChannelVertex, 0);
    EXPECT_EQ(zero.GetTargetMap(), 0u);
    EXPECT_EQ(zero.GetSourceMap(), 1u);
    EXPECT_FALSE(zero.IsDirectlyWired());

    LogCapture log;
    // Source 6 and target 29 are both out of range. Each call logs and changes nothing, otherwise
    // bit 1 or 29 would appear in the target map.
    zero.Bind(6, 1);
    zero.Bind(0, 29);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(zero.GetTargetMap(), 0u);
}

TEST(ChannelAssigns, ChannelNames)
{
    // Matching ignores case, and plain `texcoord` is the first coordinate set. Unknown, empty and
    // null names all give -1.
    const std::pair<const char*, int> cases[] = {
        {"VERTEX", 0}, {"normal", 1}, {"Color", 2}, {"texcoord", 3}, {"TEXCOORD1", 4}, {"tangent", 5},
        {"TEXCOORD2", -1}, {"", -1}, {"POSITION", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetShaderChannelFromName(c.first), c.second) << c.first;
    EXPECT_EQ(GetShaderChannelFromName(nullptr), -1);
}
} // namespace
