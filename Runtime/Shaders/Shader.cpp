/*
 * Turns a shader's source text into its runtime form and falls back to a shared error form when
 * the text cannot be used. Parse builds the form, then PostParse picks the subshader and finds the
 * shadow passes. Who owns a form is not stored but read from a comparison with
 * s_ErrorRuntimeShader, so code that replaces or frees the shared form must first repoint the live
 * shaders that carry it. Programs that fail while drawing are queued by instance ID and their
 * shaders switched later. A device reload drops the owned forms, rebuilds the error form in place,
 * then parses the listed shaders again.
 */
#include "Runtime/Shaders/Shader.h"
#include <utility>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ShaderBuild.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Shaders/ShaderKit/SubShader.h"

IMPLEMENT_OBJECT_CLASS(Shader)

namespace
{
constexpr const char* kErrorShaderResourceName = "Internal-ErrorShader.shader";
// Renderer type of a parse without a device: takes every program text.
constexpr int kShaderNoDeviceRenderer = 4;

Shader* s_ErrorShader = nullptr;
ShaderKit::ParsedShader* s_ErrorRuntimeShader = nullptr;
dynamic_array<SInt32> s_ErrorShaderQueue(kMemShader);

void ShaderFreeErrorQueue()
{
    s_ErrorShaderQueue.clear();
    s_ErrorShaderQueue.shrink_to_fit();
}

void ShaderQueueStartup() {}
// Registered for the cleanup half alone; the startup callback does nothing.
RegisterRuntimeInitializeAndCleanup s_ShaderQueueCleanup(&ShaderQueueStartup, &ShaderFreeErrorQueue, 0);

const ShaderKit::ParsedShader* ShaderErrorRuntimeForPasses() { return s_ErrorRuntimeShader; }
void ShaderQueueForPasses(Shader* shader) { Shader::AddToErrorShaderQueue(shader); }

// Passes reach the error shader's programs and the queue through these.
void ShaderInstallPassHooks()
{
    // The hooks are process-wide, so the first shader constructed installs them and later
    // constructors return here.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ShaderKit::ErrorShaderHooks hooks;
    hooks.getErrorRuntimeShader = &ShaderErrorRuntimeForPasses;
    hooks.queueForErrorShader = &ShaderQueueForPasses;
    ShaderKit::SetErrorShaderHooks(hooks);
}

int ShaderCurrentRenderer()
{
    return IsGfxDevicePresent() ? static_cast<int>(GetGfxDevice().GetRenderer()) : kShaderNoDeviceRenderer;
}

// The parser's current shader name, put back when the scope ends.
class ShaderParserNameKeeper
{
public:
    // Keeps its own copy of the name, because a parse inside the scope changes the current one.
    ShaderParserNameKeeper() : m_Saved(GetCurrentShaderName()) {}
    ~ShaderParserNameKeeper() { SetCurrentShaderName(m_Saved.c_str()); }

private:
    EngineString m_Saved;
};

// Searches the subshaders in order and not just the active one, so the pass found may belong to a
// subshader that is not being rendered. The tag's value is compared without regard to case.
ShaderKit::Pass* ShaderFindPassWithLightMode(const ShaderKit::ParsedShader& runtime, const char* lightMode)
{
    static const ShaderKit::ShaderTag lightModeTag = ShaderKit::GetShaderTag("LIGHTMODE");
    for (const ShaderKit::SubShader* subShader : runtime.subShaders)
        for (ShaderKit::Pass* pass : subShader->passes)
        {
            const auto tag = pass->tags.find(lightModeTag);
            if (tag != pass->tags.end() && StrICmp(ShaderKit::GetShaderTagName(tag->second).c_str(), lightMode) == 0)
                return pass;
        }
    return nullptr;
}

// Every part of two runtime forms exchanged (the error form is rebuilt in place).
void ShaderSwapRuntimeContents(ShaderKit::ParsedShader& a, ShaderKit::ParsedShader& b)
{
    // Both objects keep their addresses while their contents trade places, so pointers to the form
    // itself stay valid, but pointers to its passes now lead into the other object. A field added
    // to ParsedShader needs a swap here too, or a rebuilt form would keep the old value.
    std::swap(a.subShaders, b.subShaders);
    std::swap(a.bestForPath, b.bestForPath);
    std::swap(a.activeSubShader, b.activeSubShader);
    std::swap(a.queue, b.queue);
    std::swap(a.lod, b.lod);
    std::swap(a.ignoreProjector, b.ignoreProjector);
    a.stateProperties.swap(b.stateProperties);
    std::swap(a.defaults, b.defaults);
    std::swap(a.customEditor, b.customEditor);
    std::swap(a.fallbackName, b.fallbackName);
    std::swap(a.dependencies, b.dependencies);
}

template<class Visit>
void ShaderForEachLive(Visit visit)
{
    // The list is a snapshot of raw pointers taken before the first visit, so a visitor must not
    // destroy shaders that are still to come.
    dynamic_array<Object*> shaders(kMemTempAlloc);
    FindAllDerivedObjectPointers(kShaderClassID, &shaders, false);
    for (Object* object : shaders)
        visit(*static_cast<Shader*>(object));
}
} // namespace

Shader::Shader(MemLabelId label, int mode) : TextAsset(label, mode)
{
    // Comes before s_ErrorRuntimeShader is read below, so an error form recorded during the start
    // is already picked up by this shader.
    if (s_ErrorRuntimeShader == nullptr)
        ShaderKit::InitShaderKit();
    ShaderInstallPassHooks();
    m_RuntimeShader = s_ErrorRuntimeShader;
    if (mode != 1)
        PostParse();
}

Shader::~Shader()
{
    Material::NoteShaderDestroyed();
    if (OwnsRuntimeShader())
        DestroyRuntimeShader();
    // Forgets the object only. The recorded form stays, and the next GetErrorShader uses it to
    // find the shaders that must move to the new form.
    if (s_ErrorShader == this)
        s_ErrorShader = nullptr;
}

// Compares pointers instead of keeping a flag. If the static were changed while shaders still held
// the old shared form, each of them would answer true here and delete that same form.
bool Shader::OwnsRuntimeShader() const
{
    return m_RuntimeShader != nullptr && m_RuntimeShader != s_ErrorRuntimeShader;
}

// Does not check ownership itself: callers test OwnsRuntimeShader first, as the shared form would
// otherwise be deleted under the other shaders that carry it.
void Shader::DestroyRuntimeShader()
{
    // Nulled first: nothing reaches the form while it goes.
    ShaderKit::ParsedShader* runtime = m_RuntimeShader;
    m_RuntimeShader = nullptr;
    // Both pointers were found inside the form and would dangle after the delete.
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    VELMO_DELETE(runtime, kMemShader);
}

bool Shader::CleanupOnMainThread()
{
    // The shared form is left alone because other shaders may still draw with it.
    if (OwnsRuntimeShader())
        m_RuntimeShader->ReleaseGpuResources();
    return true;
}

void Shader::PostLoad(int mode)
{
    TextAsset::PostLoad(mode);
    // Parse also clears the mark that PostLoadThreaded may have set, so the text is not parsed a
    // second time on first need.
    Parse(GetScript().c_str(), GetScript().size());
    PostParse();
}

void Shader::PostLoadThreaded()
{
    // Also true when both pointers are null, so a shader without any form is marked for a parse as
    // well. Just pointers and a flag change here; the parse itself needs the device's renderer and
    // the parser's global name, and waits for the main thread.
    if (m_RuntimeShader == s_ErrorRuntimeShader)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCollectorPass = nullptr;
        m_NeedsParse = true;
    }
}

const char* Shader::GetName() const { return m_ShaderName.c_str(); }

bool Shader::SetScript(const EngineString& text, bool)
{
    SetScriptDirect(text);
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    Parse(GetScript().c_str(), GetScript().size());
    PostParse();
    return IsSupported();
}

void Shader::Parse(const char* text, size_t length)
{
    m_NeedsParse = false;
    // The old form goes before the new parse starts, so a text that fails ends with the error form
    // and not with the earlier working one.
    if (OwnsRuntimeShader())
        DestroyRuntimeShader();
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;

    ShaderErrors errors;
    ShaderKit::ParserShader* parsed = nullptr;
    // While this is set ParseIfNeeded returns at once, so a lookup made during the parse that
    // leads back to this shader cannot start the parse again.
    m_Parsing = true;
    ShaderKit::ParsedShader* result = ShaderKit::ParseShader(text, length, m_Dependencies, m_ShaderIsBaked, parsed,
                                                             errors, ShaderCurrentRenderer(), this);
    m_Parsing = false;
    // The runtime form no longer needs the parser's output. Deleting it is harmless if the parse
    // left it null.
    delete parsed;
    m_RuntimeShader = result;
    // The declared name arrives through the parser's global, so it has to be copied before another
    // parse overwrites it.
    m_ShaderName = GetCurrentShaderName();

    if (result != nullptr && s_ErrorRuntimeShader != nullptr && result->GetSubShaderCount() > 0)
    {
        ShaderKit::SubShader& active = result->GetSubShader(result->activeSubShader);
        const ShaderKit::ParsedShader& error = *s_ErrorRuntimeShader;
        // With nothing but shadow passes left, the shader would cast shadows yet show no surface,
        // so the error form's first pass is put in front. The pass is shared with the error form,
        // which is why ReloadAllShaders drops the owned forms before it rebuilds that one.
        if (active.onlyShadowPassesLeft && error.GetSubShaderCount() > 0)
        {
            const ShaderKit::SubShader& errorActive = error.GetActiveSubShader();
            if (!errorActive.passes.empty())
            {
                PrintConsole("WARNING: Shader ");
                PrintConsole("Unsupported: '%s' - Inserting default pass.\n", m_ShaderName.c_str());
                active.InsertPassFirst(errorActive.passes[0]);
            }
        }
    }
    if (result == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        // This may be null when no error form is recorded yet; the getters then answer 0 or null.
        m_RuntimeShader = s_ErrorRuntimeShader;
    }
}

void Shader::FindShadowPasses()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    if (m_RuntimeShader == nullptr)
        return;
    m_ShadowCasterPass = ShaderFindPassWithLightMode(*m_RuntimeShader, "SHADOWCASTER");
    m_ShadowCollectorPass = ShaderFindPassWithLightMode(*m_RuntimeShader, "SHADOWCOLLECTOR");
}

void Shader::PostParse()
{
    // After a failed parse this runs on the shared error form, whose subshader is then chosen
    // again under the present LOD limit.
    if (m_RuntimeShader != nullptr)
        m_RuntimeShader->ChooseSubShader();
    FindShadowPasses();
}

void Shader::ParseIfNeeded()
{
    if (!m_NeedsParse || m_Parsing)
        return;
    // A parse on demand may begin in the middle of another shader's parse. That outer Parse reads
    // the global name when it ends, so without the keeper it would store this shader's name as its
    // own.
    ShaderParserNameKeeper keeper;
    Parse(GetScript().c_str(), GetScript().size());
    PostParse();
}

// Also false for a shader without a form, and for the error shader itself once its form is
// recorded as the shared one.
bool Shader::IsSupported() const { return OwnsRuntimeShader(); }

int Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->activeSubShader : 0;
}

int Shader::GetSubShaderCount() const { return m_RuntimeShader != nullptr ? m_RuntimeShader->GetSubShaderCount() : 0; }

int Shader::GetPassCount() const
{
    // A form without subshaders still has activeSubShader 0, so the count must be tested before
    // the active one is fetched.
    if (m_RuntimeShader == nullptr || m_RuntimeShader->GetSubShaderCount() == 0)
        return 0;
    return m_RuntimeShader->GetActiveSubShader().GetPassCount();
}

ShaderKit::PropertySheet* Shader::MakeProperties() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->CreateDefaultSheetCopy() : nullptr;
}

const ChannelAssigns* Shader::ApplyPass(int subShaderIndex, int passIndex, UInt32 stateKey,
                                        const ShaderKit::PropertySheet& sheet)
{
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const ShaderKit::SubShader& subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    // Bounded by the pass list and not by GetPassCount, so passes beyond those a material renders
    // can be applied too.
    if (passIndex < 0 || static_cast<size_t>(passIndex) >= subShader.passes.size())
        return nullptr;
    return subShader.passes[passIndex]->ApplyPass(stateKey, sheet, this);
}

ShaderKit::Pass* Shader::GetShadowCasterPass(int subShaderIndex) const
{
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const ShaderKit::SubShader& subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    if (!subShader.castShadows)
        return nullptr;
    // Here -1 means the subshader has no caster of its own. The pass returned instead can come
    // from a different subshader of the same form.
    if (subShader.shadowCasterPass == -1)
        return m_ShadowCasterPass;
    return subShader.passes[subShader.shadowCasterPass];
}

ShaderKit::Pass* Shader::GetShadowCollectorPass(int subShaderIndex) const
{
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const ShaderKit::SubShader& subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    // Unlike the caster there is no castShadows test, so a subshader that casts no shadows can
    // still give a collector pass.
    if (subShader.shadowCollectorPass == -1)
        return m_ShadowCollectorPass;
    return subShader.passes[subShader.shadowCollectorPass];
}

int Shader::FindSubShaderWithTagValue(int tag, int value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    // The LOD limit plays no part, so the index found may be of a subshader that ChooseSubShader
    // would pass over.
    for (int i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
    {
        const ShaderKit::ShaderTagMap& tags = m_RuntimeShader->GetSubShader(i).tags;
        const auto found = tags.find(tag);
        if (found != tags.end() && found->second == value)
            return i;
    }
    return -1;
}

Shader* Shader::GetDependency(const char* name)
{
    if (m_RuntimeShader == nullptr || name == nullptr)
        return nullptr;
    const char* shaderName = m_RuntimeShader->FindDependency(name);
    if (shaderName == nullptr || *shaderName == '\0')
        return nullptr;
    // Two steps: the form maps the dependency's name to a shader name, then this shader's own list
    // and baked flag guide the lookup of the shader.
    return FindShaderKitShader(shaderName, m_Dependencies, m_ShaderIsBaked);
}

// ---- The error shader ----

Shader* Shader::GetErrorShader()
{
    if (s_ErrorShader != nullptr)
        return s_ErrorShader;
    Object* resource = GetBuiltinResourceHooks().GetBuiltinResource(kShaderClassID, kErrorShaderResourceName);
    // A missing resource or one of another type gives null, so the next call asks again.
    s_ErrorShader = dynamic_cast<Shader*>(resource);
    if (s_ErrorShader != nullptr)
    {
        ShaderKit::ParsedShader* previous = s_ErrorRuntimeShader;
        ShaderKit::ParsedShader* current = s_ErrorShader->m_RuntimeShader;
        if (previous != nullptr && previous != current)
        {
            // A new error shader replaces a destroyed one: every shader that
            // carried the old form carries the new one, and the old one goes.
            ShaderForEachLive([&](Shader& shader) {
                if (shader.m_RuntimeShader == previous)
                {
                    shader.m_RuntimeShader = current;
                    shader.FindShadowPasses();
                }
            });
            // Until this is set, the shaders just moved would count the new form as their own.
            // Setting it before the delete also keeps the static from naming a freed form.
            s_ErrorRuntimeShader = current;
            VELMO_DELETE(previous, kMemShader);
            // Materials may have cached passes of the form just deleted.
            Material::InvalidateAllPassCaches();
        }
        s_ErrorRuntimeShader = current;
    }
    return s_ErrorShader;
}

ShaderKit::ParsedShader* Shader::GetErrorShaderRuntime() { return s_ErrorRuntimeShader; }

void Shader::CleanupErrorShader()
{
    ShaderKit::ParsedShader* shared = s_ErrorRuntimeShader;
    if (shared != nullptr)
    {
        // Shaders that carry the shared form must not take it for their own
        // once the record is gone.
        ShaderForEachLive([&](Shader& shader) {
            if (shader.m_RuntimeShader == shared)
            {
                // The m_NeedsParse flag is left as it is, unlike in UnloadAllShaders, since at
                // shutdown no new parse is wanted.
                shader.m_RuntimeShader = nullptr;
                shader.m_ShadowCasterPass = nullptr;
                shader.m_ShadowCollectorPass = nullptr;
            }
        });
        s_ErrorRuntimeShader = nullptr;
        VELMO_DELETE(shared, kMemShader);
    }
    if (s_ErrorShader != nullptr)
    {
        s_ErrorShader->m_RuntimeShader = nullptr;
        s_ErrorShader->m_ShadowCasterPass = nullptr;
        s_ErrorShader->m_ShadowCollectorPass = nullptr;
    }
}

// ---- Unloading, reloading, the error-shader queue ----

void Shader::UnloadAllShaders(dynamic_array<SInt32>& instanceIDs)
{
    instanceIDs.clear();
    FindAllDerivedObjects(kShaderClassID, &instanceIDs, false);
    for (SInt32 id : instanceIDs)
    {
        Shader* shader = PPtr<Shader>(id).Dereference();
        // Shaders on the shared form own nothing to drop. Their IDs stay in the list, though, so
        // ReloadShaders gives a text that was unsupported another try.
        if (shader == nullptr || shader->m_RuntimeShader == s_ErrorRuntimeShader)
            continue;
        if (shader->OwnsRuntimeShader())
            shader->DestroyRuntimeShader();
        shader->m_RuntimeShader = nullptr;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCollectorPass = nullptr;
        // A shader needed before its turn in the reload can then be parsed by ParseIfNeeded.
        shader->m_NeedsParse = true;
    }
    Material::InvalidateAllPassCaches();
}

void Shader::ReloadShaders(const dynamic_array<SInt32>& instanceIDs)
{
    for (SInt32 id : instanceIDs)
    {
        Shader* shader = PPtr<Shader>(id).Dereference();
        // Parsing the error shader here would give it a new form of its own while the other
        // shaders and the static kept the recorded one.
        if (shader == nullptr || shader == s_ErrorShader)
            continue;
        shader->Parse(shader->GetScript().c_str(), shader->GetScript().size());
        shader->PostParse();
    }
    Material::UpdateAllHashes();
}

void Shader::ReloadAllShaders()
{
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    UnloadAllShaders(instanceIDs);
    // The device reloads after a lost context: the shared error form's programs
    // went with it. Its content is built again from the error shader's text, in
    // place, so the form stays the one the error shader and every unsupported
    // shader carry (the owned forms that shared its first pass are gone already).
    if (s_ErrorShader != nullptr && s_ErrorRuntimeShader != nullptr &&
        s_ErrorShader->m_RuntimeShader == s_ErrorRuntimeShader)
    {
        ShaderParserNameKeeper keeper;
        ShaderErrors errors;
        ShaderKit::ParserShader* parsed = nullptr;
        const EngineString& text = s_ErrorShader->GetScript();
        // Calls the parser directly, because Shader::Parse would replace the error shader's
        // pointer instead of the content behind it. If the result is null, the old content stays
        // in place.
        ShaderKit::ParsedShader* rebuilt =
            ShaderKit::ParseShader(text.c_str(), text.size(), s_ErrorShader->m_Dependencies,
                                   s_ErrorShader->m_ShaderIsBaked, parsed, errors, ShaderCurrentRenderer(), s_ErrorShader);
        delete parsed;
        if (rebuilt != nullptr)
        {
            // Chosen before the swap, which then carries the active subshader and the queue over
            // with the rest.
            rebuilt->ChooseSubShader();
            ShaderSwapRuntimeContents(*s_ErrorRuntimeShader, *rebuilt);
            // The shadow pass pointers still lead to passes that now sit in rebuilt, so they must
            // be found again before it is deleted.
            ShaderForEachLive([](Shader& shader) {
                if (shader.m_RuntimeShader == s_ErrorRuntimeShader)
                    shader.FindShadowPasses();
            });
            VELMO_DELETE(rebuilt, kMemShader); // the old content
        }
    }
    // Runs last, so a shader that fails, or has the default pass inserted, takes it from the
    // rebuilt error form.
    ReloadShaders(instanceIDs);
}

void Shader::AddToErrorShaderQueue(Shader* shader)
{
    // Holding IDs means a shader destroyed before the switch leaves no dangling pointer. The same
    // shader may be queued more than once; the later entries are skipped because it already
    // carries the error form.
    s_ErrorShaderQueue.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::SwitchQueuedShadersToErrorShader()
{
    // With nothing queued the materials' pass caches are kept, which matters as this runs at the
    // end of each frame or camera.
    if (s_ErrorShaderQueue.empty())
        return;
    for (SInt32 id : s_ErrorShaderQueue)
    {
        Shader* shader = PPtr<Shader>(id).Dereference();
        if (shader == nullptr || shader->m_RuntimeShader == s_ErrorRuntimeShader)
            continue;
        // Waits until drawing is over because the pass that reported the failure belongs to the
        // form deleted here.
        if (shader->OwnsRuntimeShader())
            shader->DestroyRuntimeShader();
        shader->m_RuntimeShader = s_ErrorRuntimeShader;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCollectorPass = nullptr;
    }
    ShaderFreeErrorQueue();
    Material::InvalidateAllPassCaches();
}

void Shader::CleanupErrorShaderQueue() { ShaderFreeErrorQueue(); }
