#pragma once
// The caches of generated fixed-function programs: one map from key to linked
// program, and one each from key to vertex and to fragment shader, compared
// on the fields each object depends on, so programs that differ only in one
// stage share the other stage's shader. Entries live until Clear, failed ones
// too (a failed key is not retried). The GL work is the compiler's: the
// device supplies one, tests a fake.
#include <map>
#include <string>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionKey.h"

// One linked program per distinct key. The device may derive from it to keep
// the program's parameter set; its compiler makes and destroys the records.
struct FixedFunctionProgram
{
    virtual ~FixedFunctionProgram() = default;
    UInt32 program = 0; // 0 when linking failed
    UInt32 vertexShader = 0;
    UInt32 fragmentShader = 0;
};

enum FixedFunctionShaderKind { kFFVertexShader = 0, kFFFragmentShader = 1 };

class FixedFunctionCompiler
{
public:
    virtual ~FixedFunctionCompiler() = default;
    // 200 on the GLES2 device, 300 on the GLES3 device.
    virtual int GlslVersion() const = 0;
    // Creates and compiles a shader; its name is kept even when compiling failed.
    virtual UInt32 CompileShader(FixedFunctionShaderKind kind, const std::string& text) = 0;
    // Links the two into a new record (program 0 when linking failed).
    virtual FixedFunctionProgram* CreateProgram(UInt32 vertexShader, UInt32 fragmentShader) = 0;
    virtual void DeleteShader(UInt32 shader) = 0;
    virtual void DestroyProgram(FixedFunctionProgram* program) = 0;
};

// A device kind's three caches. Process-wide: each device kind keeps one as a
// static, which needs no GL at exit (Clear is what deletes GL objects).
class FixedFunctionProgramCache
{
public:
    FixedFunctionProgramCache() = default;
    FixedFunctionProgramCache(const FixedFunctionProgramCache&) = delete;
    FixedFunctionProgramCache& operator=(const FixedFunctionProgramCache&) = delete;
    // At exit the records still cached are freed; their GL objects went with the context.
    ~FixedFunctionProgramCache();
    // The program of key, generated, compiled and linked on first use.
    FixedFunctionProgram* GetProgram(const FixedFunctionKey& key, FixedFunctionCompiler& compiler);
    // Deletes every cached shader and program and empties the three maps.
    void Clear(FixedFunctionCompiler& compiler);
    // After a lost context: frees the records and empties the maps without GL
    // (the names went with the context and may name new objects now).
    void Forget();

    size_t ProgramCount() const { return m_Programs.size(); }
    size_t VertexShaderCount() const { return m_VertexShaders.size(); }
    size_t FragmentShaderCount() const { return m_FragmentShaders.size(); }

private:
    std::map<FixedFunctionKey, FixedFunctionProgram*, FixedFunctionProgramLess> m_Programs;
    std::map<FixedFunctionKey, UInt32, FixedFunctionVertexLess> m_VertexShaders;
    std::map<FixedFunctionKey, UInt32, FixedFunctionFragmentLess> m_FragmentShaders;
};

// The vertex attribute locations bound before linking a generated program:
// those of the generated attribute names that lie below maxVertexAttribs.
struct FixedFunctionAttribute
{
    const char* name;
    int location;
};
std::vector<FixedFunctionAttribute> FixedFunctionAttributeLocations(int maxVertexAttribs);
