/*
 * Opens one EGL display on first need, creates OpenGL ES contexts on it and ties renderbuffers to
 * the layers that give them storage. The display state is filled once under gDisplayLock, while
 * the current context and the last error text are kept per thread. RenderbufferStorageFromDrawable
 * records a layer in gLayerStorage under its context and renderbuffer name, and
 * PresentRenderbuffer finds it there and passes the frame on to it. Window mode has to be chosen
 * through EAGLUseX11Display before anything else opens the display.
 */
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLFunctions.h"
#include "Platform/Apple/GLLayer.h"
#include <map>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>
#include <mutex>
#include <vector>

namespace apple
{
// The contexts of one group; new members share with any live one (EGL needs
// a live context to share with).
class EAGLSharegroup
{
public:
    // Not owned: Create appends each context and its destructor erases it, so a listed pointer is
    // a live context. The group is deleted along with its last member.
    std::vector<EAGLContext*> members;
};

namespace
{
struct HeadlessDisplay
{
    EGLDisplay display = EGL_NO_DISPLAY;
    // Only without the surfaceless platform: contexts are made current on it.
    EGLSurface pbuffer = EGL_NO_SURFACE;
    // Stays null when contexts need neither config nor surface; Create then passes
    // EGL_NO_CONFIG_KHR instead.
    EGLConfig config = nullptr;
    bool opened = false;
    void* x11 = nullptr; // window mode only: the X11 Display
};

std::mutex gDisplayLock;
HeadlessDisplay gDisplay;
// Follows what eglMakeCurrent last accepted through SetCurrentContext, so that asking for the same
// context again costs no EGL call.
thread_local EAGLContext* tCurrentContext = nullptr;
// Which layer gave each renderbuffer its storage, per context.
std::map<std::pair<const EAGLContext*, uint32_t>, GLLayer*> gLayerStorage;

thread_local std::string tError;

template<class... A>
void SetError(const char* format, A... arguments)
{
    // snprintf cuts a longer message at 127 characters and still ends it with a null.
    char text[128];
    snprintf(text, sizeof(text), format, arguments...);
    tError = text;
}

EGLDisplay OpenSurfacelessDisplay()
{
    // Asking without a display gives the client extensions. The answer is null where EGL has no
    // such list, which EAGLHasExtension takes as a no.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!EAGLHasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return EGL_NO_DISPLAY;
    // An extension function need not be exported by the EGL library, so its address is asked for
    // at run time.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY && !eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    return display;
}

// Called with gDisplayLock held.
bool OpenDisplay()
{
    if (gDisplay.opened)
        return gDisplay.display != EGL_NO_DISPLAY;
    // Set before the attempt, which makes a failure final: display stays EGL_NO_DISPLAY and later
    // calls return false at once instead of trying again.
    gDisplay.opened = true;
    EGLDisplay display = OpenSurfacelessDisplay();
    const bool surfaceless = display != EGL_NO_DISPLAY;
    if (!surfaceless)
    {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        {
            SetError("no EGL display (error 0x%04X)", eglGetError());
            return false;
        }
    }
    // The bound API is per-thread state in EGL and starts out as OpenGL ES, so this mostly tests
    // that the implementation offers it.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        SetError("EGL has no OpenGL ES (error 0x%04X)", eglGetError());
        eglTerminate(display);
        return false;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // Going without a pbuffer takes both extensions: one to create a context without a config, the
    // other to make it current without a surface. If either is missing, even a surfaceless display
    // gets the pbuffer.
    if (!surfaceless || !EAGLHasExtension(extensions, "EGL_KHR_no_config_context") || !EAGLHasExtension(extensions, "EGL_KHR_surfaceless_context"))
    {
        // A config and a small pbuffer that every context is made current on.
        const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLint count = 0;
        // eglChooseConfig also succeeds when nothing matches, hence the test of count.
        if (!eglChooseConfig(display, attributes, &gDisplay.config, 1, &count) || count < 1)
        {
            SetError("no pbuffer config (error 0x%04X)", eglGetError());
            eglTerminate(display);
            return false;
        }
        const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        gDisplay.pbuffer = eglCreatePbufferSurface(display, gDisplay.config, size);
        if (gDisplay.pbuffer == EGL_NO_SURFACE)
        {
            SetError("no pbuffer (error 0x%04X)", eglGetError());
            eglTerminate(display);
            return false;
        }
    }
    // Stored last, so that each failure above leaves EGL_NO_DISPLAY behind, which is how later
    // calls recognise it.
    gDisplay.display = display;
    return true;
}
} // namespace

bool EAGLHasExtension(const char* list, const char* name)
{
    // strstr would find an empty name at every position, and a name with a blank could match
    // across two neighbouring words.
    if (list == nullptr || name == nullptr || name[0] == '\0' || strchr(name, ' ') != nullptr)
        return false;
    const size_t length = strlen(name);
    // A hit inside a longer word is passed over. With "EGL_KHR_image" in "EGL_KHR_image_base
    // EGL_KHR_image", the hit at 0 is followed by '_' and fails; the next one, at 19, follows a
    // blank and ends the list, so it counts.
    for (const char* hit = strstr(list, name); hit != nullptr; hit = strstr(hit + 1, name))
    {
        const bool starts = hit == list || hit[-1] == ' ';
        const bool ends = hit[length] == '\0' || hit[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

bool IsEAGLAvailable()
{
    std::lock_guard<std::mutex> lock(gDisplayLock);
    return OpenDisplay();
}

void* EAGLGetProcAddress(const char* name)
{
    return name != nullptr ? reinterpret_cast<void*>(eglGetProcAddress(name)) : nullptr;
}

EAGLContext::EAGLContext(EAGLRenderingAPI api, EAGLSharegroup* sharegroup, void* context)
    : m_API(api), m_Sharegroup(sharegroup), m_Context(context)
{
}

EAGLContext* EAGLContext::Create(EAGLRenderingAPI api, EAGLSharegroup* sharegroup)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
    {
        SetError("no OpenGL ES level %d", int(api));
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(gDisplayLock);
    if (!OpenDisplay())
        return nullptr;
    EGLContext shareWith = EGL_NO_CONTEXT;
    // Sharing in EGL is transitive, so joining the first member joins them all. An empty group
    // gives nothing to share with.
    if (sharegroup != nullptr && !sharegroup->members.empty())
        shareWith = sharegroup->members.front()->m_Context;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, EGLint(api), EGL_NONE};
    // A context and the surface it is made current on must have compatible configs, so the
    // pbuffer's own config is used when there is one.
    EGLConfig config = gDisplay.pbuffer != EGL_NO_SURFACE ? gDisplay.config : EGL_NO_CONFIG_KHR;
    EGLContext context = eglCreateContext(gDisplay.display, config, shareWith, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        SetError("no OpenGL ES %d context (error 0x%04X)", int(api), eglGetError());
        return nullptr;
    }
    // Made only after EGL has granted the context, so a refusal leaves no empty group behind.
    if (sharegroup == nullptr)
        sharegroup = new EAGLSharegroup();
    EAGLContext* result = new EAGLContext(api, sharegroup, context);
    sharegroup->members.push_back(result);
    return result;
}

EAGLContext::~EAGLContext()
{
    // The keys hold this context's address, which a later context may be given again; a leftover
    // entry would then seem to belong to that one.
    for (auto it = gLayerStorage.begin(); it != gLayerStorage.end();)
        it = it->first.first == this ? gLayerStorage.erase(it) : std::next(it);
    // Has to come before the lock below: SetCurrentContext takes gDisplayLock itself, and a
    // std::mutex cannot be locked twice by one thread.
    if (tCurrentContext == this)
        SetCurrentContext(nullptr);
    {
        std::lock_guard<std::mutex> lock(gDisplayLock);
        // EGL defers the destruction of a context current on another thread.
        eglDestroyContext(gDisplay.display, m_Context);
        auto& members = m_Sharegroup->members;
        // The search succeeds because Create put this context in the list. Both change the list
        // under gDisplayLock.
        members.erase(std::find(members.begin(), members.end(), this));
        if (members.empty())
            delete m_Sharegroup;
    }
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    // Also covers null on a thread without a context, so clearing there does not open the display.
    if (context == tCurrentContext)
        return true;
    EGLDisplay display;
    EGLSurface surface;
    {
        // Only the handles are copied under the lock; eglMakeCurrent runs after it is released.
        std::lock_guard<std::mutex> lock(gDisplayLock);
        if (!OpenDisplay())
            return false;
        display = gDisplay.display;
        surface = gDisplay.pbuffer;
    }
    // EGL refuses a surface that comes without a context, so the pbuffer is left out when
    // clearing.
    if (context == nullptr)
        surface = EGL_NO_SURFACE;
    if (!eglMakeCurrent(display, surface, surface, context != nullptr ? context->m_Context : EGL_NO_CONTEXT))
    {
        SetError("no current context (error 0x%04X)", eglGetError());
        return false;
    }
    // Reached only on success; after a refusal the variable still names the context EGL kept.
    tCurrentContext = context;
    return true;
}

namespace
{

uint32_t BoundRenderbuffer()
{
    // Starts at 0 so that a query that writes nothing reads as no renderbuffer bound.
    GLint bound = 0;
    GetGLFunctions().GetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    return uint32_t(bound);
}
} // namespace

void ForgetLayerStorage(const GLLayer* layer)
{
    // The whole map is searched because one layer can stand under several keys.
    for (auto it = gLayerStorage.begin(); it != gLayerStorage.end();)
        it = it->second == layer ? gLayerStorage.erase(it) : std::next(it);
}

bool EAGLContext::RenderbufferStorageFromDrawable(GLLayer* layer)
{
    if (tCurrentContext != this)
    {
        SetError("the context is not current");
        return false;
    }
    const uint32_t renderbuffer = BoundRenderbuffer();
    if (renderbuffer == 0)
    {
        SetError("no renderbuffer bound");
        return false;
    }
    const auto key = std::make_pair(static_cast<const EAGLContext*>(this), renderbuffer);
    auto found = gLayerStorage.find(key);
    // The old storage goes first, even when the same layer is attached again. DetachStorage works
    // on the bound renderbuffer, which is this one. If the new attachment then fails, the
    // renderbuffer is left without a layer.
    if (found != gLayerStorage.end())
    {
        found->second->DetachStorage();
        gLayerStorage.erase(found);
    }
    if (layer == nullptr)
        return true;
    if (!layer->AttachStorage(renderbuffer))
    {
        SetError("%s", layer->GetLastError().c_str());
        return false;
    }
    gLayerStorage[key] = layer;
    return true;
}

bool EAGLContext::PresentRenderbuffer()
{
    if (tCurrentContext != this)
    {
        SetError("the context is not current");
        return false;
    }
    auto found = gLayerStorage.find(std::make_pair(static_cast<const EAGLContext*>(this), BoundRenderbuffer()));
    if (found == gLayerStorage.end())
    {
        SetError("the bound renderbuffer has no layer storage");
        return false;
    }
    // The layer checks the name against the renderbuffer it was last attached to. A layer attached
    // to 1 and then to 2 has two entries here, but refuses to present 1.
    if (!found->second->Present(found->first.second))
    {
        SetError("%s", found->second->GetLastError().c_str());
        return false;
    }
    return true;
}

bool EAGLUseX11Display()
{
    std::lock_guard<std::mutex> lock(gDisplayLock);
    // Opened is also set by a failed headless attempt, so even that rules out window mode.
    if (gDisplay.opened)
    {
        SetError("EGL is in use already");
        return false;
    }
    void* x11 = OpenX11Display();
    if (x11 == nullptr)
    {
        SetError("no X11 display");
        return false;
    }
    EGLDisplay display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x11));
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API))
    {
        SetError("no EGL display on X11 (error 0x%04X)", eglGetError());
        CloseX11Display(x11);
        return false;
    }
    // One config for windows and the pbuffer that contexts are current on
    // between presents.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT | EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLint count = 0;
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface pbuffer = EGL_NO_SURFACE;
    if (eglChooseConfig(display, attributes, &gDisplay.config, 1, &count) && count > 0)
        pbuffer = eglCreatePbufferSurface(display, gDisplay.config, size);
    if (pbuffer == EGL_NO_SURFACE)
    {
        SetError("no window config on X11 (error 0x%04X)", eglGetError());
        // EGL is shut down before the X connection it works on is closed.
        eglTerminate(display);
        CloseX11Display(x11);
        return false;
    }
    // Marked as opened only once display and pbuffer both exist; after a failure OpenDisplay can
    // still try the headless way.
    gDisplay.display = display;
    gDisplay.pbuffer = pbuffer;
    gDisplay.x11 = x11;
    gDisplay.opened = true;
    return true;
}

void* GetEAGLX11Display()
{
    return gDisplay.x11;
}

void* GetEAGLDefaultSurface()
{
    return gDisplay.pbuffer;
}

void* GetEAGLDisplay()
{
    std::lock_guard<std::mutex> lock(gDisplayLock);
    // Opens the display when needed, so outside window mode this returns the headless one.
    return OpenDisplay() ? gDisplay.display : nullptr;
}

void* GetEAGLConfig()
{
    return gDisplay.config;
}

const char* GetEAGLError()
{
    // Points into the thread's own string, so copy it before another call on this thread can fail.
    // Success does not clear the text.
    return tError.c_str();
}

EAGLContext* EAGLContext::GetCurrentContext()
{
    return tCurrentContext;
}
} // namespace apple
