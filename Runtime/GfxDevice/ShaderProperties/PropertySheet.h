#pragma once
// Property sheets: the values shader passes read by property name (floats,
// vectors, float arrays, texture environments with their "_ST" and
// "_TexelSize" companions). Lookups go through the given sheet, the global
// sheet, the device's built-in values and a fixed default, and report which
// one answered. Main thread only, apart from the reference count.
#include <atomic>
#include <map>
#include <set>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"

// Reference-counted base of sheets and GPU programs; the count starts at 1
// and is atomic. Objects are made with VELMO_NEW under the label they pass here;
// the release that reaches 0 deletes the object under it.
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelId label = kMemShader) : m_Label(label) {}
    virtual ~ThreadSharedObject() = default;
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            VELMO_DELETE(this, m_Label);
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_RefCount{1};
    MemLabelId m_Label;
};

namespace ShaderKit
{
// Where a lookup's value came from.
enum PropertySource : int
{
    kSourceSheet = 0,
    kSourceGlobal = 1,
    kSourceBuiltin = 2,
    kSourceNoName = 3,
    kSourceDefault = 4,
};

struct TextureProperty
{
    TexEnv* texEnv = nullptr; // owned by the sheet
    CompanionLink scaleOffset;
    CompanionLink texelSize;
};

class PropertySheet : public ThreadSharedObject
{
public:
    template<class V>
    using NameMap = std::map<SInt32, V, std::less<SInt32>, stl_allocator<std::pair<const SInt32, V>, kMemShader>>;
    typedef NameMap<float> Floats;
    typedef NameMap<Vector4f> Vectors; // nodes never move: companions point into them
    struct ArrayRegion
    {
        SInt32 offset;
        SInt32 count;
    };
    typedef NameMap<ArrayRegion> Arrays;
    typedef NameMap<TextureProperty> Textures;
    typedef NameMap<UInt32> Buffers;
    typedef std::set<SInt32, std::less<SInt32>, stl_allocator<SInt32, kMemShader>> ColorNames;

    PropertySheet() = default;
    // Deep copy; texture environments get this sheet as owner and fresh companions; owner null.
    PropertySheet(const PropertySheet& source);
    ~PropertySheet() override;

    void SetFloat(int name, float value);
    void SetVector(int name, const float value[4]);
    void SetVectorComponents(int name, float x, float y, float z, float w);
    void SetVectorElement(int name, int element, float value);
    void SetArray(int name, int count, const float* values);
    void SetTexture(int name, TexEnvTexture* texture);
    void SetTextureByID(int name, TextureID id, int width, int height, float texelWidth, float texelHeight,
                        float uvScaleX, float uvScaleY);
    void SetTextureWithScaleOffset(int name, TexEnvTexture* texture, float scaleX, float scaleY, float offsetX,
                                   float offsetY);
    void SetTextureScale(int name, float x, float y);
    void SetTextureOffset(int name, float x, float y);
    void SetTextureScaleOffsetElement(int name, int element, float value);
    void AddColorProperty(int name) { m_ColorNames.insert(name); }

    TexEnv* GetTexEnv(int name) const;
    TextureProperty* GetTextureProperty(int name);
    TextureProperty& GetOrCreateTextureProperty(int name);
    // Null when absent; count 0 then.
    const float* GetArray(int name, int& count) const;
    const UInt32* GetBufferValue(int name) const;
    bool IsColorProperty(int name) const { return m_ColorNames.count(name) != 0; }
    bool HasProperty(int name) const;
    size_t GetMemorySize() const;

    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    const Arrays& GetArrays() const { return m_Arrays; }
    const Textures& GetTextures() const { return m_Textures; }
    size_t GetArrayStorageSize() const { return m_ArrayStorage.size(); }

    PropertySheetOwner* GetOwner() const { return m_Owner; }
    void SetOwner(PropertySheetOwner* owner) { m_Owner = owner; }

private:
    // Links the entry's "_ST" and "_TexelSize" companions to built-in or sheet vectors.
    void EnsureTextureCompanions(int name, TextureProperty& entry);
    CompanionLink CompanionVector(int name, const char* suffix, const Vector4f& initial);
    // SetTexture's texel size and dimension check for one assigned texture.
    void WriteTextureTexelSize(int name, TextureProperty& entry, TexEnvTexture* texture);

    Floats m_Floats;
    Vectors m_Vectors;
    Arrays m_Arrays;
    dynamic_array<float> m_ArrayStorage = dynamic_array<float>(kMemDynamicArray); // not braces: those take values
    Textures m_Textures;
    ColorNames m_ColorNames;
    Buffers m_Buffers;
    PropertySheetOwner* m_Owner = nullptr;
};

// The global sheet (null outside the shader runtime's life) and the default
// texture environment of each dimension 0-5.
extern PropertySheet* g_GlobalProperties;
// Creates the empty global sheet and resets the six default environments; nothing when it exists.
void CreateGlobalProperties();
void DestroyGlobalProperties();
TexEnv& GetDefaultTexEnv(int dimension); // dimensions outside 0-5 give the "any" one

// Lookups through sheet (may be null), the global sheet, the device and the default.
const float* FindFloatValue(const PropertySheet* sheet, int name, int& source);
const float* FindVectorValue(const PropertySheet* sheet, int name, int& source);
const float* FindArrayValue(const PropertySheet* sheet, int name, int wantedCount, int& count, int& source);
TexEnv* FindTexEnv(const PropertySheet* sheet, int name, int wantedDimension, int& source);
void FindTextureDimensionAndTexGen(const PropertySheet* sheet, int name, int& dimension, int& texGenMode);
const UInt32* FindBufferValue(const PropertySheet* sheet, int name, int& source);

// The neutral texture of a dimension that unassigned bindings show: 0 until
// the built-in textures set it (dimensions outside 0-5 answer 0, and are not set).
TextureID GetBuiltinTextureIDForDimension(int dimension);
void SetBuiltinTextureIDForDimension(int dimension, TextureID texture);
} // namespace ShaderKit
