#pragma once
// A texture property's state (texture environment): the texture shown, its
// matrix from scale and offset, texgen mode and default texture name; and the
// binding record it prepares for the device. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// The device's handle of a texture (0 = none).
typedef SInt32 TextureID;

namespace ShaderKit
{
class TexEnv;
class PropertySheet;
}

// Texture dimension numbers; the names below are the ones messages print.
enum : SInt32
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5,
    kTexDimCount = 6,
};
// "NONE", "1D", "2D", "3D", "cubemap", "any"; "unknown" outside 0-5.
const char* GetTextureDimensionName(int dimension);
// Errors of property names, sheets and parameters: to the log, error number 0, no source file.
void ReportShaderPropertyError(const char* message);

// What texture environments need of a texture: its values and the list of
// environments that show it. Textures derive from it; dying, they clear the
// texture link of every environment in the list.
class TexEnvTexture
{
public:
    virtual TextureID GetTextureID() const = 0;
    virtual int GetDimension() const = 0;
    virtual float GetUVScaleX() const = 0;
    virtual float GetUVScaleY() const = 0;
    virtual float GetMipBias() const = 0;
    virtual float GetTexelSizeX() const = 0;
    virtual float GetTexelSizeY() const = 0;
    virtual int GetGLWidth() const = 0;
    virtual int GetGLHeight() const = 0;

    // Stores this texture and its slot in the environment, then appends it.
    void AddTexEnv(ShaderKit::TexEnv& texEnv);
    // Moves the last environment into slot and clears the removed one's link.
    void RemoveTexEnv(ShaderKit::TexEnv& texEnv, int slot);
    // SetUVScale / SetMipBias of every environment in the list.
    void NotifyUVScale();
    void NotifyMipBias();
    // Clears every environment's texture link and empties the list.
    void ClearTexEnvs();
    size_t GetTexEnvCount() const { return m_TexEnvs.size(); }

protected:
    TexEnvTexture() = default;
    TexEnvTexture(const TexEnvTexture&) = delete;
    TexEnvTexture& operator=(const TexEnvTexture&) = delete;
    virtual ~TexEnvTexture() { ClearTexEnvs(); }

private:
    dynamic_array<ShaderKit::TexEnv*> m_TexEnvs = dynamic_array<ShaderKit::TexEnv*>(kMemShader);
};

// The owner of a material's sheet; texture environments tell it their values changed.
class PropertySheetOwner
{
public:
    virtual void SetPropertiesChanged() = 0;

protected:
    ~PropertySheetOwner() = default;
};

namespace ShaderKit
{
// The binding record for the device (80 bytes, the texture record of the program parameter buffer).
struct TexEnvData
{
    TextureID textureID;
    SInt32 name;
    float mipBias;
    // bits 0-3 dimension, 4-7 texGenMode, 8 matrix is identity
    UInt16 flags;
    float matrix[16]; // column-major
};
static_assert(sizeof(TexEnvData) == 80, "texture records are 80 bytes");

// Where a texture's "_ST" or "_TexelSize" companion is written: a vector of the
// owning sheet (its nodes never move), or a built-in vector by index. Built-in
// storage belongs to whichever device is installed and goes with it, while a
// sheet (the global one) may outlive it, so that kind is looked up at each write.
struct CompanionLink
{
    CompanionLink() = default;
    CompanionLink(float* vector) : sheetVector(vector) {} // implicit: a plain vector, or null
    static CompanionLink Builtin(int index)
    {
        CompanionLink link;
        link.builtinIndex = index;
        return link;
    }
    bool IsSet() const { return sheetVector != nullptr || builtinIndex >= 0; }
    // The storage to write now; null when unset (or the index is out of the table).
    float* Resolve() const;
    bool operator==(const CompanionLink&) const = default;

    float* sheetVector = nullptr;
    SInt32 builtinIndex = -1;
};

class TexEnv
{
public:
    // The creation defaults: dimension 0, declared 5, no texture, identity matrix.
    TexEnv();
    // A default environment of one dimension (dimension and declared dimension equal).
    explicit TexEnv(int dimensionOfBoth);
    ~TexEnv();
    TexEnv(const TexEnv&) = delete;
    TexEnv& operator=(const TexEnv&) = delete;

    // Copies every field but the scale-offset link (null) and the owner (given);
    // a copy that shows a texture links itself into its list.
    void CopyFrom(const TexEnv& source, PropertySheet* owner);

    void AssignTexture(TextureID id, int dim, TexEnvTexture* tex, CompanionLink link);
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetScaleOffsetElement(int index, float value);
    void SetMatrix(const float m[16]);
    void SetTexGenMode(int mode) { texGenMode = mode; }
    // Callbacks of the texture.
    void SetUVScale(float x, float y);
    void SetMipBias(float bias);
    void SetRawTexture(TextureID id, float uvScaleX, float uvScaleY);
    // Assigns the texture (no link) and writes (texel w, texel h, w, h) to out
    // and to the built-in vector builtinVectorIndex (-1: none).
    void AssignTextureAndTexelSize(TexEnvTexture* tex, float* texelSizeOut, int builtinVectorIndex);
    void PrepareBinding(int name, int matrixName, const PropertySheet* sheet, TexEnvData& out);

    // (scale.x * uvScaleX, scale.y * uvScaleY, offset.x, offset.y) into the link, when set.
    void WriteScaleOffset(float* out) const;
    void UnlinkTexture();

    SInt32 dimension;
    SInt32 declaredDimension;
    TextureID assignedTexture;
    TextureID effectiveTexture;
    TexEnvTexture* texture;
    SInt32 textureSlot;
    PropertySheet* ownerSheet;
    CompanionLink scaleOffsetLink;
    float uvScaleX, uvScaleY;
    float mipBias;
    float matrix[16];
    SInt32 matrixName;
    float scale[2];
    float offset[2];
    bool matrixIsIdentity;
    SInt32 texGenMode;
    SInt32 defaultTextureName;

private:
    void MarkOwnerChanged();
};
} // namespace ShaderKit
