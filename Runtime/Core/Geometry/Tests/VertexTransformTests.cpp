/*
 * Tests the code that transforms interleaved vertex streams, which picks a kernel by the channels
 * present and otherwise runs a portable loop. Random vertices in one 60-byte layout are described
 * as channel pointers for each kernel row and column, then sent through the chosen kernel, its
 * scalar form and the portable loop, whose outputs must agree byte for byte. Further tests pin
 * down where kernels and portable loop differ on scaled normals, the output record sizes, the
 * channel sets that have no kernel, and the separate sprite kernels.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Core/Geometry/VertexTransform.h"
#include "Runtime/Core/Geometry/VertexTransformKernels.h"
#include "Runtime/Core/Math/Quaternionf.h"

namespace
{
// One source vertex in the canonical interleaved layout.
struct KernelSourceVertex
{
    float position[3], normal[3];
    UInt8 color[4];
    float uv0[2], uv1[2];
    float tangent[4];
};
// 12 + 12 + 4 + 8 + 8 + 16 bytes. The whole-record comparisons below need a struct without
// padding, and sizeof also serves as the channel stride.
static_assert(sizeof(KernelSourceVertex) == 60, "packed");

std::vector<KernelSourceVertex> RandomVertices(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<KernelSourceVertex> vertices(static_cast<size_t>(count));
    for (KernelSourceVertex& v : vertices)
    {
        // Positions and normals get three floats, the two uv sets two.
        for (float* f : {v.position, v.normal, v.uv0, v.uv1})
            for (int i = 0; i < (f == v.uv0 || f == v.uv1 ? 2 : 3); ++i)
                f[i] = value(random);
        for (float& f : v.tangent)
            f = value(random);
        for (UInt8& c : v.color)
            c = UInt8(random());
    }
    return vertices;
}

// The channels a kernel row and column read, over the canonical vertices.
void KernelChannels(const std::vector<KernelSourceVertex>& vertices, int row, int column,
                    VertexChannelSource channels[kTransformChannelCount])
{
    const UInt8* base = reinterpret_cast<const UInt8*>(vertices.data());
    const int stride = int(sizeof(KernelSourceVertex));
    // Channels left out keep a default source, which counts as absent. The ones filled in point
    // into vertices, so the vector must outlive their use.
    for (int c = 0; c < kTransformChannelCount; ++c)
        channels[c] = VertexChannelSource();
    // Columns choose the copied data: 0 nothing, 1 colour, 2 uv0, 3 colour and uv0, 4 both uv
    // sets, 5 colour and both uv sets.
    const bool color = column == 1 || column == 3 || column == 5;
    const bool uv0 = column >= 2;
    const bool uv1 = column >= 4;
    const size_t offsets[kTransformChannelCount] = {offsetof(KernelSourceVertex, position), offsetof(KernelSourceVertex, normal),
                                                    offsetof(KernelSourceVertex, color), offsetof(KernelSourceVertex, uv0),
                                                    offsetof(KernelSourceVertex, uv1), offsetof(KernelSourceVertex, tangent)};
    // Positions are present in each row; row 1 adds normals, and row 2 adds normals and tangents.
    const bool present[kTransformChannelCount] = {true, row >= 1, color, uv0, uv1, row == 2};
    for (int c = 0; c < kTransformChannelCount; ++c)
        if (present[c])
            channels[c] = VertexChannelSource{base + offsets[c], stride};
    if (column == 4) // uv0 and uv1 without colour: the block starts at uv0
        channels[kTransformChannelColor] = VertexChannelSource();
}

// A rotation about x keeps the first column exactly (1, 0, 0): kernels and the
// portable loop then agree to the bit.
Matrix4x4f UnitFirstColumnMatrix()
{
    Matrix4x4f m;
    // A quaternion holds the sine and cosine of half the angle, so this turns by 0.7 radians. The
    // lines after it overwrite the first column, because building the matrix may leave rounding
    // there, and the comparison by bytes would show it.
    m.SetTR(Vector3f(1.5f, -2, 3), Quaternionf(std::sin(0.35f), 0, 0, std::cos(0.35f)));
    m.Get(0, 0) = 1.0f;
    m.Get(1, 0) = m.Get(2, 0) = 0.0f;
    return m;
}

// Filler for output buffers: a byte beyond the expected end that no longer has this value was
// overwritten.
const UInt8 kCanary = 0xCD;
} // namespace

TEST(VertexTransformKernels, EighteenKernelsMatchScalarFormsAndPortableLoop)
{
    const int count = 37;
    const std::vector<KernelSourceVertex> vertices = RandomVertices(count, 7);
    const Matrix4x4f matrix = UnitFirstColumnMatrix();
    for (int row = 0; row < kTransformKernelRowCount; ++row)
        for (int column = 0; column < kTransformKernelColumnCount; ++column)
        {
            VertexChannelSource channels[kTransformChannelCount];
            KernelChannels(vertices, row, column, channels);
            int foundRow = -1, foundColumn = -1;
            // The row and column index the scalar table below, so the lookup must first succeed
            // and return the pair the channels were built from.
            ASSERT_TRUE(FindTransformKernel(channels, foundRow, foundColumn));
            EXPECT_EQ(row, foundRow);
            EXPECT_EQ(column, foundColumn);

            // Each buffer is 64 bytes longer than the output, and that tail keeps the filler.
            const size_t bytes = size_t(count) * size_t(GetTransformAndCopyStride(row, column));
            std::vector<UInt8> vector(bytes + 64, kCanary), scalar(bytes + 64, kCanary), portable(bytes + 64, kCanary);
            UInt8* end = TransformVertices(channels, vector.data(), matrix, count, false);
            EXPECT_EQ(vector.data() + bytes, end);
            const UInt8* positions = channels[kTransformChannelPosition].data;
            // The data copied unchanged starts at the colour, or at uv0 when there is no colour.
            // In column 0 both are absent and the pointer is null.
            const UInt8* copySource = channels[kTransformChannelColor].data ? channels[kTransformChannelColor].data
                                                                            : channels[kTransformChannelUV0].data;
            // The scalar form is called straight from the table with the begin and end of the
            // positions. The end lies count whole strides on, although it is a position pointer.
            TransformAndCopyKernelTableScalar[row][column](positions, positions + count * sizeof(KernelSourceVertex),
                                                           copySource, matrix, scalar.data(), int(sizeof(KernelSourceVertex)),
                                                           channels[kTransformChannelTangent].data);
            // The last argument forces the portable loop even though a kernel exists for these
            // channels.
            EXPECT_EQ(portable.data() + bytes, TransformVertices(channels, portable.data(), matrix, count, true));
            // The comparison spans the tails too, so together with the filler check below it shows
            // that none of the three wrote past its output.
            EXPECT_EQ(0, std::memcmp(vector.data(), scalar.data(), vector.size())) << row << " " << column;
            EXPECT_EQ(0, std::memcmp(vector.data(), portable.data(), vector.size())) << row << " " << column;
            for (size_t i = bytes; i < vector.size(); ++i)
                ASSERT_EQ(kCanary, vector[i]) << "written past the output, kernel " << row << " " << column;
        }
}

TEST(VertexTransformKernels, IdentityTranslationAndScale)
{
    const std::vector<KernelSourceVertex> vertices = RandomVertices(3, 11);
    VertexChannelSource channels[kTransformChannelCount];
    // Row 2 and column 5 use all channels, so an output record has the layout of
    // KernelSourceVertex and can be read back through it.
    KernelChannels(vertices, 2, 5, channels);
    std::vector<KernelSourceVertex> out(3);
    auto run = [&](const Matrix4x4f& m) { TransformVertices(channels, reinterpret_cast<UInt8*>(out.data()), m, 3, false); };

    run(Matrix4x4f());
    EXPECT_EQ(0, std::memcmp(vertices.data(), out.data(), sizeof(KernelSourceVertex) * 3)) << "identity copies";

    Matrix4x4f move;
    move.SetTranslate(Vector3f(5, 0, 0));
    // A translation may change positions only. Normals and tangents are directions and must come
    // through bit for bit.
    run(move);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(vertices[i].position[0] + 5.0f, out[i].position[0]);
        EXPECT_EQ(vertices[i].position[1], out[i].position[1]);
        EXPECT_EQ(0, std::memcmp(vertices[i].normal, out[i].normal, 12));
        EXPECT_EQ(0, std::memcmp(vertices[i].tangent, out[i].tangent, 16));
        // Colour, uv0 and uv1 lie next to each other: 4 + 8 + 8 = 20 bytes compared from the
        // colour on.
        EXPECT_EQ(0, std::memcmp(vertices[i].color, out[i].color, 20)) << "copied block";
    }

    // Doubling is exact in floating point, so equality can be asked for. Only x, y and z of the
    // tangent are compared.
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2, 2, 2));
    run(twice);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(2.0f * vertices[i].normal[k], out[i].normal[k]) << "kernels do not renormalise";
            EXPECT_EQ(2.0f * vertices[i].tangent[k], out[i].tangent[k]);
        }
}

TEST(VertexTransform, PortableLoopScalesNormalsByTheFirstColumn)
{
    KernelSourceVertex v{};
    v.normal[0] = 1;
    v.normal[1] = 1;
    v.normal[2] = 1;
    const std::vector<KernelSourceVertex> vertices(1, v);
    VertexChannelSource channels[kTransformChannelCount];
    // Row 1 and column 0 give position and normal, six floats in all, with the normal at out[3].
    KernelChannels(vertices, 1, 0, channels);
    float out[6];
    Matrix4x4f uniform;
    uniform.SetScale(Vector3f(2, 2, 2));
    // The scaled normal (2, 2, 2) is divided by the first column's length, 2, which gives (1, 1,
    // 1) again.
    TransformVertices(channels, reinterpret_cast<UInt8*>(out), uniform, 1, true);
    EXPECT_EQ(1.0f, out[3]);
    EXPECT_EQ(1.0f, out[4]);
    EXPECT_EQ(1.0f, out[5]) << "normals keep their length";
    Matrix4x4f stretched;
    stretched.SetScale(Vector3f(2, 1, 1));
    // Here the matrix gives (2, 1, 1), and the same division by 2 leaves (1, 0.5, 0.5): one factor
    // serves all three axes, so a non-uniform scale changes the normal's length.
    TransformVertices(channels, reinterpret_cast<UInt8*>(out), stretched, 1, true);
    EXPECT_EQ(1.0f, out[3]);
    EXPECT_EQ(0.5f, out[4]);
    EXPECT_EQ(0.5f, out[5]);
}

TEST(VertexTransform, RecordSizesAndPortableLayouts)
{
    const std::vector<KernelSourceVertex> vertices = RandomVertices(2, 3);
    const UInt8* base = reinterpret_cast<const UInt8*>(vertices.data());
    const int stride = int(sizeof(KernelSourceVertex));
    std::vector<UInt8> out(200);
    VertexChannelSource channels[kTransformChannelCount];
    channels[kTransformChannelPosition] = {base, stride};
    channels[kTransformChannelUV0] = {base + offsetof(KernelSourceVertex, uv0), stride};
    // 12 bytes of position and 8 of uv0 make 20 for each of the two vertices. The function returns
    // the end of what it wrote.
    EXPECT_EQ(out.data() + 40, TransformVertices(channels, out.data(), Matrix4x4f(), 2, false)) << "20-byte records";
    KernelChannels(vertices, 2, 5, channels);
    EXPECT_EQ(out.data() + 120, TransformVertices(channels, out.data(), Matrix4x4f(), 2, false)) << "60-byte records";

    // Colour and uv1 without uv0: the portable loop writes them packed.
    VertexChannelSource gap[kTransformChannelCount];
    gap[kTransformChannelPosition] = {base, stride};
    gap[kTransformChannelColor] = {base + offsetof(KernelSourceVertex, color), stride};
    gap[kTransformChannelUV1] = {base + offsetof(KernelSourceVertex, uv1), stride};
    int row = 0, column = 0;
    EXPECT_FALSE(FindTransformKernel(gap, row, column));
    // A record is 12 + 4 + 8 = 24 bytes, 48 for two. The second starts at 24, with its colour 12
    // bytes in and uv1 at 16, since the absent uv0 leaves no hole.
    EXPECT_EQ(out.data() + 48, TransformVertices(gap, out.data(), Matrix4x4f(), 2, false));
    EXPECT_EQ(0, std::memcmp(out.data() + 24 + 12, vertices[1].color, 4));
    EXPECT_EQ(0, std::memcmp(out.data() + 24 + 16, vertices[1].uv1, 8));

    // Normals in another stream than the positions: portable.
    std::vector<float> normals = {0, 0, 1, 0, 1, 0};
    VertexChannelSource split[kTransformChannelCount];
    split[kTransformChannelPosition] = {base, stride};
    split[kTransformChannelNormal] = {reinterpret_cast<const UInt8*>(normals.data()), 12};
    EXPECT_FALSE(FindTransformKernel(split, row, column));
    float written[12];
    TransformVertices(split, reinterpret_cast<UInt8*>(written), Matrix4x4f(), 2, false);
    // Records are six floats here, so the second one's normal starts at written[9]. Its y, the 1
    // in (0, 1, 0), is at written[10].
    EXPECT_EQ(1.0f, written[10]);
}

TEST(VertexTransformKernels, SpriteKernels)
{
    struct SpriteSource
    {
        float position[3], uv[2];
    };
    // A sprite source record is 20 bytes, with the uv pair 12 bytes in. The record count is
    // derived from the byte size passed to the call.
    const SpriteSource sprite[2] = {{{1, 2, 0}, {0.25f, 0.5f}}, {{-1, 0, 3}, {1, 0}}};
    const UInt8* source = reinterpret_cast<const UInt8*>(sprite);
    const UInt32 color = 0x11223344u;

    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(3, 4, 5));
    // Neither matrix rotates or scales, so the same normal and tangent are expected from both.
    for (const Matrix4x4f& m : {Matrix4x4f(), moved})
    {
        std::vector<UInt8> out(2 * 52 + 16, kCanary);
        // With normals and tangents a record is 13 floats wide: position 0 to 2, normal 3 to 5,
        // colour 6, uv 7 and 8, tangent 9 to 12. Two records take 104 bytes.
        UInt8* end = TransformSpriteVertexArray(out.data(), m, source, sizeof(sprite), color, true, true);
        ASSERT_EQ(out.data() + 104, end);
        for (size_t i = 104; i < out.size(); ++i)
            ASSERT_EQ(kCanary, out[i]);
        for (int v = 0; v < 2; ++v)
        {
            float f[13];
            std::memcpy(f, out.data() + 52 * v, 52);
            EXPECT_EQ(sprite[v].position[0] + m.Get(0, 3), f[0]);
            EXPECT_EQ(sprite[v].position[2] + m.Get(2, 3), f[2]);
            EXPECT_EQ(0.0f, f[3]);
            // -0.0f compares equal to 0.0f, so either sign of zero passes.
            EXPECT_EQ(-0.0f, f[4]);
            EXPECT_EQ(-1.0f, f[5]) << "normal (0, 0, -1)";
            UInt32 c;
            // The colour is raw bits in a float slot, so it is copied out as bytes rather than
            // converted.
            std::memcpy(&c, &f[6], 4);
            EXPECT_EQ(color, c);
            EXPECT_EQ(sprite[v].uv[0], f[7]);
            EXPECT_EQ(sprite[v].uv[1], f[8]);
            EXPECT_EQ(1.0f, f[9]);
            EXPECT_EQ(0.0f, f[10]);
            EXPECT_EQ(0.0f, f[11]);
            EXPECT_EQ(-1.0f, f[12]) << "tangent w, whatever the translation";
        }
    }

    // The three kernels' strides, and the plain one against the scalar form.
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.2f, 0.3f, 0.1f, 0.927f), Vector3f(2, 3, 4));
    std::vector<UInt8> vector(48), scalar(48), normals(72);
    // Without normals the tangent flag adds nothing: records stay at 12 + 4 + 8 = 24 bytes.
    // Normals alone make them 36.
    EXPECT_EQ(vector.data() + 48, TransformSpriteVertexArray(vector.data(), m, source, sizeof(sprite), color, false, true));
    EXPECT_EQ(normals.data() + 72, TransformSpriteVertexArray(normals.data(), m, source, sizeof(sprite), color, true, false));
    TransformSpriteVerticesScalar(source, source + sizeof(sprite), source + 12, m, scalar.data(), 20, color);
    for (int v = 0; v < 2; ++v)
    {
        float a[6], b[6];
        std::memcpy(a, vector.data() + 24 * v, 24);
        std::memcpy(b, scalar.data() + 24 * v, 24);
        // Positions are compared with a tolerance that grows with their size, because this matrix
        // rotates and scales and the two forms may round differently. Colour and uv are copied, so
        // they must match exactly.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[k], b[k], 1e-5f * (1 + std::fabs(b[k])));
        EXPECT_EQ(0, std::memcmp(a + 3, b + 3, 12)) << "colour and uv";
    }
    // A size that is not a whole number of records reads only the whole ones.
    EXPECT_EQ(vector.data() + 24, TransformSpriteVertexArray(vector.data(), m, source, 39, color, false, false));
}
