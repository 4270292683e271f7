/*
 * Keeps material values in two layers: saved properties, and a property sheet made from the
 * shader's defaults with the saved values laid over them. Setters change a saved entry if there is
 * one, then the sheet, then the hashes that read the name. The sheet is built on demand, so code
 * that needs it calls EnsurePropertySheet first and still has to accept null. Applying a pass
 * merges the material's keywords into the global set for that call and hands the state hash and
 * the sheet to the shader. A locked list of live materials serves the bulk operations at the end.
 */
#include "Runtime/Shaders/Material.h"
#include <algorithm>
#include <atomic>
#include <mutex>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ShaderState.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"

IMPLEMENT_OBJECT_CLASS(Material)

namespace
{
// Hide flags of the shared materials: hidden, not saved, not unloaded.
constexpr int kSharedMaterialHideFlags = 13;

// The live materials, linked at construction (also on the loading thread).
std::mutex s_LiveMaterialsLock;
// Head of a doubly linked list threaded through the materials themselves; guarded by
// s_LiveMaterialsLock.
Material* s_LiveMaterials = nullptr;

// Instance IDs instead of pointers, so a destroyed shared material dereferences to null and not to
// freed memory. 0 means not made yet.
SInt32 s_DefaultMaterialID = 0;
SInt32 s_BlankMaterialID = 0;

// Shaders destroyed so far: a material's kept resolution is stale once it moves.
std::atomic<UInt64> s_DestroyedShaderCount{0};

// The caller takes over the new sheet and gives it up through Release. The owner is set here, so
// the copy answers to the new material and not to the source's.
ShaderKit::PropertySheet* CopyMaterialSheet(const ShaderKit::PropertySheet& source, PropertySheetOwner* owner)
{
    ShaderKit::PropertySheet* sheet = VELMO_NEW(ShaderKit::PropertySheet, kMemShader)(source);
    sheet->SetOwner(owner);
    return sheet;
}

// Tells whether the shader's render state depends on this property, in which case a write to it
// must refresh the state hash.
bool MaterialStateReads(const ShaderKit::ParsedShader& shader, int name)
{
    for (SInt32 property : shader.stateProperties)
        if (property == name)
            return true;
    return false;
}

// Saves the global keyword set and ORs the material's in for one apply.
class MaterialKeywordScope
{
public:
    // The global set is copied before the merge. The destructor puts that copy back on each way
    // out of the caller, early returns included, and so also undoes keywords switched globally
    // inside the scope.
    explicit MaterialKeywordScope(const ShaderKeywordSet& keywords) : m_Saved(g_ShaderKeywords)
    {
        g_ShaderKeywords.Merge(keywords);
    }
    ~MaterialKeywordScope() { g_ShaderKeywords = m_Saved; }
    // Not copyable, because a second object would restore the saved set a second time, at some
    // later moment.
    MaterialKeywordScope(const MaterialKeywordScope&) = delete;
    MaterialKeywordScope& operator=(const MaterialKeywordScope&) = delete;

private:
    ShaderKeywordSet m_Saved;
};
} // namespace

// The material joins the list before it has a shader or a sheet, so code that walks the list must
// cope with null in both.
Material::Material(MemLabelId label, int mode) : NamedObject(label, mode)
{
    std::lock_guard<std::mutex> lock(s_LiveMaterialsLock);
    m_NextLive = s_LiveMaterials;
    if (s_LiveMaterials != nullptr)
        s_LiveMaterials->m_PreviousLive = this;
    s_LiveMaterials = this;
}

Material::~Material()
{
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
    m_PropertySheet = nullptr;
    DestroyPassCaches();
    std::lock_guard<std::mutex> lock(s_LiveMaterialsLock);
    // Without a predecessor this material is the head of the list, so the head itself has to move
    // on.
    if (m_PreviousLive != nullptr)
        m_PreviousLive->m_NextLive = m_NextLive;
    else
        s_LiveMaterials = m_NextLive;
    if (m_NextLive != nullptr)
        m_NextLive->m_PreviousLive = m_PreviousLive;
}

void Material::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Comes before the rebuild, whose hash update reads the keyword set.
    BuildKeywordSet();
    // The rebuild would release an old sheet too, but this call also marks the material changed,
    // so the next SetPass drops cached pass data.
    ReleasePropertySheet();
    RebuildPropertySheet();
}

void Material::Reset()
{
    Super::Reset();
    // A negative value leaves the queue to the shader.
    m_CustomRenderQueue = -1;
    ReleasePropertySheet();
    m_SavedProperties.Clear();
    // With neither its own shader nor the error shader there is nothing to build a sheet from; it
    // stays null, and later accessors try again.
    if (ResolveShader() != nullptr || Shader::GetErrorShader() != nullptr)
    {
        BuildKeywordSet();
        RebuildPropertySheet();
    }
}

int Material::GetMemoryUsage() const
{
    // A negative size is raised to 0 first, since converting it to size_t would give a huge
    // number.
    size_t size = size_t(std::max(Super::GetMemoryUsage(), 0));
    if (m_PropertySheet != nullptr)
        size += m_PropertySheet->GetMemorySize();
    // Clamped to the largest int: a total of 3,000,000,000 bytes is reported as 2,147,483,647 and
    // not as a negative number.
    return int(std::min<size_t>(size, 0x7FFFFFFF));
}

// ---- Creation and copying ----

Material* Material::CreateForShader(Shader* shader, int hideFlags)
{
    Material* material = CreateObjectFromCode<Material>();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    // Without a shader the material gets no name and no sheet here; the first property access
    // builds a sheet from the error shader.
    if (shader != nullptr)
    {
        material->SetName(shader->GetName());
        // Set before the rebuild, which resolves this reference to find the defaults.
        material->m_Shader = shader;
        material->RebuildPropertySheet();
    }
    return material;
}

Material* Material::CreateCopy(const Material& source, int hideFlags)
{
    Material* material = CreateObjectFromCode<Material>();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    // The new material has no saved values yet, so it takes all of the source's. This must precede
    // the rebuild, which lays saved values over the shader's defaults: with a default of 0.5 and a
    // saved 0.75, the copy's sheet gets 0.75.
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    material->RebuildPropertySheet();
    return material;
}

// Takes over the other material's values but keeps its own shader, name and keywords.
void Material::CopyPropertiesFromMaterial(const Material& other)
{
    // Copying from itself must stop here: the sheet released below would also be the source, and
    // values that live only in the sheet would be lost.
    if (&other == this)
        return;
    m_SavedProperties.m_TexEnvs = other.m_SavedProperties.m_TexEnvs;
    m_SavedProperties.m_Floats = other.m_SavedProperties.m_Floats;
    m_SavedProperties.m_Colors = other.m_SavedProperties.m_Colors;
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
    m_PropertySheet = nullptr;
    // The other's sheet is built on demand like any accessor would.
    Material& source = const_cast<Material&>(other);
    source.EnsurePropertySheet();
    if (source.m_PropertySheet != nullptr)
        m_PropertySheet = CopyMaterialSheet(*source.m_PropertySheet, this);
    // Cached pass data still reflects the old sheet; the flag makes the next SetPass drop it.
    m_Changed = true;
    if (ResolveShader() == nullptr)
        Shader::GetErrorShader();
    // The values are new but the shader is this material's own, so the hashes are computed afresh
    // and not copied from the other material.
    UpdateHashes();
}

Material* Material::CreateInstanceObject() { return CreateObjectFromCode<Material>(); }

// Gives an owner its private copy. The copy is stamped with the owner's instance ID, so passing it
// in again returns it unchanged: for owner 42 the first call copies, and a second call with that
// copy finds 42 and makes nothing.
Material* Material::GetInstantiatedMaterial(Material* material, Object* owner)
{
    if (material == nullptr)
        material = GetDefaultDiffuseMaterial();
    if (material == nullptr)
        return nullptr;
    const SInt32 ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (material->m_Owner == ownerID)
        return material;

    Material* copy = material->CreateInstanceObject();
    if (copy == nullptr)
        return nullptr;
    // A material called "Rock" gives a copy called "Rock (Instance)".
    copy->SetName((EngineString(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_Owner = ownerID;
    // The new object may already hold a sheet; it is released before the pointer is overwritten,
    // so its reference is not lost.
    if (copy->m_PropertySheet != nullptr)
        copy->m_PropertySheet->Release();
    copy->m_PropertySheet = nullptr;
    // Without a source sheet the copy builds its own from the copied values on first use.
    if (material->m_PropertySheet != nullptr)
        copy->m_PropertySheet = CopyMaterialSheet(*material->m_PropertySheet, copy);
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties.m_TexEnvs = material->m_SavedProperties.m_TexEnvs;
    copy->m_SavedProperties.m_Floats = material->m_SavedProperties.m_Floats;
    copy->m_SavedProperties.m_Colors = material->m_SavedProperties.m_Colors;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_ShaderKeywordSet = material->m_ShaderKeywordSet;
    // The copy has the same shader, keywords and values, so the source's hashes hold for it and
    // need no new computation.
    copy->m_ShadowCollectorHash = material->m_ShadowCollectorHash;
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_StateHash = material->m_StateHash;
    return copy;
}

Material* Material::GetBlankMaterial()
{
    // Held by ID: a blank material destroyed (at shutdown, by a caller) is made again.
    if (Material* blank = PPtr<Material>::Dereference(s_BlankMaterialID))
        return blank;
    Material* blank = CreateObjectFromCode<Material>();
    if (blank == nullptr)
        return nullptr;
    // No shader is set, so GetShader on this material answers the error shader.
    blank->SetHideFlags(kSharedMaterialHideFlags);
    s_BlankMaterialID = blank->GetInstanceID();
    return blank;
}

namespace
{
// Falls back to the error shader when there is no script mapper or it does not know the name. The
// result is null only if the error shader is missing too.
Shader* LookupDefaultDiffuseShader()
{
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->LookupShader("Diffuse");
    return shader != nullptr ? shader : Shader::GetErrorShader();
}
} // namespace

Material* Material::GetDefaultDiffuseMaterial()
{
    if (Material* material = PPtr<Material>::Dereference(s_DefaultMaterialID))
    {
        // Its shader unloaded: look it up again rather than draw with the error shader for good.
        if (material->ResolveShader() == nullptr)
            if (Shader* shader = LookupDefaultDiffuseShader())
                material->SetShader(shader);
        return material;
    }
    Shader* shader = LookupDefaultDiffuseShader();
    Material* material = CreateForShader(shader, kSharedMaterialHideFlags);
    // A failed creation stores 0, so the next call tries again.
    s_DefaultMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// ---- Shader and keywords ----

void Material::NoteShaderDestroyed() { s_DestroyedShaderCount.fetch_add(1, std::memory_order_release); }

// Every property write resolves the shader for its hashes; the instance-ID map
// lookup and class test are paid once per shader reference and destruction.
inline Shader* Material::GetKeptShader() const
{
    // The kept pointer counts only if the reference still has the same ID and no shader has been
    // destroyed since. The count covers all shaders, so destroying an unrelated one costs a
    // material one more lookup. A null result is not kept, so a shader that becomes available
    // later is found.
    if (m_ResolvedShader != nullptr && m_ResolvedShaderID == m_Shader.GetInstanceID() &&
        m_ResolvedShaderDestroyCount == s_DestroyedShaderCount.load(std::memory_order_acquire))
        return m_ResolvedShader;
    return nullptr;
}

inline Shader* Material::ResolveShader() const
{
    if (Shader* shader = GetKeptShader())
        return shader;
    return ResolveShaderUncached();
}

Shader* Material::ResolveShaderUncached() const
{
    // Counted before the lookup: a shader destroyed while it loads another leaves the result unkept.
    const UInt64 destroyed = s_DestroyedShaderCount.load(std::memory_order_acquire);
    Shader* shader = m_Shader.Dereference();
    m_ResolvedShader = shader;
    m_ResolvedShaderID = m_Shader.GetInstanceID();
    // Stores the count read before the lookup. If it was 5 and a shader is destroyed during the
    // lookup, the global count is 6, the two differ, and the next call looks again.
    m_ResolvedShaderDestroyCount = destroyed;
    return shader;
}

// Can still return null when the error shader is unavailable too, so callers check the result.
Shader* Material::ResolveShaderOrError() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

Shader* Material::GetShader() const { return ResolveShaderOrError(); }

void Material::SetShader(Shader* shader)
{
    // Null only clears the reference. The sheet, the saved values and the hashes stay as they are,
    // and GetShader answers the error shader from now on.
    if (shader == nullptr)
    {
        m_Shader = PPtr<Shader>();
        return;
    }
    m_Shader = shader;
    // Saved values survive a change of shader: the rebuild starts from the new shader's defaults
    // and lays the saved values over them.
    RebuildPropertySheet();
    // The cached sheets were made with the previous shader.
    InvalidatePassCaches();
}

void Material::SetShaderKeywords(const std::vector<EngineString>& keywords)
{
    m_ShaderKeywords = keywords;
    BuildKeywordSet();
    // The shadow pass hashes depend on the keyword set, so they are computed after it is rebuilt.
    UpdateHashes();
}

int Material::GetActualRenderQueue() const
{
    // 0 is a custom queue as well; only negative values fall through to the shader's queue, and
    // 2000 stands in when there is no parsed shader.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = ResolveShaderOrError();
    const ShaderKit::ParsedShader* runtime = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
    return runtime != nullptr ? runtime->queue : 2000;
}

EngineString Material::GetTag(const EngineString& tag, bool activeSubShaderOnly, const EngineString& defaultValue)
{
    // Does not fall back to the error shader, so a material whose shader is missing gives the
    // caller's default and not the error shader's tags.
    Shader* shader = ResolveShader();
    const ShaderKit::ParsedShader* runtime = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
    if (runtime == nullptr)
        return defaultValue;
    const int value = runtime->GetTag(ShaderKit::GetShaderTag(tag.c_str()), activeSubShaderOnly);
    // GetTag answers the number of an interned tag value, with -1 for a tag that is not set; the
    // number is turned back into its text here.
    return value != -1 ? ShaderKit::GetShaderTagName(value) : defaultValue;
}

int Material::GetPassCount()
{
    Shader* shader = ResolveShaderOrError();
    return shader != nullptr ? shader->GetPassCount() : 0;
}

// ---- Applying passes ----

const ChannelAssigns* Material::SetPass(int passIndex, int subShaderIndex)
{
    // Opened first so that the merged keywords are in force until the pass is applied, and are
    // taken out again on the null return as well.
    MaterialKeywordScope keywords(m_ShaderKeywordSet);
    Shader* shader = ResolveShaderOrError();
    EnsurePropertySheet();
    // Setters only raise the flag, so many writes between two draws cost one clearing of the
    // caches.
    if (m_Changed)
        InvalidatePassCaches();
    if (shader == nullptr || m_PropertySheet == nullptr)
        return nullptr;
    // The state hash goes along with the sheet it was computed from; UpdateHashes has already
    // asked for device states under the same hash.
    return shader->ApplyPass(subShaderIndex, passIndex, m_StateHash, *m_PropertySheet);
}

const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    // The material's own shader takes the normal path, which also clears outdated caches. If both
    // are null, SetPass draws with the error shader.
    if (shader == ResolveShader())
        return SetPass(passIndex, subShaderIndex);
    MaterialKeywordScope keywords(m_ShaderKeywordSet);
    EnsurePropertySheet();
    if (shader == nullptr || m_PropertySheet == nullptr)
        return nullptr;
    // The other shader reads this material's sheet as it is; no sheet is built from that shader's
    // defaults.
    return shader->ApplyPass(subShaderIndex, passIndex, m_StateHash, *m_PropertySheet);
}

// Common end of the four shadow pass methods. It does not merge keywords itself, so the caller
// must hold a MaterialKeywordScope around the call.
const ChannelAssigns* Material::ApplyPassOf(ShaderKit::Pass* pass, Shader* shader)
{
    EnsurePropertySheet();
    if (pass == nullptr || m_PropertySheet == nullptr)
        return nullptr;
    return pass->ApplyPass(m_StateHash, *m_PropertySheet, shader);
}

const ChannelAssigns* Material::SetShadowCasterPass(int subShaderIndex)
{
    MaterialKeywordScope keywords(m_ShaderKeywordSet);
    Shader* shader = GetShader();
    // A subshader without a shadow caster pass gives null, and then nothing is applied.
    ShaderKit::Pass* pass = shader != nullptr ? shader->GetShadowCasterPass(subShaderIndex) : nullptr;
    return ApplyPassOf(pass, shader);
}

const ChannelAssigns* Material::SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex)
{
    // Delegates before opening a scope, so the keywords are merged once.
    if (shader == ResolveShader())
        return SetShadowCasterPass(subShaderIndex);
    MaterialKeywordScope keywords(m_ShaderKeywordSet);
    ShaderKit::Pass* pass = shader != nullptr ? shader->GetShadowCasterPass(subShaderIndex) : nullptr;
    return ApplyPassOf(pass, shader);
}

const ChannelAssigns* Material::SetShadowCollectorPass(int subShaderIndex)
{
    MaterialKeywordScope keywords(m_ShaderKeywordSet);
    Shader* shader = GetShader();
    ShaderKit::Pass* pass = shader != nullptr ? shader->GetShadowCollectorPass(subShaderIndex) : nullptr;
    return ApplyPassOf(pass, shader);
}

const ChannelAssigns* Material::SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex)
{
    // As for casters, a null shader with an unresolved reference ends up on the error shader
    // through GetShader.
    if (shader == ResolveShader())
        return SetShadowCollectorPass(subShaderIndex);
    MaterialKeywordScope keywords(m_ShaderKeywordSet);
    ShaderKit::Pass* pass = shader != nullptr ? shader->GetShadowCollectorPass(subShaderIndex) : nullptr;
    return ApplyPassOf(pass, shader);
}

// ---- Properties ----

void Material::SetColorRGBA(int name, float r, float g, float b, float a)
{
    // Only an existing saved entry is updated and none is added. A name the shader does not
    // declare can therefore live in the sheet alone, and its value is lost when the sheet is
    // rebuilt. The saved colour stays in the form the caller gave.
    VelmoPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(PropertyNameOfIndex(name));
    if (saved != m_SavedProperties.m_Colors.end())
    {
        ColorRGBAf& entry = saved->second;
        entry.r = r;
        entry.g = g;
        entry.b = b;
        entry.a = a;
    }
    EnsurePropertySheet();
    if (m_PropertySheet == nullptr)
        return;
    m_Changed = true;
    // In linear colour space only r, g and b of real colour properties are converted. Alpha is not
    // a colour intensity, and plain vectors pass unchanged.
    if (IsActiveColorSpaceLinear() && m_PropertySheet->IsColorProperty(name))
        m_PropertySheet->SetVectorComponents(name, GammaToLinearSpace(r), GammaToLinearSpace(g), GammaToLinearSpace(b),
                                             a);
    else
        m_PropertySheet->SetVectorComponents(name, r, g, b, a);
    UpdateHashesForProperty(name);
}

void Material::SetColorComponent(int name, int index, float value)
{
    VelmoPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(PropertyNameOfIndex(name));
    // Relies on r, g, b and a lying next to each other in that order: index 2 writes b. The range
    // check keeps the write inside the colour.
    if (saved != m_SavedProperties.m_Colors.end() && index >= 0 && index < 4)
        (&saved->second.r)[index] = value;
    EnsurePropertySheet();
    if (m_PropertySheet == nullptr)
        return;
    m_Changed = true;
    const bool linear = IsActiveColorSpaceLinear() && m_PropertySheet->IsColorProperty(name);
    m_PropertySheet->SetVectorElement(name, index, linear ? GammaToLinearSpace(value) : value);
    UpdateHashesForProperty(name);
}

ColorRGBAf Material::GetColor(int name)
{
    EnsurePropertySheet();
    if (m_PropertySheet == nullptr)
        return ColorRGBAf(0, 0, 0, 0);
    const ShaderKit::PropertySheet::Vectors& vectors = m_PropertySheet->GetVectors();
    ShaderKit::PropertySheet::Vectors::const_iterator it = vectors.find(name);
    // A missing colour reads as transparent black, and reading does not add an entry.
    if (it == vectors.end())
        return ColorRGBAf(0, 0, 0, 0);
    const Vector4f& v = it->second;
    // Undoes the conversion made when the colour was set, so a caller gets back about the value it
    // wrote.
    const bool linear = m_PropertySheet->IsColorProperty(name) && IsActiveColorSpaceLinear();
    return ActiveToGammaColorSpace(ColorRGBAf(v.x, v.y, v.z, v.w), linear);
}

void Material::SetFloat(int name, float value)
{
    // A declared property such as "_Shininess" has an entry here, so its new value outlives the
    // sheet; an undeclared one does not.
    VelmoPropertySheet::FloatMap::iterator saved = m_SavedProperties.m_Floats.find(PropertyNameOfIndex(name));
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    EnsurePropertySheet();
    if (m_PropertySheet == nullptr)
        return;
    m_Changed = true;
    m_PropertySheet->SetFloat(name, value);
    UpdateHashesForProperty(name);
}

float Material::GetFloat(int name)
{
    EnsurePropertySheet();
    if (m_PropertySheet == nullptr)
        return 0.0f;
    const ShaderKit::PropertySheet::Floats& floats = m_PropertySheet->GetFloats();
    ShaderKit::PropertySheet::Floats::const_iterator it = floats.find(name);
    return it != floats.end() ? it->second : 0.0f;
}

void Material::SetMatrix(int name, const Matrix4x4f& matrix)
{
    EnsurePropertySheet();
    if (m_PropertySheet == nullptr)
        return;
    m_Changed = true;
    // There is no saved table for matrices. The 16 floats live in the sheet only and must be set
    // again after a rebuild.
    m_PropertySheet->SetArray(name, 16, matrix.GetPtr());
    UpdateHashesForProperty(name);
}

void Material::SetTexture(int name, Texture* texture)
{
    VelmoPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(PropertyNameOfIndex(name));
    // Updated even when the shader is missing, so the texture is there once a sheet can be built
    // from the real shader.
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = texture;
    Shader* shader = ResolveShader();
    // Unlike the other setters, this one writes to the sheet only if the material's own shader
    // resolves; the error shader is not enough.
    if (shader != nullptr && shader->GetShaderKitShader() != nullptr)
    {
        EnsurePropertySheet();
        if (m_PropertySheet != nullptr)
        {
            m_PropertySheet->SetTexture(name, texture);
            m_Changed = true;
        }
    }
    UpdateHashesForProperty(name);
}

Texture* Material::GetTexture(int name) const
{
    // Reads the saved values, so it needs no sheet and can be const. A texture set under a name
    // without a saved entry is not found here, even if the sheet has it.
    VelmoPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(PropertyNameOfIndex(name));
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Texture.Dereference() : nullptr;
}

void Material::SetTextureScale(int name, const Vector2f& scale)
{
    VelmoPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(PropertyNameOfIndex(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = scale;
    EnsurePropertySheet();
    if (m_PropertySheet == nullptr)
        return;
    m_Changed = true;
    m_PropertySheet->SetTextureScale(name, scale.x, scale.y);
    UpdateHashesForProperty(name);
}

void Material::SetTextureOffset(int name, const Vector2f& offset)
{
    VelmoPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(PropertyNameOfIndex(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = offset;
    EnsurePropertySheet();
    if (m_PropertySheet == nullptr)
        return;
    m_Changed = true;
    m_PropertySheet->SetTextureOffset(name, offset.x, offset.y);
    UpdateHashesForProperty(name);
}

void Material::SetTextureScaleOffsetElement(int name, int index, float value)
{
    VelmoPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(PropertyNameOfIndex(name));
    if (saved != m_SavedProperties.m_TexEnvs.end() && index >= 0 && index < 4)
    {
        VelmoTexEnv& env = saved->second;
        // Indices 0 and 1 are the scale's x and y, 2 and 3 the offset's: index 3 writes offset y.
        float* elements[4] = {&env.m_Scale.x, &env.m_Scale.y, &env.m_Offset.x, &env.m_Offset.y};
        *elements[index] = value;
    }
    EnsurePropertySheet();
    if (m_PropertySheet == nullptr)
        return;
    m_Changed = true;
    m_PropertySheet->SetTextureScaleOffsetElement(name, index, value);
    UpdateHashesForProperty(name);
}

Vector2f Material::GetTextureScale(int name)
{
    EnsurePropertySheet();
    // The sheet has the value in use, so it is asked first, then the saved entry; the last resort
    // is a scale of 1, which leaves texture coordinates unchanged.
    if (const ShaderKit::TexEnv* texEnv = m_PropertySheet != nullptr ? m_PropertySheet->GetTexEnv(name) : nullptr)
        return Vector2f(texEnv->scale[0], texEnv->scale[1]);
    VelmoPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(PropertyNameOfIndex(name));
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Scale : Vector2f(1, 1);
}

Vector2f Material::GetTextureOffset(int name)
{
    EnsurePropertySheet();
    if (const ShaderKit::TexEnv* texEnv = m_PropertySheet != nullptr ? m_PropertySheet->GetTexEnv(name) : nullptr)
        return Vector2f(texEnv->offset[0], texEnv->offset[1]);
    VelmoPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(PropertyNameOfIndex(name));
    // A zero offset is the neutral value for an unknown texture.
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Offset : Vector2f(0, 0);
}

bool Material::HasProperty(int name)
{
    EnsurePropertySheet();
    // Answers from the sheet, so names that were only set by a caller count as well as those the
    // shader declares.
    return m_PropertySheet != nullptr && m_PropertySheet->HasProperty(name);
}

// ---- Sheet, hashes and caches ----

void Material::EnsurePropertySheet()
{
    // The sheet can still be null afterwards, when neither shader is available or the one found
    // has no parsed form. That is why callers test the pointer again.
    if (m_PropertySheet == nullptr)
        RebuildPropertySheet();
}

const ShaderKit::PropertySheet* Material::GetProperties()
{
    EnsurePropertySheet();
    return m_PropertySheet;
}

ShaderKit::PropertySheet* Material::GetWritableProperties()
{
    EnsurePropertySheet();
    // Marked before the caller writes, because writes through the returned pointer do not pass
    // through the setters. The pointer may be null.
    m_Changed = true;
    return m_PropertySheet;
}

void Material::RebuildPropertySheet()
{
    // Dropping the old sheet discards values that had no saved entry.
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
    m_PropertySheet = nullptr;
    Shader* shader = ResolveShaderOrError();
    if (shader == nullptr || shader->GetShaderKitShader() == nullptr)
        return;
    m_PropertySheet = shader->MakeProperties();
    if (m_PropertySheet == nullptr)
        return;
    m_PropertySheet->SetOwner(this);
    // The fresh copy holds exactly the shader's defaults.
    m_SavedProperties.AddNewShaderProperties(*m_PropertySheet);
    // Runs after missing entries have been filled from the defaults, so a saved value wins: a
    // default of 0.5 with a saved 0.75 leaves 0.75 in the sheet.
    m_SavedProperties.AssignDefinedPropertiesTo(*m_PropertySheet);
    // Last, because the hashes are read from the finished sheet.
    UpdateHashes();
}

void Material::ReleasePropertySheet()
{
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
    m_PropertySheet = nullptr;
    // Cached pass data was derived from the sheet that has just gone.
    m_Changed = true;
}

void Material::BuildKeywordSet()
{
    // Starts from an empty set, so a keyword removed from the list does not linger.
    m_ShaderKeywordSet = ShaderKeywordSet();
    for (const EngineString& keyword : m_ShaderKeywords)
        m_ShaderKeywordSet.Enable(ShaderKeywordRegistry::GetKeywordIndex(keyword.c_str()));
}

void Material::UpdateHashes()
{
    // Zeroed first, so a material without a shader or a sheet ends with 0 and not with hashes of
    // its former state.
    m_ShadowCasterHash = 0;
    m_ShadowCollectorHash = 0;
    m_StateHash = 0;
    Shader* shader = ResolveShader();
    ShaderKit::ParsedShader* runtime = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
    if (runtime == nullptr || m_PropertySheet == nullptr)
        return;
    if (ShaderKit::Pass* caster = shader->GetFirstShadowCasterPass())
        m_ShadowCasterHash = caster->ComputeProgramsHash(m_ShaderKeywordSet, m_PropertySheet);
    if (ShaderKit::Pass* collector = shader->GetFirstShadowCollectorPass())
        m_ShadowCollectorHash = collector->ComputeProgramsHash(m_ShaderKeywordSet, m_PropertySheet);
    m_StateHash = ShaderKit::ComputeStatePropertiesHash(runtime->stateProperties, m_PropertySheet);
    // Needs the hash computed just above, since SetPass later hands the same value to the shader
    // along with the sheet.
    runtime->PrecreateDeviceStates(SInt32(m_StateHash), m_PropertySheet);
}

void Material::UpdateHashesForProperty(int name)
{
    // Most writes change nothing a hash reads: with the shader kept, that answer takes no call.
    if (const Shader* shader = GetKeptShader())
    {
        const ShaderKit::ParsedShader* runtime = shader->GetShaderKitShader();
        if (runtime == nullptr || m_PropertySheet == nullptr)
            return;
        // The early return needs all three: no caster pass, no collector pass, and a state that
        // does not read the name. If one fails, or no shader is kept, the full path below decides.
        if (shader->GetFirstShadowCasterPass() == nullptr && shader->GetFirstShadowCollectorPass() == nullptr &&
            !MaterialStateReads(*runtime, name))
            return;
    }
    UpdateHashesForPropertyOfShader(name);
}

void Material::UpdateHashesForPropertyOfShader(int name)
{
    Shader* shader = ResolveShader();
    ShaderKit::ParsedShader* runtime = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
    if (runtime == nullptr || m_PropertySheet == nullptr)
        return;
    ShaderKit::Pass* caster = shader->GetFirstShadowCasterPass();
    // Computing a programs hash is needed only if the pass uses this property; otherwise the old
    // hash still holds.
    if (caster != nullptr && caster->propertyNames.Contains(name))
        m_ShadowCasterHash = caster->ComputeProgramsHash(m_ShaderKeywordSet, m_PropertySheet);
    ShaderKit::Pass* collector = shader->GetFirstShadowCollectorPass();
    if (collector != nullptr && collector->propertyNames.Contains(name))
        m_ShadowCollectorHash = collector->ComputeProgramsHash(m_ShaderKeywordSet, m_PropertySheet);
    if (MaterialStateReads(*runtime, name))
    {
        m_StateHash = ShaderKit::ComputeStatePropertiesHash(runtime->stateProperties, m_PropertySheet);
        runtime->PrecreateDeviceStates(SInt32(m_StateHash), m_PropertySheet);
    }
}

void Material::InvalidatePassCaches()
{
    // Drops the sheets but keeps the cache records themselves, so they can be filled again.
    for (PassCache& cache : m_PassCaches)
    {
        for (PassCacheEntry& entry : cache.entries)
        {
            if (entry.sheet != nullptr)
                entry.sheet->Release();
            entry.sheet = nullptr;
        }
        // Taken by reference to the pointer, so the null assignment below reaches the array and
        // the sheet is not released twice.
        for (ShaderKit::PropertySheet*& sheet : cache.sheets)
        {
            if (sheet != nullptr)
                sheet->Release();
            sheet = nullptr;
        }
    }
    // Nothing outdated is left in the caches, so SetPass does not clear them again until the next
    // write.
    m_Changed = false;
}

void Material::DestroyPassCaches()
{
    InvalidatePassCaches();
    m_PassCaches.clear();
}

// ---- Live materials ----

void Material::ReleaseAllSharedProperties()
{
    // The lock is held for the whole walk and std::mutex is not recursive, so nothing called in
    // the loop may create or destroy a material: both take the same lock.
    std::lock_guard<std::mutex> lock(s_LiveMaterialsLock);
    for (Material* material = s_LiveMaterials; material != nullptr; material = material->m_NextLive)
        material->ReleasePropertySheet();
}

void Material::UpdateAllHashes()
{
    std::lock_guard<std::mutex> lock(s_LiveMaterialsLock);
    for (Material* material = s_LiveMaterials; material != nullptr; material = material->m_NextLive)
        material->UpdateHashes();
}

void Material::InvalidateAllPassCaches()
{
    // Also lowers the changed flag of each listed material, since InvalidatePassCaches does so.
    std::lock_guard<std::mutex> lock(s_LiveMaterialsLock);
    for (Material* material = s_LiveMaterials; material != nullptr; material = material->m_NextLive)
        material->InvalidatePassCaches();
}
