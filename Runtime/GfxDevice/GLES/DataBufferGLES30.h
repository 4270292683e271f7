#pragma once
// Pooled GL buffer objects of the OpenGL ES 3.0 path. A buffer released while
// a draw of this or the previous frame may still read it waits in the pool's
// pending list; free buffers are reused by size and deleted when idle for
// about 59 frames (fewer the larger they are). Main thread only.
#include <map>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

enum DataBufferKind : int
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferTransformFeedback = 2,
    kDataBufferStaticIndex = 3,
    kDataBufferDynamicIndex = 4,
    kDataBufferStaticUniform = 5,
    kDataBufferDynamicUniform = 6,
    kDataBufferKindCount = 7,
};

class DataBufferPoolGLES30;

class DataBufferGLES30
{
public:
    // Generates the GL name; no storage until the first upload. A kind above
    // 6 logs two errors and uses GL_COPY_WRITE_BUFFER with GL_DYNAMIC_DRAW.
    DataBufferGLES30(DataBufferPoolGLES30* pool, int size, int kind);
    // Deletes the GL name (when not 0).
    ~DataBufferGLES30();
    DataBufferGLES30(const DataBufferGLES30&) = delete;
    DataBufferGLES30& operator=(const DataBufferGLES30&) = delete;

    // Each operation binds the buffer to its target and unbinds it after.
    void Upload(int size, const void* data);
    void EnsureSize(int size);
    void UpdateRange(int offset, int length, const void* data);
    void* MapRange(int offset, int length, GLbitfield access);
    void FlushRange(int offset, int length);
    void Unmap();
    void MarkWritten();
    void MarkRendered();
    // Drawn in this or the previous frame.
    bool IsInUse() const;
    // Back to the pool (pending while in use). The pool owns it afterwards.
    void Release();
    // After a context loss: the name died with the context; the destructor then deletes nothing.
    void ForgetName() { m_Buffer = 0; m_HasStorage = false; }

    GLuint GetBuffer() const { return m_Buffer; }
    int GetSize() const { return m_Size; }
    int GetKind() const { return m_Kind; }
    GLenum GetTarget() const { return m_Target; }
    GLenum GetUsage() const { return m_Usage; }
    bool HasStorage() const { return m_HasStorage; }
    UInt32 GetLastUseFrame() const { return m_LastUseFrame; }

private:
    friend class DataBufferPoolGLES30;
    void Bind() const { gGL.BindBuffer(m_Target, m_Buffer); }
    void Unbind() const { gGL.BindBuffer(m_Target, 0); }

    DataBufferPoolGLES30* m_Pool;
    GLuint m_Buffer = 0;
    int m_Size;
    int m_Kind;
    GLenum m_Target;
    GLenum m_Usage;
    bool m_HasStorage = false;
    UInt32 m_AllocationFrame = 0;
    UInt32 m_LastWriteFrame = 0;
    UInt32 m_LastUseFrame = 0;
};

class DataBufferPoolGLES30
{
public:
    // The process's pool, made on first use.
    static DataBufferPoolGLES30& GetPool();
    DataBufferPoolGLES30() = default;
    // Deletes the pooled buffers with their GL names (the context must be current).
    ~DataBufferPoolGLES30();
    DataBufferPoolGLES30(const DataBufferPoolGLES30&) = delete;
    DataBufferPoolGLES30& operator=(const DataBufferPoolGLES30&) = delete;

    // The smallest free buffer of the kind holding size bytes, unless it is
    // twice as large or more: then, or without one, a new buffer.
    DataBufferGLES30* Acquire(int size, int kind);
    // Once per frame: pending buffers no longer in use become free; every
    // tenth frame deletes free buffers idle for too long.
    void AdvanceFrame();
    // After a context loss: forgets every pooled buffer without deleting
    // GL names (they died with the context).
    void FreeAll();

    UInt32 GetFrame() const { return m_Frame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount(int kind) const { return kind >= 0 && kind < kDataBufferKindCount ? m_Free[kind].size() : 0; }

private:
    friend class DataBufferGLES30;
    void AddFree(DataBufferGLES30* buffer);
    void Delete(DataBufferGLES30* buffer, bool deleteName);
    void Clear(bool deleteNames);

    UInt32 m_Frame = 0;
    std::vector<DataBufferGLES30*> m_Pending;
    std::multimap<int, DataBufferGLES30*> m_Free[kDataBufferKindCount];
};
