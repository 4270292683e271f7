#pragma once
// Support of the demo programs (velmo-gfxdemo, velmo-texdemo): the headless
// display and its GLES device started and stopped with a count of the GL
// errors reported meanwhile, and a grid of square cells drawn through the
// device's fixed-function path (one texture stage times the vertex colour).
#include <cstring>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"

class GfxDevice;
struct GfxTestOptions;

namespace gfxdemo
{
// Prepares the process, starts the display of the options and the device of
// its level, and prints which device it is; null (with a message on standard
// error) when either cannot be made. The caller stops it with StopDevice.
GfxDevice* StartDevice(const GfxTestOptions& options);
// Deletes the device and stops the display; the number of GL errors reported
// since StartDevice (each was printed on standard error as it came).
int StopDevice(GfxDevice* device);

// A colour of 0..255 components.
struct Rgba
{
    int r, g, b, a;
};

// Draws into square cells of a grid on the device; the cell (0, 0) is at the
// display's lower left. Owns the texture combiners it makes.
class Cells
{
public:
    Cells(GfxDeviceGLES& device, int cellSize) : m_Device(device), m_CellSize(cellSize) {}
    ~Cells() { m_Device.DeleteTextureCombiners(m_Combiners); }
    Cells(const Cells&) = delete;
    Cells& operator=(const Cells&) = delete;

    // The cell's viewport, identity matrices.
    void Cell(int column, int row)
    {
        m_Device.SetViewport(column * m_CellSize, row * m_CellSize, m_CellSize, m_CellSize);
        const Matrix4x4f identity;
        m_Device.SetProjectionMatrix(identity.GetPtr());
        m_Device.SetViewMatrix(identity.GetPtr());
        m_Device.SetWorldMatrix(identity.GetPtr());
    }
    // Display coordinates (y from the bottom) of a clip-space point of a cell.
    int DisplayX(int column, float x) const { return column * m_CellSize + int((x + 1) * 0.5f * m_CellSize); }
    int DisplayY(int row, float y) const { return row * m_CellSize + int((y + 1) * 0.5f * m_CellSize); }

    void Clear(Rgba c)
    {
        const float color[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        m_Device.Clear(kClearAll, color, 1, 0);
    }

    // One fixed-function stage sampling texture (of a TextureDimension) times
    // the vertex colour; the generated program becomes current.
    void UseTexture(TextureID texture, int dimension)
    {
        const UInt32 modulateTexture = 0x01010100u; // texture x vertex colour
        m_Binding = ShaderKit::TextureBinding{};
        m_Binding.colorCombiner = modulateTexture;
        m_Binding.alphaCombiner = modulateTexture;
        m_Record = ShaderKit::TexEnvData{};
        m_Record.textureID = texture;
        m_Record.flags = UInt16(dimension | 0x100);
        Matrix4x4f identity;
        memcpy(m_Record.matrix, identity.GetPtr(), sizeof(m_Record.matrix));
        m_Device.DeleteTextureCombiners(m_Combiners);
        m_Combiners = m_Device.CreateTextureCombiners(1, &m_Binding);
        m_Device.SetTextureCombinersThreadable(m_Combiners, &m_Record, &m_ConstantColor);
    }

    // A clip-space rectangle through immediate mode; texture coordinates
    // 0..1, or one fixed coordinate (a cube direction, a volume position).
    void Rect(float x0, float y0, float x1, float y1, Rgba c, const float* fixedCoord = nullptr)
    {
        m_Device.ImmediateBegin(kPrimitiveQuads);
        m_Device.ImmediateColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
        {
            if (fixedCoord != nullptr)
                m_Device.ImmediateTexCoordAll(fixedCoord[0], fixedCoord[1], fixedCoord[2]);
            else
                m_Device.ImmediateTexCoordAll(uv[i][0], uv[i][1], 0);
            m_Device.ImmediateVertex(corners[i][0], corners[i][1], 0);
        }
        m_Device.ImmediateEnd();
    }

    GfxDeviceGLES& m_Device;

private:
    int m_CellSize;
    ShaderKit::TextureBinding m_Binding{};
    ShaderKit::TexEnvData m_Record{};
    Vector4f m_ConstantColor;
    TextureCombiners* m_Combiners = nullptr;
};
} // namespace gfxdemo
