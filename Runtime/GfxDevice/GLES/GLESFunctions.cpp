/*
 * Fills the process-wide table of GL entry points and decides which names count as present. A load
 * sets the level, resolves the core names, clears the extension slots and drops the copied
 * extension string; the level's init function then fills extension slots. Lookups run through
 * GetGLProcAddress, which checks a name against kFunctions, the level and the extension string
 * before it asks the current loader. The extension check itself calls gGL.GetString, so the core
 * functions must be in place before extension names are resolved.
 */
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include "Platform/Apple/EAGL.h"

GLESFunctions gGL;

namespace
{
enum GLFunctionOrigin : unsigned char
{
    kOriginCore2,
    kOriginCore3,
    kOriginExtension,
};

struct GLFunctionInfo
{
    const char* name;
    GLFunctionOrigin origin;
    const char* extensions; // blank-separated alternatives, for kOriginExtension
};

// Rows must follow the list order of GLFunctionIndex (core 2, core 3, extensions, aliases),
// because that enum's values index this array. A list left out here would leave rows with null
// names, which the strcmp calls below cannot take.
const GLFunctionInfo kFunctions[kGLFunctionCount] = {
#define GLES_CORE2_INFO(Name) {"gl" #Name, kOriginCore2, nullptr},
#define GLES_CORE3_INFO(Name) {"gl" #Name, kOriginCore3, nullptr},
#define GLES_EXTENSION_INFO(Name, extensions) {"gl" #Name, kOriginExtension, extensions},
    GLES_FUNCTIONS_CORE2(GLES_CORE2_INFO)
    GLES_FUNCTIONS_CORE3(GLES_CORE3_INFO)
    GLES_FUNCTIONS_EXTENSION(GLES_EXTENSION_INFO)
    GLES_FUNCTIONS_ALIAS(GLES_EXTENSION_INFO)
#undef GLES_CORE2_INFO
#undef GLES_CORE3_INFO
#undef GLES_EXTENSION_INFO
};

GLProcLoader gLoader = &apple::EAGLGetProcAddress;
int gLevel = 0;
std::string gExtensions;
// Kept apart from the text so that an empty extension string still counts as read.
bool gHaveExtensions = false;

template<class F>
void Assign(F& slot, void* function)
{
    // The slot's own type decides the cast, so the name looked up must have the slot's signature.
    slot = reinterpret_cast<F>(function);
}

// The first present name of base, base + KHR, OES, EXT, NV.
void* FindWithSuffixes(const char* base)
{
    // On level 2 glGenQueries is refused as an ES 3.0 name, glGenQueriesKHR and glGenQueriesOES
    // are not in the table, and glGenQueriesEXT is returned if one of its extensions is present.
    static const char* const kSuffixes[] = {"", "KHR", "OES", "EXT", "NV"};
    for (const char* suffix : kSuffixes)
    {
        std::string name = std::string(base) + suffix;
        if (void* function = GetGLProcAddress(name.c_str()))
            return function;
    }
    return nullptr;
}

// Both names present, else neither.
template<class A, class B>
bool AssignPair(A& first, const char* firstName, B& second, const char* secondName)
{
    void* a = GetGLProcAddress(firstName);
    void* b = GetGLProcAddress(secondName);
    // Half a pair is dropped, so a non-null first slot implies a non-null second one and the
    // result holds for both.
    if (a == nullptr || b == nullptr)
        a = b = nullptr;
    Assign(first, a);
    Assign(second, b);
    return a != nullptr;
}

#define GLES_BY_NAME(Name) Assign(gGL.Name, GetGLProcAddress("gl" #Name))
#define GLES_WITH_SUFFIXES(Name) Assign(gGL.Name, FindWithSuffixes("gl" #Name))

void InitCommonExtensionFunctions()
{
    GLES_BY_NAME(PushGroupMarkerEXT);
    GLES_BY_NAME(PopGroupMarkerEXT);
    GLES_BY_NAME(AlphaFuncQCOM);
    // The headers know no NV timer-query names: the EXT ones or none.
    GLES_BY_NAME(QueryCounterEXT);
    GLES_BY_NAME(GetQueryObjectui64vEXT);
    // The unsuffixed debug names are ES 3.2: never present on these levels.
    GLES_BY_NAME(DebugMessageControlKHR);
    GLES_BY_NAME(DebugMessageCallbackKHR);
}

void ClearExtensionSlots()
{
#define GLES_CLEAR(Name, extensions) gGL.Name = nullptr;
    GLES_FUNCTIONS_EXTENSION(GLES_CLEAR)
#undef GLES_CLEAR
}
} // namespace

const char* GetGLFunctionName(int index)
{
    return index >= 0 && index < kGLFunctionCount ? kFunctions[index].name : nullptr;
}

namespace
{
// The table's indices by name (equal names by index): every entry point the
// device loads is looked up, several times with the suffixes.
const std::array<int, kGLFunctionCount>& IndicesByName()
{
    // Sorted once, on the first lookup; kFunctions is constant, so the order stays valid.
    static const std::array<int, kGLFunctionCount> indices = [] {
        std::array<int, kGLFunctionCount> sorted;
        for (int i = 0; i < kGLFunctionCount; ++i)
            sorted[size_t(i)] = i;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](int a, int b) { return strcmp(kFunctions[a].name, kFunctions[b].name) < 0; });
        return sorted;
    }();
    return indices;
}
} // namespace

int FindGLFunctionIndex(const char* name)
{
    if (name == nullptr)
        return -1;
    const std::array<int, kGLFunctionCount>& indices = IndicesByName();
    // Must compare with strcmp as the sort does. lower_bound gives the first name not less than
    // the key, so an unknown name lands on a neighbour or the end and needs the equality test.
    const auto found = std::lower_bound(indices.begin(), indices.end(), name,
                                        [](int index, const char* key) { return strcmp(kFunctions[index].name, key) < 0; });
    return found != indices.end() && strcmp(kFunctions[*found].name, name) == 0 ? *found : -1;
}

GLProcLoader SetGLProcLoader(GLProcLoader loader)
{
    GLProcLoader previous = gLoader;
    // Slots already filled keep the old loader's pointers until the table is loaded again.
    gLoader = loader != nullptr ? loader : &apple::EAGLGetProcAddress;
    return previous;
}

void LoadGLESFunctions(int level)
{
    // Set first, because GetGLProcAddress reads the level to accept or refuse ES 3.0 names. On
    // level 2 the core 3 pass therefore writes null, which also wipes pointers left from a level 3
    // load.
    gLevel = level;
#define GLES_LOAD(Name) Assign(gGL.Name, GetGLProcAddress("gl" #Name));
    GLES_FUNCTIONS_CORE2(GLES_LOAD)
    GLES_FUNCTIONS_CORE3(GLES_LOAD)
#undef GLES_LOAD
    ClearExtensionSlots();
    // The copy may belong to the previous context; the next extension check reads it anew through
    // the GetString just loaded.
    ForgetGLExtensionString();
}

void ReloadGLESFunctions()
{
    if (gLevel == 3)
        InitGLES3ExtensionFunctions();
    else if (gLevel == 2)
    {
        InitGLES2ExtensionFunctions();
        // Has to come second, since the call above clears the multisample slots.
        InitGLES2MultisampleFunctions();
    }
}

int GetGLESFunctionsLevel()
{
    return gLevel;
}

bool IsGLExtensionSupported(const char* name)
{
    if (!gHaveExtensions && gGL.GetString != nullptr)
    {
        const GLubyte* text = gGL.GetString(GL_EXTENSIONS);
        if (text != nullptr)
        {
            gExtensions = reinterpret_cast<const char*>(text);
            gHaveExtensions = true;
        }
    }
    return gHaveExtensions && apple::EAGLHasExtension(gExtensions.c_str(), name);
}

void ForgetGLExtensionString()
{
    gExtensions.clear();
    gHaveExtensions = false;
}

void* GetGLProcAddress(const char* name)
{
    const int index = FindGLFunctionIndex(name);
    if (index < 0)
        return nullptr;
    const GLFunctionInfo& info = kFunctions[index];
    if (info.origin == kOriginCore3 && gLevel < 3)
        return nullptr;
    if (info.origin == kOriginExtension)
    {
        bool present = false;
        std::string extensions = info.extensions;
        // Tries the alternatives in turn and stops at the first one present. For
        // "GL_EXT_occlusion_query_boolean GL_EXT_disjoint_timer_query" the first word ends at 30
        // and the next starts at 31; the last word ends at the string's size, which pushes start
        // past it and ends the loop.
        for (size_t start = 0; start < extensions.size() && !present;)
        {
            size_t end = extensions.find(' ', start);
            if (end == std::string::npos)
                end = extensions.size();
            present = IsGLExtensionSupported(extensions.substr(start, end - start).c_str());
            start = end + 1;
        }
        if (!present)
            return nullptr;
    }
    return gLoader(name);
}

void InitGLES2ExtensionFunctions()
{
    LoadGLESFunctions(2);
    InitCommonExtensionFunctions();
    GLES_WITH_SUFFIXES(GenQueries);
    GLES_WITH_SUFFIXES(DeleteQueries);
    GLES_WITH_SUFFIXES(BeginQuery);
    GLES_WITH_SUFFIXES(EndQuery);
    GLES_WITH_SUFFIXES(GetQueryObjectuiv);
    GLES_WITH_SUFFIXES(MapBufferRange);
    GLES_WITH_SUFFIXES(FlushMappedBufferRange);
    GLES_WITH_SUFFIXES(UnmapBuffer);
    Assign(gGL.GetProgramBinary, GetGLProcAddress("glGetProgramBinaryOES"));
    Assign(gGL.ProgramBinary, GetGLProcAddress("glProgramBinaryOES"));
    // These names already carry their suffix, so just the empty suffix can match a table entry.
    GLES_WITH_SUFFIXES(DiscardFramebufferEXT);
    GLES_WITH_SUFFIXES(MapBufferOES);
    GLES_WITH_SUFFIXES(DrawBuffersNV);
}

void InitGLES3ExtensionFunctions()
{
    // The query, mapping and program binary slots come from the ES 3.0 list here, so no suffix
    // search is needed. DiscardFramebufferEXT, MapBufferOES and DrawBuffersNV stay null on this
    // level.
    LoadGLESFunctions(3);
    InitCommonExtensionFunctions();
}

GLES2MultisampleKind InitGLES2MultisampleFunctions()
{
    GLES2MultisampleKind kind = kGLES2MultisampleNone;
    gGL.RenderbufferStorageMultisampleAPPLE = nullptr;
    gGL.ResolveMultisampleFramebufferAPPLE = nullptr;
    gGL.RenderbufferStorageMultisampleEXT = nullptr;
    gGL.FramebufferTexture2DMultisampleEXT = nullptr;
    if (AssignPair(gGL.RenderbufferStorageMultisampleAPPLE, "glRenderbufferStorageMultisampleAPPLE",
                   gGL.ResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE"))
        kind = GLES2MultisampleKind(kind | kGLES2MultisampleApple);
    // The extension string picks the branch, not the functions: with IMG present but one of its
    // functions missing, the pair stays null and EXT is not tried.
    if (IsGLExtensionSupported("GL_IMG_multisampled_render_to_texture"))
    {
        if (AssignPair(gGL.RenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleIMG",
                       gGL.FramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleIMG"))
            kind = GLES2MultisampleKind(kind | kGLES2MultisampleIMG);
    }
    else if (AssignPair(gGL.RenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleEXT",
                        gGL.FramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT"))
        kind = GLES2MultisampleKind(kind | kGLES2MultisampleEXT);
    // The kinds are bits: APPLE with IMG gives 1 | 2 = 3, APPLE with EXT gives 1 | 4 = 5. IMG and
    // EXT exclude each other, as they share the same two slots.
    return kind;
}
