/*
 * Lends render textures for short use and takes them back for reuse instead of making new ones. A
 * texture's ID is in m_Lent while it is borrowed and in an entry of the m_Free list once released.
 * GetTempBuffer moves a matching free texture to the lent set or makes a new one,
 * ReleaseTempBuffer moves it back stamped with the current frame, and GarbageCollect advances that
 * frame and deletes what has waited too long. Textures are held by ID, so one destroyed elsewhere
 * resolves to null and is skipped.
 */
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Core/Math/PowerOfTwo.h"
#include <cmath>
#include <cstdio>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The entry blocks of every pool: made on first use, kept in the static pool
// list, which frees it at the runtime clean-up.
MemoryPool* s_EntryPool = nullptr;
// Without this, a release after the clean-up would use the freed pool; with null, the next release
// makes a new one.
void ForgetEntryPool() { s_EntryPool = nullptr; }
RegisterRuntimeInitializeAndCleanup s_EntryPoolRegistration(nullptr, ForgetEntryPool, 0);

TempRenderTexturePool* s_PlayerPool = nullptr;

RenderTexture* Resolve(SInt32 instanceID) { return PPtr<RenderTexture>::Dereference(instanceID); }
} // namespace

int TempRenderTexturePool::GetEntryBlockSize() { return static_cast<int>(sizeof(Entry)); }

// Frees the entries and not the textures they name; deleting those is the work of ReleaseAll,
// which has to run before this.
TempRenderTexturePool::~TempRenderTexturePool()
{
    while (IntrusiveListNode<Entry>* node = m_Free.Front())
        FreeEntry(node->GetOwner());
}

void TempRenderTexturePool::FreeEntry(Entry* entry)
{
    entry->~Entry(); // unlinks it
    if (s_EntryPool != nullptr)
        s_EntryPool->Deallocate(entry);
}

size_t TempRenderTexturePool::GetFreeCount() const
{
    size_t count = 0;
    for (IntrusiveListNode<Entry>* node = m_Free.Front(); node != nullptr; node = m_Free.Next(*node))
        ++count;
    return count;
}

RenderTexture* TempRenderTexturePool::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                    UInt32 flags, int readWrite, int antiAliasing)
{
    const bool devicePresent = IsGfxDevicePresent();
    // Textures store the resolved format, so comparing the placeholder value would match no free
    // texture.
    if (colorFormat == kRTFormatDefault && devicePresent)
        colorFormat = GetGfxDevice().GetDefaultRTFormat();
    else if (colorFormat == kRTFormatDefaultHDR && devicePresent)
        colorFormat = GetGfxDevice().GetDefaultHDRRTFormat();
    const int defaultHDR = devicePresent ? GetGfxDevice().GetDefaultHDRRTFormat() : kRTFormatDefaultHDR;
    const bool linear = GetActiveColorSpace() == 1;
    const bool sRGB = (readWrite == kTempBufferReadWriteSRGB || (readWrite == kTempBufferReadWriteDefault && linear)) &&
                      colorFormat != defaultHDR;
    // A texture stores sRGB only in linear rendering (SetSRGB): matching the
    // request itself would never reuse an sRGB request in gamma rendering.
    const bool storedSRGB = sRGB && linear;
    const bool cube = (flags & kTempBufferCubemap) != 0;

    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        CameraView view;
        if (!GetCameraViews().GetCurrentView(view))
            return nullptr;
        const Rectf& rect = view.pixelRect;
        const float left = std::floor(rect.x + 0.5f), bottom = std::floor(rect.y + 0.5f);
        // The edges are rounded, not the size: x = 0.4 and width 100.3 give edges 0 and 101, so
        // 101 pixels, where rounding the width alone would give 100.
        const int rectWidth = int(std::floor(rect.GetXMax() + 0.5f) - left);
        const int rectHeight = int(std::floor(rect.GetYMax() + 0.5f) - bottom);
        // Both sizes come from the camera; a negative one divides it.
        width = width < 0 ? rectWidth / -width : rectWidth;
        // With a 1920 × 1080 view, a request of (512, -2) becomes 1920 × 540: the positive width
        // is replaced as well, because one size below 1 is enough to enter this branch.
        height = height < 0 ? rectHeight / -height : rectHeight;
    }
    if (cube && (!IsPowerOfTwo(width) || width != height))
        return nullptr;
    const int dimension = cube ? kTexDimCube : kTexDim2D;
    // SetAntiAliasing would report such a value and not store it, leaving a texture with another
    // sample count than the caller asked for.
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    const bool pooledDepth = (flags & kTempBufferPooledDepthSurface) != 0;
    const bool discard = (flags & kTempBufferDiscardOnReuse) != 0;

    // The search starts at the oldest release. The discard flag is not compared because it is set
    // anew on reuse, and entries whose texture is gone are passed over and left to GarbageCollect.
    for (IntrusiveListNode<Entry>* node = m_Free.Front(); node != nullptr; node = m_Free.Next(*node))
    {
        Entry* entry = node->GetOwner();
        RenderTexture* texture = Resolve(entry->textureID);
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat ||
            texture->GetColorFormat() != colorFormat || texture->GetDimension() != dimension ||
            texture->GetSRGB() != storedSRGB || texture->GetAntiAliasing() != antiAliasing ||
            texture->GetPooledDepthSurfaceFlag() != pooledDepth || texture->GetWidth() != width ||
            texture->GetHeight() != height)
            continue;
        m_Lent.insert(entry->textureID);
        // The ID is read before this call destroys the entry, and the function returns below
        // without following the node any further.
        FreeEntry(entry);
        GLTextureSettings& settings = texture->GetSettings();
        settings.Reset();
        settings.m_WrapMode = kTexWrapClamp;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        texture->SetDiscardOnReuse(discard);
        if (discard)
            texture->DiscardContents();
        return texture;
    }

    ++m_NameCounter;
    void* memory = AllocateObjectMemory(sizeof(RenderTexture), alignof(RenderTexture), kMemBaseObject);
    if (memory == nullptr)
        return nullptr;
    RenderTexture* texture = new (memory) RenderTexture(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->SetHideFlags(4);
    char name[32];
    snprintf(name, sizeof(name), "TempBuffer %d", m_NameCounter);
    texture->SetName(name);
    // The size and format setters are refused once surfaces exist, so they run on the fresh
    // texture. PostLoad comes after them because it corrects the values they stored and links the
    // texture into the process-wide list.
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGB(sRGB);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetPooledDepthSurfaceFlag(pooledDepth);
    texture->PostLoad(4);
    m_Lent.insert(texture->GetInstanceID());
    return texture;
}

void TempRenderTexturePool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const SInt32 id = texture->GetInstanceID();
    // The erase doubles as the check: a second release of the same texture finds no ID, is
    // reported and adds no second entry through which it could be lent twice.
    if (m_Lent.erase(id) == 0)
    {
        ReportTextureError("Attempting to release RenderTexture that were not gotten as a temp buffer", texture);
        return;
    }
    if (s_EntryPool == nullptr)
    {
        // Blocks sized by the entry: two links and the owner make it outgrow 16 bytes on 64 bits.
        s_EntryPool = VELMO_NEW(MemoryPool, kMemPoolAlloc)(true, "mempoolalloc", GetEntryBlockSize(), 32768,
                                                          kMemPoolAlloc);
        MemoryPool::RegisterStaticPool(s_EntryPool);
    }
    void* block = s_EntryPool->Allocate(sizeof(Entry));
    if (block == nullptr)
    {
        // Without a block the texture cannot wait in the list: it goes now.
        DeleteObject(texture);
        return;
    }
    Entry* entry = new (block) Entry;
    entry->node.SetOwner(entry);
    entry->releaseFrame = m_Frame;
    entry->textureID = id;
    m_Free.PushBack(entry->node);
}

void TempRenderTexturePool::GarbageCollect(int maxAge)
{
    ++m_Frame;
    IntrusiveListNode<Entry>* node = m_Free.Front();
    while (node != nullptr)
    {
        // Read first, because FreeEntry destroys the node.
        IntrusiveListNode<Entry>* next = m_Free.Next(*node);
        Entry* entry = node->GetOwner();
        const SInt64 age = SInt64(m_Frame) - SInt64(entry->releaseFrame);
        // Released at frame 10 with maxAge 2, a texture is kept at frame 12 (age 2) and deleted at
        // 13 (age 3). A stamp ahead of the current frame gives a negative age and goes at once.
        if (age > maxAge || age < 0)
        {
            if (RenderTexture* texture = Resolve(entry->textureID))
                DeleteObject(texture);
            FreeEntry(entry);
        }
        node = next;
    }
}

// Deletes borrowed textures too, so pointers that borrowers still hold must not be used
// afterwards.
void TempRenderTexturePool::ReleaseAll()
{
    for (SInt32 id : m_Lent)
        if (RenderTexture* texture = Resolve(id))
            DeleteObject(texture);
    m_Lent.clear();
    while (IntrusiveListNode<Entry>* node = m_Free.Front())
    {
        Entry* entry = node->GetOwner();
        if (RenderTexture* texture = Resolve(entry->textureID))
            DeleteObject(texture);
        FreeEntry(entry);
    }
}

// Null before CreateTempRenderTexturePool and after DestroyTempRenderTexturePool.
TempRenderTexturePool* GetTempRenderTexturePool() { return s_PlayerPool; }

void CreateTempRenderTexturePool()
{
    if (s_PlayerPool == nullptr)
        s_PlayerPool = VELMO_NEW(TempRenderTexturePool, kMemRenderer)();
}

void DestroyTempRenderTexturePool()
{
    VELMO_DELETE(s_PlayerPool, kMemRenderer);
    s_PlayerPool = nullptr;
}
