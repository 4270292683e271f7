#pragma once
// The temporary render-texture pool: render targets lent for a frame or two
// (camera targets, grab copies, effect scratch buffers). A returned texture is
// reused by the next request with the same description and destroyed once
// nobody asked for it during maxAge clean-ups (the player runs GarbageCollect
// (15) each frame, (0) after loads). The pool owns every texture it made, lent
// out or returned; destroying the pool destroys none of them (ReleaseAll
// does). Main thread only; its entry blocks come from a thread-safe block pool.
#include <set>
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class RenderTexture;

// Request flags of GetTempBuffer.
enum TempBufferFlags : UInt32
{
    kTempBufferCubemap = 1,
    kTempBufferDiscardOnReuse = 2,
    kTempBufferPooledDepthSurface = 4,
};

// Read/write modes of GetTempBuffer.
enum TempBufferReadWrite : SInt32
{
    kTempBufferReadWriteDefault = 0, // sRGB in linear rendering
    kTempBufferReadWriteLinear = 1,
    kTempBufferReadWriteSRGB = 2,
};

class TempRenderTexturePool
{
public:
    TempRenderTexturePool() = default;
    // Frees the entries and the set; destroys no texture.
    ~TempRenderTexturePool();
    TempRenderTexturePool(const TempRenderTexturePool&) = delete;
    TempRenderTexturePool& operator=(const TempRenderTexturePool&) = delete;

    // A texture of the description, reused from the free list or made anew
    // (described, not created: its surfaces come with its first bind). Width
    // or height 0 takes the current camera's size, -n that size divided by n.
    // Null without a message for a camera-relative size without a camera, a
    // cube that is not a power-of-two square, anti-aliasing not 1, 2, 4 or 8.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, UInt32 flags = 0,
                                 int readWrite = kTempBufferReadWriteDefault, int antiAliasing = 1);
    // Back to the pool (keeps its surfaces and contents until reused or
    // destroyed); a texture not lent out by the pool is reported and kept.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the frame counter and destroys every returned texture older than maxAge frames.
    void GarbageCollect(int maxAge);
    // Destroys every texture of the pool, lent out or returned.
    void ReleaseAll();

    // Figures for tests and the profiler.
    size_t GetFreeCount() const;
    size_t GetLentCount() const { return m_Lent.size(); }
    int GetFrame() const { return m_Frame; }
    // The entries' block size: an entry is two links, its owner, the frame and the ID.
    static int GetEntryBlockSize();

private:
    struct Entry
    {
        IntrusiveListNode<Entry> node;
        SInt32 releaseFrame;
        SInt32 textureID;
    };
    void FreeEntry(Entry* entry);

    IntrusiveList<Entry> m_Free; // oldest return first
    std::set<SInt32> m_Lent;
    SInt32 m_NameCounter = 0;
    SInt32 m_Frame = 0;
};

// The pool the player made at start-up (null before, and after the destroy).
TempRenderTexturePool* GetTempRenderTexturePool();
// Start-up and shutdown of the player's pool; the create keeps an existing one.
void CreateTempRenderTexturePool();
void DestroyTempRenderTexturePool();
