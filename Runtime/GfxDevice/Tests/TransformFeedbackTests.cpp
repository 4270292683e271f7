/*
 * Checks that skinning vertices through GL transform feedback gives the same numbers as the CPU
 * path in SkinMeshJob. Helpers build repeatable bone poses, influence records and interleaved bind
 * vertices, which the fixture feeds to both paths before mapping the GPU output and comparing it
 * float by float. Other tests look at the generated shader text, at how the capability limits pick
 * a skinning method, and at when a method or a cached program is reused. Tests that draw need a
 * level 3 context, and several overwrite fields of the global gGraphicsCaps under a ScopedCaps.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESUtility.h"
#include "Runtime/GfxDevice/GLES/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/GLES/VBOGLES.h"
#include "Runtime/GfxDevice/Skinning.h"
#include "Runtime/GfxDevice/Tests/VBOTestSupport.h"

namespace
{
const UInt32 kSkinnedMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);

// Rotation about an axis by angle, uniform scale, then translation.
Matrix4x4f MakeBonePose(float angle, const float axis[3], float scale, const float translation[3])
{
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const float x = axis[0], y = axis[1], z = axis[2];
    // Axis-angle rotation matrix; it is a pure rotation only when the axis has unit length, which
    // MakeBonePoses sees to.
    const float r[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                           {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                           {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    // Only the top three rows are written, so the last row stays as the constructor leaves it.
    // Scale multiplies the 3x3 part but not the translation column.
    Matrix4x4f m;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = r[row][column] * scale;
        m.Get(row, 3) = translation[row];
    }
    return m;
}

// Gives each bone a different pose, so that a wrong bone index shows up in the result. Bone 0
// turns by 0.4 with scale 1 and no translation; bone 1 turns by 0.8 with scale 1.1 and moves by
// (0.1, -0.2, 0.05).
std::vector<Matrix4x4f> MakeBonePoses(int count)
{
    std::vector<Matrix4x4f> poses;
    for (int i = 0; i < count; ++i)
    {
        float axis[3] = {0.3f * float(i % 3), 1.0f, 0.5f};
        // Taken before the loop below, which divides the components in place.
        const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (float& a : axis)
            a /= length;
        const float translation[3] = {0.1f * float(i), -0.2f * float(i), 0.05f * float(i)};
        poses.push_back(MakeBonePose(0.4f * float(i + 1), axis, 1.0f + 0.1f * float(i), translation));
    }
    return poses;
}

// Influence records of bones per vertex over boneCount bones.
std::vector<UInt8> MakeBoneInfluences(int bones, int vertexCount, int boneCount)
{
    // Records are packed back to back as raw bytes, in the struct layout that matches the bone
    // count. Indices wrap with the modulo, so boneCount must not be zero: with 5 bones, vertex 4
    // of the four-bone case uses bones 4, 0, 1 and 2. The weights of a record add up to 1.
    std::vector<UInt8> out;
    auto put = [&out](const void* p, size_t n) { out.insert(out.end(), (const UInt8*)p, (const UInt8*)p + n); };
    for (int v = 0; v < vertexCount; ++v)
    {
        if (bones == 1)
        {
            BoneInfluence1 b = {v % boneCount};
            put(&b, sizeof(b));
        }
        else if (bones == 2)
        {
            BoneInfluence2 b = {{0.7f, 0.3f}, {v % boneCount, (v + 1) % boneCount}};
            put(&b, sizeof(b));
        }
        else
        {
            BoneInfluence b = {{0.4f, 0.3f, 0.2f, 0.1f},
                                {v % boneCount, (v + 1) % boneCount, (v + 2) % boneCount, (v + 3) % boneCount}};
            put(&b, sizeof(b));
        }
    }
    return out;
}

// Floats in one interleaved vertex: 3 for the position, which is counted whatever the mask says, 3
// for a normal and 4 for a tangent. The full mask gives 10, a stride of 40 bytes.
int SkinnedFloatCount(UInt32 mask)
{
    return 3 + ((mask & (1u << kShaderChannelNormal)) ? 3 : 0) + ((mask & (1u << kShaderChannelTangent)) ? 4 : 0);
}

std::vector<float> MakeBindPoseVertices(UInt32 mask, int vertexCount)
{
    const int floats = SkinnedFloatCount(mask);
    std::vector<float> out;
    for (int v = 0; v < vertexCount; ++v)
    {
        // Position, unit normal (0, 0.6, 0.8), then tangent with its sign in w, which alternates
        // from vertex to vertex. A record is a prefix of this array, so a mask with a tangent must
        // have the normal too.
        const float p[10] = {0.1f * v, 0.5f - 0.05f * v, 0.2f, 0, 0.6f, 0.8f, 1, 0, 0, v % 2 ? 1.0f : -1.0f};
        if (floats == 3)
            out.insert(out.end(), p, p + 3);
        else
            out.insert(out.end(), p, p + floats);
    }
    return out;
}

class TransformFeedbackTest : public GfxContextTest
{
protected:
    void SetUp() override
    {
        GfxContextTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be tested for
        // here before going on.
        if (IsSkipped())
            return;
        if (GetGfxTestLevel() != 3)
            GTEST_SKIP() << "transform feedback is level 3's";
        ASSERT_TRUE(gGraphicsCaps.hasTransformFeedbackSkinning);
        m_State.level = 3;
        m_State.pool = &m_Pool;
    }

    // Skins on the GPU and on the CPU and compares; normals and tangents compare normalised.
    void CompareWithCPU(UInt32 mask, int bones, int boneCount, TFMethodKind expectedMethod)
    {
        const int vertexCount = 13, floats = SkinnedFloatCount(mask), stride = floats * 4;
        const std::vector<float> bind = MakeBindPoseVertices(mask, vertexCount);
        const std::vector<UInt8> influences = MakeBoneInfluences(bones, vertexCount, boneCount);
        const std::vector<Matrix4x4f> poses = MakeBonePoses(boneCount);

        GLES3VBO vbo(m_State);
        vbo.SetStreamAccess(0, kStreamModeDynamic);
        VertexUpload upload;
        upload.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        if (mask & (1u << kShaderChannelNormal))
            upload.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        // Byte 24 follows 3 position and 3 normal floats, so this offset also relies on the normal
        // being present.
        if (mask & (1u << kShaderChannelTangent))
            upload.channels[kShaderChannelTangent] = {0, 24, kChannelFormatFloat, 4};
        upload.streams[0] = {mask, 0, 0, UInt8(stride), 0};
        upload.vertexCount = vertexCount;
        vbo.UpdateVertexData(upload);

        TransformFeedbackSkinningInfo info(m_Programs);
        info.SetVertexCount(vertexCount);
        info.SetChannelMask(mask);
        info.SetStride(stride);
        info.SetDestinationVBO(&vbo);
        info.SetBonesPerVertex(bones);
        info.UpdateSourceData(bind.data(), influences.data(), true);
        info.UpdateBonePoses(boneCount, poses.data());
        // Bone counts round up to a multiple of 8: 5 gives (5 + 7) / 8 * 8 = 8.
        EXPECT_EQ(info.GetRoundedBoneCount(), (boneCount + 7) / 8 * 8);
        // The source record is the vertex plus its influences in 4-byte words: four weights and
        // four indices make 8, two of each make 4, and a single bone is just an index. The full
        // mask with four bones gives 10 + 8 = 18.
        EXPECT_EQ(info.GetWordsPerVertex(), floats + (bones == 4 ? 8 : bones == 2 ? 4 : 1));
        ASSERT_NE(info.GetMethod(), nullptr);
        EXPECT_EQ(info.GetMethod()->GetKind(), expectedMethod);
        ASSERT_NE(info.GetProgram(), 0u);
        info.SkinMesh(true);

        std::vector<float> cpu(bind.size());
        SkinMeshInfo job;
        job.inVertices = bind.data();
        job.inStride = stride;
        job.outVertices = cpu.data();
        job.outStride = stride;
        job.vertexCount = vertexCount;
        job.bonesPerVertex = bones;
        job.compactSkin = influences.data();
        job.cachedPose = const_cast<Matrix4x4f*>(poses.data());
        job.boneCount = boneCount;
        job.skinNormals = (mask & (1u << kShaderChannelNormal)) != 0;
        job.skinTangents = (mask & (1u << kShaderChannelTangent)) != 0;
        SkinMeshJob(&job);

        DataBufferGLES30* output = vbo.GetStreamBuffer(0);
        // Looked up after SkinMesh, when stream 0 must be backed by a transform feedback buffer.
        ASSERT_EQ(output->GetKind(), int(kDataBufferTransformFeedback));
        gGL.BindBuffer(GL_ARRAY_BUFFER, output->GetBuffer());
        const float* gpu = static_cast<const float*>(
            gGL.MapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(cpu.size() * 4), GL_MAP_READ_BIT));
        ASSERT_NE(gpu, nullptr);
        for (int v = 0; v < vertexCount; ++v)
        {
            const float* g = gpu + v * floats;
            float* c = cpu.data() + v * floats;
            // The bone scales stretch the CPU vectors while the shader normalises its own, so the
            // CPU normal at float 3 and tangent at float 6 are brought to unit length in place.
            // Tangent w at float 9 is left alone, and a 3-float record never enters the loop.
            for (int vector = 3; vector + 3 <= floats; vector += 3)
            {
                const float length = std::sqrt(c[vector] * c[vector] + c[vector + 1] * c[vector + 1] +
                                               c[vector + 2] * c[vector + 2]);
                for (int k = 0; k < 3; ++k)
                    c[vector + k] /= length;
                if (vector == 6)
                    break;
            }
            // Mesa samples the bone texture (a default-precision sampler) at half precision.
            const float tolerance = expectedMethod == kTFMethodTexture ? 2e-3f : 1e-4f;
            for (int k = 0; k < floats; ++k)
                EXPECT_NEAR(g[k], c[k], tolerance) << "vertex " << v << " float " << k;
        }
        gGL.UnmapBuffer(GL_ARRAY_BUFFER);
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    }

    DataBufferPoolGLES30 m_Pool; // the destination buffers go with the test
    GLESVertexInputState m_State;
    ProgramBindingCache m_Programs;
};
} // namespace

TEST_F(TransformFeedbackTest, MatchesTheCPUSkinningPerBoneCountAndMethod)
{
    // A limit of 40 components is 10 vectors, which leaves no room for bones in plain uniforms;
    // the choice then falls to the uniform buffer, or to the texture when uniform buffers are
    // turned off.
    const struct
    {
        TFMethodKind method;
        int vertexUniformComponents; // 0: the context's
        bool uniformBuffers;
    } methods[] = {{kTFMethodUniform, 0, true}, {kTFMethodUniformBuffer, 40, true}, {kTFMethodTexture, 40, false}};
    for (const auto& m : methods)
    {
        // Scoped to one pass, so that the lowered limits don't reach the next method or the
        // positions-only comparison after the loop, which expects plain uniforms.
        ScopedCaps caps;
        if (m.vertexUniformComponents != 0)
            gGraphicsCaps.maxVertexUniformComponents = m.vertexUniformComponents;
        gGraphicsCaps.hasUniformBufferSkinning = m.uniformBuffers;
        for (int bones : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << "method " << int(m.method) << " bones " << bones);
            CompareWithCPU(kSkinnedMask, bones, 5, m.method);
        }
    }
    // Positions only: a 3-float record.
    CompareWithCPU(1u << kShaderChannelVertex, 2, 3, kTFMethodUniform);
}

TEST(TransformFeedbackShader, DeclaresRoundedBonesAndOnlyPresentChannels)
{
    const std::string nine = GetTFSkinningVertexShader(kSkinnedMask, 4, kTFMethodUniform, 16);
    EXPECT_NE(nine.find("const int max_bone_count = 16;"), std::string::npos);
    // Each bone takes three vec4, so 16 bones need 48.
    EXPECT_NE(nine.find("uniform vec4 bones[max_bone_count*3];"), std::string::npos);
    EXPECT_NE(nine.find("in ivec4 in_boneIndices;\nin vec4  in_boneWeights;\n"), std::string::npos);
    EXPECT_NE(nine.find("out_tangent = vec4( normalize("), std::string::npos);
    // With one bone per vertex the index is a plain int, and channels outside the mask must leave
    // no trace in the source.
    const std::string bare = GetTFSkinningVertexShader(1u << kShaderChannelVertex, 1, kTFMethodTexture, 8);
    EXPECT_EQ(bare.find("out_normal"), std::string::npos);
    EXPECT_EQ(bare.find("in_tangent"), std::string::npos);
    EXPECT_NE(bare.find("in int in_boneIndices;\n"), std::string::npos);
    EXPECT_NE(bare.find("uniform sampler2D bones;"), std::string::npos);
}

TEST(TransformFeedbackMethods, ChosenByLimits)
{
    ScopedCaps caps;
    gGraphicsCaps.maxVertexUniformComponents = 1024; // (256 - 10) / 3 = 82 bones in uniforms
    gGraphicsCaps.maxUniformBlockSize = 16384;       // 341 bones in a uniform buffer
    gGraphicsCaps.maxTextureSize = 4096;
    const struct
    {
        int bones;
        bool uniformBuffers;
        // 80 fits the 82 bones of the uniforms; 88 doesn't but fits the 341 of a uniform buffer,
        // unless those are off; 344 exceeds both and goes to the texture.
        TFMethodKind method;
    } cases[] = {{80, true, kTFMethodUniform},        {88, true, kTFMethodUniformBuffer},
                 {88, false, kTFMethodTexture},       {344, true, kTFMethodTexture}};
    for (const auto& c : cases)
    {
        gGraphicsCaps.hasUniformBufferSkinning = c.uniformBuffers;
        if (c.method == kTFMethodTexture && GetGfxTestLevel() != 3)
            continue; // the texture method makes GL textures
        std::unique_ptr<TFMethod> method(CreateTFMethod(c.bones));
        EXPECT_EQ(method->GetKind(), c.method) << c.bones;
        EXPECT_TRUE(method->CanHold(c.bones)) << c.bones;
    }
}

TEST_F(TransformFeedbackTest, ANewRoundedCountKeepsAMethodThatHoldsItAndTakesANewProgram)
{
    const int vertexCount = 4;
    const std::vector<float> bind = MakeBindPoseVertices(kSkinnedMask, vertexCount);
    const std::vector<UInt8> influences = MakeBoneInfluences(1, vertexCount, 40);
    // One pose more than the influences refer to, because the same array serves the updates with
    // 40 and with 41 bones.
    const std::vector<Matrix4x4f> poses = MakeBonePoses(41);
    TransformFeedbackSkinningInfo info(m_Programs);
    info.SetVertexCount(vertexCount);
    info.SetChannelMask(kSkinnedMask);
    info.SetStride(40);
    info.SetBonesPerVertex(1);
    info.UpdateSourceData(bind.data(), influences.data(), false);
    info.UpdateBonePoses(40, poses.data());
    // Kept to compare identity later: the same pointer after the update means the method object
    // was not replaced. No destination is set, since nothing is skinned here.
    const TFMethod* method = info.GetMethod();
    const GLuint program = info.GetProgram();
    ASSERT_EQ(method->GetKind(), kTFMethodUniform);
    info.UpdateBonePoses(41, poses.data()); // 48 after rounding
    EXPECT_EQ(info.GetRoundedBoneCount(), 48);
    EXPECT_EQ(info.GetMethod(), method);
    // The rounded count is a constant in the shader source, so going from 40 to 48 needs another
    // program even though the method stays.
    EXPECT_NE(info.GetProgram(), program);
    EXPECT_NE(info.GetProgram(), 0u);
    // The same key again shares the cached program.
    const size_t programs = GetTFSkinningProgramCount();
    TransformFeedbackSkinningInfo other(m_Programs);
    other.SetVertexCount(vertexCount);
    other.SetChannelMask(kSkinnedMask);
    other.SetStride(40);
    other.SetBonesPerVertex(1);
    other.UpdateSourceData(bind.data(), influences.data(), false);
    other.UpdateBonePoses(41, poses.data());
    EXPECT_EQ(other.GetProgram(), info.GetProgram());
    EXPECT_EQ(GetTFSkinningProgramCount(), programs);
}
