#pragma once
// Material (class 21, base NamedObject): a shader reference plus the values
// of that shader's properties and a list of shader keywords. The values live
// twice: serialized in m_SavedProperties (VelmoPropertySheet) and at run time
// in a reference-counted ShaderKit::PropertySheet that the passes read. The
// material owns one reference to its sheet and is the sheet's owner
// (PropertySheetOwner): texture environments tell it when a shown texture
// changes. Main thread only.
//
// A material whose shader does not resolve draws with the error shader. When
// neither has a runtime form there is no sheet: getters answer absent values,
// setters change only the saved maps and SetPass applies nothing (null).
#include <vector>
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/Shaders/VelmoPropertySheet.h"

class ChannelAssigns;
class Matrix4x4f;
class Shader;
class Texture;
namespace ShaderKit
{
class Pass;
class PropertySheet;
} // namespace ShaderKit

class Material : public NamedObject, public PropertySheetOwner
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, kMaterialClassID)
public:
    // One per-subshader cache record; nothing fills them (they are only released).
    struct PassCacheEntry
    {
        ShaderKit::PropertySheet* sheet = nullptr; // one reference when set
        uintptr_t words[4] = {};
    };
    struct PassCache
    {
        dynamic_array<PassCacheEntry> entries = dynamic_array<PassCacheEntry>(kMemShader);
        ShaderKit::PropertySheet* sheets[2] = {nullptr, nullptr};
    };

    Material(MemLabelId label, int mode);
    // Releases the sheet, the pass caches and the saved values; leaves the list of live materials.
    ~Material() override;

    // Any mode: BuildKeywordSet, ReleasePropertySheet, RebuildPropertySheet.
    void PostLoad(int mode) override;
    // Custom queue -1, sheet released, saved maps emptied (keywords kept); then
    // the keyword set and sheet rebuilt when a shader (or the error shader) is there.
    void Reset() override;
    // The object's own size plus the sheet's memory size.
    int GetMemoryUsage() const override;

    // m_Name, m_Shader, m_ShaderKeywords, m_CustomRenderQueue, m_SavedProperties (version 3).
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // PropertySheetOwner: a texture shown by the sheet changed its mip bias or uv scale.
    void SetPropertiesChanged() override { m_Changed = true; }

    // ---- Creation and copying ----
    // A run-time material for shader (null: no shader, empty name), named after the shader.
    static Material* CreateForShader(Shader* shader, int hideFlags);
    // A new material with the source's name and shader and its saved values (keywords,
    // queue and owner not copied).
    static Material* CreateCopy(const Material& source, int hideFlags);
    // The saved maps and sheet become copies of other's; m_Changed set; hashes recomputed.
    void CopyPropertiesFromMaterial(const Material& other);
    // The private copy of material (null: the default material) for owner; the same
    // material when it already is owner's copy.
    static Material* GetInstantiatedMaterial(Material* material, Object* owner);
    // Process-wide shared materials (hide flags 13), made on first use and kept.
    static Material* GetBlankMaterial();
    static Material* GetDefaultDiffuseMaterial();
    // Materials made for the "Diffuse" shader or the blank one; nothing here frees them.
    static Material* GetDefault() { return GetDefaultDiffuseMaterial(); }

    // ---- Shader and keywords ----
    // m_Shader resolved, else the error shader (null only without one).
    Shader* GetShader() const;
    // The reference as stored (0 = none).
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    // With a shader: store it, rebuild the sheet, invalidate the pass caches. Null: only the reference.
    void SetShader(Shader* shader);
    const std::vector<EngineString>& GetShaderKeywords() const { return m_ShaderKeywords; }
    // Replaces the keywords, rebuilds the keyword set and the hashes.
    void SetShaderKeywords(const std::vector<EngineString>& keywords);
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_ShaderKeywordSet; }
    // m_CustomRenderQueue when 0 or more, else the resolved shader's queue (2000 without a form).
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    // The tag's value text in the shader's subshaders, else defaultValue.
    EngineString GetTag(const EngineString& tag, bool activeSubShaderOnly, const EngineString& defaultValue);
    // Passes of the active subshader of GetShader (0 without a runtime form).
    int GetPassCount();

    // ---- Applying passes: the pass's channel assignments, null when nothing was applied ----
    // The material's keywords are ORed into the global keyword set for this apply only.
    const ChannelAssigns* SetPass(int passIndex, int subShaderIndex = 0);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
    const ChannelAssigns* SetShadowCasterPass(int subShaderIndex);
    const ChannelAssigns* SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex);
    const ChannelAssigns* SetShadowCollectorPass(int subShaderIndex);
    const ChannelAssigns* SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex);

    // ---- Properties (every accessor builds the sheet first when it has none) ----
    // Saved entries are updated only when they exist; the sheet gets the value
    // (colours converted to linear in linear colour space).
    void SetColor(int name, const ColorRGBAf& color) { SetColorRGBA(name, color.r, color.g, color.b, color.a); }
    // SetColor with the components apart: a colour built at the call reaches it in
    // registers (one wide load of its fresh narrow stores would stall).
    void SetColorRGBA(int name, float r, float g, float b, float a);
    void SetColorComponent(int name, int index, float value);
    ColorRGBAf GetColor(int name);
    void SetFloat(int name, float value);
    float GetFloat(int name);
    // Only in the sheet (16 floats).
    void SetMatrix(int name, const Matrix4x4f& matrix);
    void SetTexture(int name, Texture* texture);
    // From the saved map: the entry's texture, or null.
    Texture* GetTexture(int name) const;
    void SetTextureScale(int name, const Vector2f& scale);
    void SetTextureOffset(int name, const Vector2f& offset);
    // index 0-3: scale x, scale y, offset x, offset y.
    void SetTextureScaleOffsetElement(int name, int index, float value);
    void SetTextureScaleOffsetComponent(int name, int index, float value) { SetTextureScaleOffsetElement(name, index, value); }
    Vector2f GetTextureScale(int name);
    Vector2f GetTextureOffset(int name);
    bool HasProperty(int name);

    // ---- Sheet, hashes and caches ----
    // The sheet (built when missing; null without a runtime form). The material keeps it.
    const ShaderKit::PropertySheet* GetProperties();
    ShaderKit::PropertySheet* GetWritableProperties();
    // The sheet as it is (may be null); nothing is built.
    const ShaderKit::PropertySheet* GetPropertiesIfBuilt() const { return m_PropertySheet; }
    void RebuildPropertySheet();
    void ReleasePropertySheet();
    void BuildKeywordSet();
    void UpdateHashes();
    void UpdateHashesForProperty(int name);
    void InvalidatePassCaches();
    UInt32 GetShadowCasterHash() const { return m_ShadowCasterHash; }
    UInt32 GetShadowCollectorHash() const { return m_ShadowCollectorHash; }
    UInt32 GetStateHash() const { return m_StateHash; }
    bool GetPropertiesChanged() const { return m_Changed; }
    SInt32 GetOwnerInstanceID() const { return m_Owner; }

    VelmoPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const VelmoPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // ---- Live materials ----
    // Every live material releases its sheet (player shutdown, before the shader state goes).
    static void ReleaseAllSharedProperties();
    // UpdateHashes / InvalidatePassCaches on every live material (after shader reloads and switches).
    static void UpdateAllHashes();
    static void InvalidateAllPassCaches();
    // Called by every shader's destructor: resolved shaders that materials keep are re-resolved.
    static void NoteShaderDestroyed();

protected:
    // The new object GetInstantiatedMaterial fills (made from code); a
    // procedural material overrides it with its own copy operation (Clone).
    virtual Material* CreateInstanceObject();
    // m_Shader resolved (no error shader), kept while the reference holds the
    // same ID and no shader has been destroyed since.
    inline Shader* ResolveShader() const; // defined in Material.cpp, used there only
    // m_Shader resolved, else the error shader (null without one).
    Shader* ResolveShaderOrError() const;
    void EnsurePropertySheet();
    void DestroyPassCaches();

    PPtr<Shader> m_Shader;
    ShaderKit::PropertySheet* m_PropertySheet = nullptr;
    bool m_Changed = false;
    std::vector<PassCache> m_PassCaches;
    SInt32 m_CustomRenderQueue = -1;
    SInt32 m_Owner = 0;
    VelmoPropertySheet m_SavedProperties;
    std::vector<EngineString> m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordSet;
    UInt32 m_ShadowCollectorHash = 0;
    UInt32 m_ShadowCasterHash = 0;
    UInt32 m_StateHash = 0;

private:
    const ChannelAssigns* ApplyPassOf(ShaderKit::Pass* pass, Shader* shader);
    Shader* ResolveShaderUncached() const;
    // The kept resolution when it still holds, else null (nothing is looked up).
    inline Shader* GetKeptShader() const;
    // UpdateHashesForProperty past its quick test.
    void UpdateHashesForPropertyOfShader(int name);
    // The last non-null resolution of m_Shader: the ID it was for and the count
    // of destroyed shaders then (a destroyed shader is never dereferenced).
    mutable Shader* m_ResolvedShader = nullptr;
    mutable SInt32 m_ResolvedShaderID = 0;
    mutable UInt64 m_ResolvedShaderDestroyCount = 0;
    // Links into / out of the list of live materials.
    Material* m_NextLive = nullptr;
    Material* m_PreviousLive = nullptr;
};

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
