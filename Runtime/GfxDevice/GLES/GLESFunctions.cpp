#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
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
bool gHaveExtensions = false;

template<class F>
void Assign(F& slot, void* function)
{
    slot = reinterpret_cast<F>(function);
}

// The first present name of base, base + KHR, OES, EXT, NV.
void* FindWithSuffixes(const char* base)
{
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
    if (a == nullptr || b == nullptr)
        a = b = nullptr;
    Assign(first, a);
    Assign(second, b);
    return a != nullptr;
}

void InitCommonExtensionFunctions()
{
    Assign(gGL.PushGroupMarkerEXT, GetGLProcAddress("glPushGroupMarkerEXT"));
    Assign(gGL.PopGroupMarkerEXT, GetGLProcAddress("glPopGroupMarkerEXT"));
    Assign(gGL.AlphaFuncQCOM, GetGLProcAddress("glAlphaFuncQCOM"));
    // The headers know no NV timer-query names: the EXT ones or none.
    Assign(gGL.QueryCounterEXT, GetGLProcAddress("glQueryCounterEXT"));
    Assign(gGL.GetQueryObjectui64vEXT, GetGLProcAddress("glGetQueryObjectui64vEXT"));
    // The unsuffixed debug names are ES 3.2: never present on these levels.
    Assign(gGL.DebugMessageControlKHR, GetGLProcAddress("glDebugMessageControlKHR"));
    Assign(gGL.DebugMessageCallbackKHR, GetGLProcAddress("glDebugMessageCallbackKHR"));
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

int FindGLFunctionIndex(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kGLFunctionCount; ++i)
    {
        if (strcmp(kFunctions[i].name, name) == 0)
            return i;
    }
    return -1;
}

GLProcLoader SetGLProcLoader(GLProcLoader loader)
{
    GLProcLoader previous = gLoader;
    gLoader = loader != nullptr ? loader : &apple::EAGLGetProcAddress;
    return previous;
}

void LoadGLESFunctions(int level)
{
    gLevel = level;
#define GLES_LOAD(Name) Assign(gGL.Name, GetGLProcAddress("gl" #Name));
    GLES_FUNCTIONS_CORE2(GLES_LOAD)
    GLES_FUNCTIONS_CORE3(GLES_LOAD)
#undef GLES_LOAD
    ClearExtensionSlots();
    ForgetGLExtensionString();
}

void ReloadGLESFunctions()
{
    if (gLevel == 3)
        InitGLES3ExtensionFunctions();
    else if (gLevel == 2)
    {
        InitGLES2ExtensionFunctions();
        InitGLES2MultisampleFunctions();
    }
}

int GetGLESFunctionsLevel()
{
    return gLevel;
}

bool IsWordInList(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || name[0] == '\0' || strchr(name, ' ') != nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* hit = strstr(list, name); hit != nullptr; hit = strstr(hit + 1, name))
    {
        const bool starts = hit == list || hit[-1] == ' ';
        const bool ends = hit[length] == '\0' || hit[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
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
    return gHaveExtensions && IsWordInList(gExtensions.c_str(), name);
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
    Assign(gGL.GenQueries, FindWithSuffixes("glGenQueries"));
    Assign(gGL.DeleteQueries, FindWithSuffixes("glDeleteQueries"));
    Assign(gGL.BeginQuery, FindWithSuffixes("glBeginQuery"));
    Assign(gGL.EndQuery, FindWithSuffixes("glEndQuery"));
    Assign(gGL.GetQueryObjectuiv, FindWithSuffixes("glGetQueryObjectuiv"));
    Assign(gGL.MapBufferRange, FindWithSuffixes("glMapBufferRange"));
    Assign(gGL.FlushMappedBufferRange, FindWithSuffixes("glFlushMappedBufferRange"));
    Assign(gGL.UnmapBuffer, FindWithSuffixes("glUnmapBuffer"));
    Assign(gGL.GetProgramBinary, GetGLProcAddress("glGetProgramBinaryOES"));
    Assign(gGL.ProgramBinary, GetGLProcAddress("glProgramBinaryOES"));
    Assign(gGL.DiscardFramebufferEXT, FindWithSuffixes("glDiscardFramebufferEXT"));
    Assign(gGL.MapBufferOES, FindWithSuffixes("glMapBufferOES"));
    Assign(gGL.DrawBuffersNV, FindWithSuffixes("glDrawBuffersNV"));
}

void InitGLES3ExtensionFunctions()
{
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
    if (IsGLExtensionSupported("GL_IMG_multisampled_render_to_texture"))
    {
        if (AssignPair(gGL.RenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleIMG",
                       gGL.FramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleIMG"))
            kind = GLES2MultisampleKind(kind | kGLES2MultisampleIMG);
    }
    else if (AssignPair(gGL.RenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleEXT",
                        gGL.FramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT"))
        kind = GLES2MultisampleKind(kind | kGLES2MultisampleEXT);
    return kind;
}
