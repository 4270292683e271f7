#pragma once
// Shader (class 48, base TextAsset): a shader's source text (m_Script) and the
// runtime form built from it (ShaderKit::ParsedShader). A shader that does not
// parse or cannot run on the device takes the error shader's runtime form
// ("Internal-ErrorShader.shader"), which it never owns. Also the process-wide
// error shader, the reload of every shader and the queue of shaders switched
// to the error form after a program failed at draw time. Main thread, apart
// from PostLoadThreaded (the loading thread, this shader only).
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/ShaderLookup.h"

class ChannelAssigns;
namespace ShaderKit
{
class ParsedShader;
class SubShader;
class Pass;
class PropertySheet;
} // namespace ShaderKit

class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset, kShaderClassID)
public:
    // Starts the shader runtime when no error form exists yet; the runtime
    // form is the shared error form (maybe null). Mode 1 skips PostParse.
    Shader(MemLabelId label, int mode);
    // Destroys an owned runtime form; the error shader is forgotten (its
    // shared form stays recorded until CleanupErrorShader).
    ~Shader() override;

    // Releases the device resources of an owned runtime form's passes.
    bool CleanupOnMainThread() override;
    // Parses the text (main thread).
    void PostLoad(int mode) override;
    // Loading thread: a shader carrying the error form drops it and is parsed
    // on first need.
    void PostLoadThreaded() override;
    // The name the text declares (empty before the first parse).
    const char* GetName() const override;
    // Stores the text as given, parses it; answers IsSupported.
    bool SetScript(const EngineString& text, bool keepAsIs) override;
    using TextAsset::SetScript;
    // The declared name.
    const EngineString& GetScriptClassName() const override { return m_ShaderName; }

    // TextAsset's fields, m_Dependencies, m_ShaderIsBaked (written as true).
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Builds the runtime form from text (replacing an owned one); an
    // unsupported text gets the error form and a console warning.
    void Parse(const char* text, size_t length);
    // Chooses the active subshader and finds the two shadow passes.
    void PostParse();
    // Parses m_Script when the runtime form was dropped; keeps the parser's
    // current shader name.
    void ParseIfNeeded();
    // True while this shader's own parse runs (lookups then skip it).
    bool IsParsing() const { return m_Parsing; }
    bool NeedsParse() const { return m_NeedsParse; }

    // False while the runtime form is the shared error form.
    bool IsSupported() const;
    // The runtime form: owned, the shared error form, or null (before the
    // first parse, after an unload, without an error shader).
    ShaderKit::ParsedShader* GetShaderKitShader() const { return m_RuntimeShader; }
    // The runtime form's active subshader index (0 without a runtime form).
    int GetActiveSubShaderIndex() const;
    // Subshaders of the runtime form (0 without one).
    int GetSubShaderCount() const;
    // Passes a material renders of the active subshader (0 without a runtime form).
    int GetPassCount() const;
    // A copy of the runtime form's default sheet, owned by the caller (one
    // reference); null without a runtime form.
    ShaderKit::PropertySheet* MakeProperties() const;
    // Applies a pass of the runtime form; null for a grab pass, without a
    // runtime form, or when the subshader or pass index is out of range.
    const ChannelAssigns* ApplyPass(int subShaderIndex, int passIndex, UInt32 stateKey,
                                    const ShaderKit::PropertySheet& sheet);
    // The subshader's shadow-caster pass when it casts shadows (its own, else
    // the shader's first), else null. Null for a bad index.
    ShaderKit::Pass* GetShadowCasterPass(int subShaderIndex) const;
    // The subshader's shadow-collector pass, else the shader's first (maybe null).
    ShaderKit::Pass* GetShadowCollectorPass(int subShaderIndex) const;
    // The first pass of any subshader whose light mode is SHADOWCASTER / SHADOWCOLLECTOR, or null.
    ShaderKit::Pass* GetFirstShadowCasterPass() const { return m_ShadowCasterPass; }
    ShaderKit::Pass* GetFirstShadowCollectorPass() const { return m_ShadowCollectorPass; }
    // The first subshader whose tag (ShaderTag id) has value, or -1.
    int FindSubShaderWithTagValue(int tag, int value) const;
    // The shader of a named dependency of the text, or null.
    Shader* GetDependency(const char* name);

    const EngineString& GetShaderName() const { return m_ShaderName; }
    // The declared name without a parse (the content builder writes and dumps shaders unparsed).
    void SetShaderName(const EngineString& name) { m_ShaderName = name; }
    ShaderDependencyList& GetDependencies() { return m_Dependencies; }
    const ShaderDependencyList& GetDependencies() const { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // The built-in error shader (asked for again while it is missing), or null.
    static Shader* GetErrorShader();
    static void LoadErrorShader() { GetErrorShader(); }
    // The error shader's runtime form, which unsupported shaders share (or null).
    static ShaderKit::ParsedShader* GetErrorShaderRuntime();
    // Drops every owned runtime form (list: every shader's instance ID);
    // materials' pass caches are invalidated.
    static void UnloadAllShaders(dynamic_array<SInt32>& instanceIDs);
    // Parses the listed shaders again (the error shader excepted); materials
    // rehash.
    static void ReloadShaders(const dynamic_array<SInt32>& instanceIDs);
    // Both, for a device reload of shaders.
    static void ReloadAllShaders();
    // Queues a shader whose selected programs cannot run (null queues 0).
    static void AddToErrorShaderQueue(Shader* shader);
    // End of frame or camera: queued shaders take the error form.
    static void SwitchQueuedShadersToErrorShader();
    // Shutdown: frees the shared error form; every live shader carrying it
    // is left without a runtime form first.
    static void CleanupErrorShader();
    // Frees the queue's storage (shutdown).
    static void CleanupErrorShaderQueue();

private:
    bool OwnsRuntimeShader() const;
    void DestroyRuntimeShader();
    void FindShadowPasses();

    ShaderKit::ParsedShader* m_RuntimeShader = nullptr;
    ShaderKit::Pass* m_ShadowCasterPass = nullptr;
    ShaderKit::Pass* m_ShadowCollectorPass = nullptr;
    EngineString m_ShaderName;
    ShaderDependencyList m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParse = false;
    bool m_Parsing = false;
};

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    // Written baked: a copy searches its own list from then on.
    bool baked = m_ShaderIsBaked;
    if constexpr (!TransferFunction::IsReading())
        baked = true;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        m_ShaderIsBaked = baked;
}
