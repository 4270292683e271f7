#pragma once
// The allocator interface the animation constants are built through, and its
// plain implementation over the engine's labelled heap. The blob readers take
// an Allocator& and do not know which allocator serves them.
#include <cstddef>
#include "Runtime/Core/Memory/MemLabel.h"

namespace tavrin::memory
{

class Allocator
{
public:
    // size bytes at a power-of-two alignment; null when the memory cannot be had.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

protected:
    Allocator() = default;
    ~Allocator() = default; // owners hold the concrete type
    Allocator(const Allocator&) = default;
    Allocator& operator=(const Allocator&) = default;
};

// Every request goes to the labelled heap under m_Label.
class TavrinAllocator final : public Allocator
{
public:
    explicit TavrinAllocator(MemLabelId label) : m_Label(label) {}

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override; // null is ignored

    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};

// True for 1, 2, 4, ...
inline bool IsPowerOfTwoAlignment(size_t alignment) { return alignment != 0 && (alignment & (alignment - 1)) == 0; }

} // namespace tavrin::memory
