/*
 * Keeps a name as one machine word: with bit 0 set it points at a reference-counted block, and
 * with bit 0 clear it is uncounted text or 0. MakeWord looks for the text in the registry's shared
 * strings, then in the thread's innermost share scope, and only then makes a new block. Assign,
 * Copy, Init, Release and move assignment replace that word and release the old one last. Counts
 * change atomically in the block's header, while the scope chain is kept per thread.
 */
#include "Runtime/Core/Utilities/InternedName.h"
#include <atomic>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

// Own block: a 4-byte header (bits 0-15 reference count, 16-31 memory label),
// the characters, the terminator; 16-byte aligned, so the characters' address
// (block + 4) leaves bit 0 free for the flag.
static const size_t kHeaderSize = 4;

static InternedNameRegistry* s_Registry = nullptr;
static thread_local InternedNameShareScope* t_ShareScope = nullptr;

// Names made before the registry exists (static objects) or after it is gone
// are empty through this text instead.
static const char kFallbackEmptyName[] = "";

InternedNameRegistry* GetInternedNameRegistry() { return s_Registry; }

static void StaticInitializeInternedNames()
{
    if (s_Registry == nullptr)
        s_Registry = VELMO_NEW(InternedNameRegistry, kMemString)();
}
static void StaticDestroyInternedNames()
{
    VELMO_DELETE(s_Registry, kMemString);
    s_Registry = nullptr;
}
static RegisterRuntimeInitializeAndCleanup s_InternedNameRegistration(StaticInitializeInternedNames, StaticDestroyInternedNames, 0);

InternedNameRegistry::InternedNameRegistry() : m_Strings(kMemDynamicArray)
{
    // Must be string 0: EmptyNameWord takes that entry as the shared empty text.
    Add("");
    Add("TextMesh");
}

InternedNameRegistry::~InternedNameRegistry()
{
    for (char* text : m_Strings)
        FreeWithLabel(text, kMemStaticString);
}

void InternedNameRegistry::Add(const char* text)
{
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(VELMO_MALLOC(kMemStaticString, size));
    if (copy == nullptr)
        return;
    std::memcpy(copy, text, size);
    m_Strings.push_back(copy);
}

// Returns the registry's own copy, not the argument, so a word built from it stays valid as long
// as the registry.
const char* InternedNameRegistry::Find(const char* text) const
{
    for (char* candidate : m_Strings)
        if (std::strcmp(candidate, text) == 0)
            return candidate;
    return nullptr;
}

static std::atomic_ref<UInt32> HeaderOf(uintptr_t word)
{
    UInt32* header = reinterpret_cast<UInt32*>((word & ~uintptr_t(1)) - kHeaderSize);
    return std::atomic_ref<UInt32>(*header);
}

static uintptr_t EmptyNameWord()
{
    const char* empty = s_Registry != nullptr ? s_Registry->GetString(0) : kFallbackEmptyName;
    return reinterpret_cast<uintptr_t>(empty);
}

// The returned word already carries one reference for the caller, who stores it without
// AddReference. Null text, empty text and a failed allocation all give the empty name.
uintptr_t InternedName::MakeWord(const char* text, MemLabelId label)
{
    if (text == nullptr)
    {
        ErrorString("InternedName: null text assigned; the name is empty");
        return EmptyNameWord();
    }
    if (text[0] == '\0')
        return EmptyNameWord();
    if (s_Registry != nullptr)
        if (const char* shared = s_Registry->Find(text))
            return reinterpret_cast<uintptr_t>(shared);

    InternedNameShareScope* scope = t_ShareScope;
    if (scope != nullptr)
        if (uintptr_t shared = scope->Share(text, static_cast<UInt32>(label) & 0xFFFFu))
            return shared;

    size_t length = std::strlen(text);
    char* block = static_cast<char*>(VELMO_MALLOC(label, length + kHeaderSize + 1));
    if (block == nullptr)
        return EmptyNameWord(); // the memory manager has reported
    // Label 5 gives 0x00050001: a count of 1 and the label RemoveReference later frees with. A
    // plain copy will do, as no other thread knows the block yet.
    UInt32 header = 1u | (static_cast<UInt32>(label) & 0xFFFFu) << 16;
    std::memcpy(block, &header, sizeof(header));
    std::memcpy(block + kHeaderSize, text, length + 1);
    const uintptr_t word = reinterpret_cast<uintptr_t>(block + kHeaderSize) | 1;
    // The scope takes a reference of its own, so a block made inside a scope leaves here with a
    // count of 2.
    if (scope != nullptr)
        scope->Remember(word);
    return word;
}

// --- Share scope --------------------------------------------------------------

InternedNameShareScope::InternedNameShareScope() : m_Outer(t_ShareScope)
{
    t_ShareScope = this;
}

InternedNameShareScope::~InternedNameShareScope()
{
    // Scopes nest like a stack on one thread, so they must end in reverse order. Names that still
    // hold a block keep it alive past this loop.
    t_ShareScope = m_Outer;
    for (uintptr_t word : m_Words)
        InternedName::RemoveReference(word);
}

uintptr_t InternedNameShareScope::Share(const char* text, UInt32 label)
{
    for (uintptr_t word : m_Words)
    {
        if (word == 0)
            continue;
        // The label has to match too, because the shared block is later freed under it. The
        // scope's own reference keeps the block alive during the test.
        const UInt32 header = HeaderOf(word).load(std::memory_order_relaxed);
        // The limit keeps shared counts far below saturation, so every block can still be freed.
        if ((header >> 16) != label || (header & 0xFFFFu) >= kShareLimit ||
            std::strcmp(reinterpret_cast<const char*>(word & ~uintptr_t(1)), text) != 0)
            continue;
        InternedName::AddReference(word);
        return word;
    }
    return 0;
}

void InternedNameShareScope::Remember(uintptr_t word)
{
    InternedName::AddReference(word);
    // Drops the oldest remembered word once the ring is full; an unused slot holds 0, which
    // RemoveReference ignores.
    InternedName::RemoveReference(m_Words[m_Next]);
    m_Words[m_Next] = word;
    m_Next = (m_Next + 1) % kSlots;
}

void InternedName::AddReference(uintptr_t word)
{
    if ((word & 1) == 0)
        return;
    std::atomic_ref<UInt32> header = HeaderOf(word);
    // A compare-and-swap loop instead of a plain add, because a step past 0xFFFF would carry into
    // the label bits. A failed exchange reloads value.
    UInt32 value = header.load(std::memory_order_relaxed);
    while ((value & 0xFFFFu) != kSaturatedCount &&
           !header.compare_exchange_weak(value, value + 1, std::memory_order_acq_rel))
    {
    }
}

void InternedName::RemoveReference(uintptr_t word)
{
    if ((word & 1) == 0)
        return;
    std::atomic_ref<UInt32> header = HeaderOf(word);
    UInt32 value = header.load(std::memory_order_relaxed);
    for (;;)
    {
        // Once saturated the true number of holders is unknown: keep the block.
        if ((value & 0xFFFFu) == kSaturatedCount || (value & 0xFFFFu) == 0)
            return;
        if (header.compare_exchange_weak(value, value - 1, std::memory_order_acq_rel))
            break;
    }
    // value still holds the header from before the exchange, so only the thread that took the
    // count from 1 to 0 passes this test: 0x00050001 - 1 leaves 0x00050000, and the block is freed
    // under label 5.
    if (((value - 1) & 0xFFFFu) == 0)
    {
        MemLabelId label = static_cast<MemLabelId>(value >> 16);
        FreeWithLabel(reinterpret_cast<char*>(word & ~uintptr_t(1)) - kHeaderSize, label);
    }
}

InternedName& InternedName::operator=(InternedName&& other) noexcept
{
    if (this != &other)
    {
        // The reference moves along with the word, so the block's count stays as it is.
        uintptr_t old = m_Word;
        m_Word = other.m_Word;
        other.m_Word = 0;
        RemoveReference(old);
    }
    return *this;
}

void InternedName::Init()
{
    uintptr_t old = m_Word;
    // Leaves readable empty text, where Release leaves 0.
    m_Word = EmptyNameWord();
    RemoveReference(old);
}

void InternedName::Assign(const char* text, MemLabelId label)
{
    // The new word is made before the old one is released: text may be this
    // name's own characters.
    uintptr_t old = m_Word;
    m_Word = MakeWord(text, label);
    RemoveReference(old);
}

void InternedName::Copy(const InternedName& other)
{
    // Referencing first keeps a self-copy from freeing the block it copies.
    uintptr_t word = other.m_Word;
    AddReference(word);
    uintptr_t old = m_Word;
    m_Word = word;
    RemoveReference(old);
}

void InternedName::Release()
{
    uintptr_t old = m_Word;
    m_Word = 0;
    RemoveReference(old);
}

UInt32 InternedName::GetReferenceCount() const
{
    // Here 0 means uncounted text or no text, not a block without holders.
    if ((m_Word & 1) == 0)
        return 0;
    return HeaderOf(m_Word).load(std::memory_order_acquire) & 0xFFFFu;
}
