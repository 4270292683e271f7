/*
 * Keeps uniform data in CPU shadows and brings GL up to date in one pass. Create adds an entry
 * with its storage, Find turns a name and size into an index and may set the binding point,
 * SetData changes only the shadow, and Update uploads and binds. Entries are only appended, so an
 * index holds until Clear. After a lost context, ForgetLostBuffers must run before
 * RecreateLostBuffers, which remakes only entries whose name is 0.
 */
#include "Runtime/GfxDevice/GLES/ConstantBuffersGLES.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GpuMemory.h"

void ConstantBuffersGLES::MakeStorage(Entry& entry)
{
    const GLsizeiptr size = GLsizeiptr(entry.shadow.size());
    gGL.GenBuffers(1, &entry.buffer);
    gGL.BindBuffer(GL_UNIFORM_BUFFER, entry.buffer);
    gGL.BufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    RegisterGpuMemory(entry.buffer, SInt32(size), this, __FILE__, __LINE__);
    entry.dirty = true;
}

void ConstantBuffersGLES::Create(int nameIndex, int size)
{
    const UInt32 key = Key(nameIndex, size);
    if (std::find(m_Keys.begin(), m_Keys.end(), key) != m_Keys.end())
        return;
    if (size <= 0)
    {
        ErrorString("Constant buffer of no size");
        return;
    }
    // Starts with name 0 and no binding point; MakeStorage then fills in the name. Entry and key
    // are pushed together because Find uses a key's position as the entry index.
    Entry entry{std::vector<UInt8>(size_t(size), 0), 0, -1, true};
    MakeStorage(entry);
    m_Entries.push_back(std::move(entry));
    m_Keys.push_back(key);
}

void ConstantBuffersGLES::ForgetLostBuffers()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.buffer != 0)
            UnregisterGpuMemory(entry.buffer, __FILE__, __LINE__);
        entry.buffer = 0;
    }
    // A new context may hand out the same names again; a stale match here would make Update skip a
    // bind that is needed.
    m_BoundBuffers.clear();
}

void ConstantBuffersGLES::RecreateLostBuffers()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.buffer == 0)
            MakeStorage(entry);
    }
    m_BoundBuffers.clear();
}

int ConstantBuffersGLES::Find(int nameIndex, int bindingPoint, int size)
{
    auto found = std::find(m_Keys.begin(), m_Keys.end(), Key(nameIndex, size));
    if (found == m_Keys.end())
        return -1;
    const int index = int(found - m_Keys.begin());
    // A negative argument leaves an earlier binding point in place.
    if (bindingPoint >= 0)
        m_Entries[index].bindingPoint = SInt16(bindingPoint);
    return index;
}

void ConstantBuffersGLES::ResetBindings()
{
    for (Entry& entry : m_Entries)
        entry.bindingPoint = -1;
}

void ConstantBuffersGLES::SetData(int index, int offset, const void* data, int size)
{
    // Both values are known not to be negative by the time they are added, and size_t keeps the
    // sum from overflowing int. With a 64-byte shadow, offset 60 and size 4 pass, while size 8
    // gives 68 and is refused.
    if (index < 0 || index >= GetCount() || offset < 0 || size < 0 || size_t(offset) + size_t(size) > m_Entries[index].shadow.size())
    {
        ErrorString("Constant buffer write outside the buffer");
        return;
    }
    Entry& entry = m_Entries[index];
    UInt8* target = entry.shadow.data() + offset;
    bool same;
    if (size == 4)
    {
        // Copying into locals compares a single float or int without needing aligned pointers.
        UInt32 current, value;
        memcpy(&current, target, 4);
        memcpy(&value, data, 4);
        same = current == value;
    }
    else
        same = memcmp(target, data, size_t(size)) == 0;
    if (same)
        return;
    memcpy(target, data, size_t(size));
    entry.dirty = true;
}

void ConstantBuffersGLES::Update()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.dirty)
        {
            gGL.BindBuffer(GL_UNIFORM_BUFFER, entry.buffer);
            // Sends the whole shadow even after a 4-byte change, replacing the buffer's data
            // store.
            gGL.BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(entry.shadow.size()), entry.shadow.data(), GL_DYNAMIC_DRAW);
        }
        if (entry.bindingPoint >= 0)
        {
            const size_t point = size_t(entry.bindingPoint);
            // New slots hold 0, which no generated name equals, so the first bind at a point goes
            // through.
            if (point >= m_BoundBuffers.size())
                m_BoundBuffers.resize(point + 1, 0);
            // If two entries share a point, both bind in entry order and the later one stays bound
            // for the draw.
            if (m_BoundBuffers[point] != entry.buffer)
            {
                gGL.BindBufferBase(GL_UNIFORM_BUFFER, GLuint(point), entry.buffer);
                m_BoundBuffers[point] = entry.buffer;
            }
        }
        entry.dirty = false;
    }
}

void ConstantBuffersGLES::Clear()
{
    for (Entry& entry : m_Entries)
    {
        // A forgotten entry has already lost its memory record and has no name to delete.
        if (entry.buffer == 0)
            continue;
        UnregisterGpuMemory(entry.buffer, __FILE__, __LINE__);
        gGL.DeleteBuffers(1, &entry.buffer);
    }
    m_Entries.clear();
    m_Keys.clear();
    m_BoundBuffers.clear();
}
