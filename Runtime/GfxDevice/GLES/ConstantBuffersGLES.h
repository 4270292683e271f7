#pragma once
// The uniform buffers that OpenGL ES 3.0 shaders use as constant buffers, one
// per (property name, size): a shadow copy takes the writes, and only changed
// buffers are sent to GL before a draw. Owned by the device's GL state; main
// thread only.
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

class ConstantBuffersGLES
{
public:
    ConstantBuffersGLES() = default;
    ~ConstantBuffersGLES() { Clear(); }
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    // Makes the buffer of (nameIndex, size) unless it exists: zeroed shadow,
    // GL storage of size bytes, no binding point, dirty.
    void Create(int nameIndex, int size);
    // The entry of (nameIndex, size), or -1; a binding point not below 0 is
    // stored in the entry.
    int Find(int nameIndex, int bindingPoint, int size);
    // Every entry loses its binding point.
    void ResetBindings();
    // Writes into the shadow copy; the entry becomes dirty only when the bytes differ.
    void SetData(int entry, int offset, const void* data, int size);
    // Sends dirty entries to GL and binds every entry that has a binding point.
    void Update();
    // After a state reset: the next Update binds every binding point again.
    void ForgetBoundBuffers() { m_BoundBuffers.clear(); }
    // After a lost context, in two steps so that no old name is still registered
    // when the new context's names are made: ForgetLostBuffers drops every GL
    // name (never deleted: the new context may reuse it) and its memory record;
    // RecreateLostBuffers gives each entry new storage and sends its shadow again
    // at the next Update.
    void ForgetLostBuffers();
    void RecreateLostBuffers();
    // Frees every shadow and GL buffer.
    void Clear();

    int GetCount() const { return int(m_Entries.size()); }
    bool IsDirty(int entry) const { return m_Entries[entry].dirty; }
    GLuint GetBuffer(int entry) const { return m_Entries[entry].buffer; }
    int GetBindingPoint(int entry) const { return m_Entries[entry].bindingPoint; }
    const UInt8* GetShadow(int entry) const { return m_Entries[entry].shadow.data(); }

private:
    struct Entry
    {
        std::vector<UInt8> shadow;
        GLuint buffer;
        SInt16 bindingPoint;
        bool dirty;
    };
    // New GL storage of the shadow's size; the entry is sent at the next Update.
    void MakeStorage(Entry& entry);
    static UInt32 Key(int nameIndex, int size) { return UInt32(nameIndex) | (UInt32(size) << 16); }

    std::vector<Entry> m_Entries;
    std::vector<UInt32> m_Keys; // parallel to m_Entries
    std::vector<GLuint> m_BoundBuffers; // by binding point, 0 = unknown
};
