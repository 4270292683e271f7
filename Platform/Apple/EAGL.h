#pragma once
// OpenGL ES contexts of the platform, standing on EGL: one process-wide
// headless display (Mesa's surfaceless platform, else a 1x1 pbuffer of the
// default display) and contexts without a surface of their own; rendering
// goes into framebuffer objects. Contexts of one share group share their GL
// objects. Which context is current is kept per thread.

namespace apple
{
// Fixed to int: Create refuses the levels outside it rather than loading an
// invalid value.
enum EAGLRenderingAPI : int
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

class EAGLSharegroup;

class EAGLContext
{
public:
    // A new context of the given level, in sharegroup's group (a new group
    // when null). Null when the level is not 2 or 3 or EGL refuses
    // (GetEAGLError says why). The caller owns the context.
    static EAGLContext* Create(EAGLRenderingAPI api, EAGLSharegroup* sharegroup = nullptr);
    // Not current anywhere afterwards; deleting the calling thread's current
    // context leaves no context current on it.
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    EAGLRenderingAPI GetAPI() const { return m_API; }
    // Lives as long as any of its contexts.
    EAGLSharegroup* GetSharegroup() const { return m_Sharegroup; }

    // Makes context (or none, for null) current on the calling thread. False
    // when EGL refuses, for instance when the context is current on another
    // thread; the thread's current context then stays as it was.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* GetCurrentContext();

    // The bound renderbuffer (GL_RENDERBUFFER) takes its storage from layer
    // (null: detaches it). This context must be current.
    bool RenderbufferStorageFromDrawable(class GLLayer* layer);
    // Shows the bound renderbuffer through the layer it has storage from.
    bool PresentRenderbuffer();

    // The EGL context handle (for tests and the platform's own GL work).
    void* GetEGLContext() const { return m_Context; }

private:
    EAGLContext(EAGLRenderingAPI api, EAGLSharegroup* sharegroup, void* context);

    EAGLRenderingAPI m_API;
    EAGLSharegroup* m_Sharegroup;
    void* m_Context;
};

// Makes a context current for a scope: on entry when another one is current,
// on exit the previous one again (when it changed).
class EAGLContextScope
{
public:
    explicit EAGLContextScope(EAGLContext* context)
        : m_Previous(EAGLContext::GetCurrentContext()), m_Changed(context != m_Previous)
    {
        if (m_Changed)
            EAGLContext::SetCurrentContext(context);
    }
    ~EAGLContextScope()
    {
        if (m_Changed)
            EAGLContext::SetCurrentContext(m_Previous);
    }
    EAGLContextScope(const EAGLContextScope&) = delete;
    EAGLContextScope& operator=(const EAGLContextScope&) = delete;

private:
    EAGLContext* m_Previous;
    bool m_Changed;
};

// A GL entry point by name, from EGL; works without a current context. EGL
// answers every name, also of functions the context lacks (they raise
// GL_INVALID_OPERATION): whether a function exists is the caller's test.
void* EAGLGetProcAddress(const char* name);

// Whether name is a whole blank-separated word of an extension list (EGL's or
// GL's). A null list, or a null, empty or blank-holding name, answers false.
bool EAGLHasExtension(const char* list, const char* name);

// Why the calling thread's last failed operation failed.
const char* GetEAGLError();

// Whether the headless display could be opened (opens it on first use).
bool IsEAGLAvailable();

// Before the first context: make contexts on the X11 display's EGL display
// (window mode) instead of the headless one. False when no X display can be
// opened or EGL has been used already.
bool EAGLUseX11Display();
// The X11 display (Display*) and EGL display/config in window mode, else null.
void* GetEAGLX11Display();
void* GetEAGLDisplay();
void* GetEAGLConfig();
// The surface contexts are made current with (a pbuffer, or none).
void* GetEAGLDefaultSurface();
} // namespace apple
