#pragma once
// OffsetPtr: a constant's link to a nested record or an array's elements. In
// the stream it is only its target's fields ("OffsetPtr" holding "data"); in
// memory it is a plain pointer (on 64-bit, self-relative 32-bit offsets
// between separate blocks could not reach), so a constant is not relocatable
// by copying: it lives where its allocator put it.
#include <cstddef>

namespace tavrin
{

template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() = default;
    explicit OffsetPtr(T* target) : m_Target(target) {}
    OffsetPtr& operator=(T* target)
    {
        m_Target = target;
        return *this;
    }

    T* Get() const { return m_Target; }
    T* operator->() const { return m_Target; }
    T& operator*() const { return *m_Target; }
    T& operator[](size_t i) const { return m_Target[i]; }
    bool IsNull() const { return m_Target == nullptr; }
    explicit operator bool() const { return m_Target != nullptr; }
    void Reset() { m_Target = nullptr; }

    static const char* GetTypeString() { return "OffsetPtr"; }
    // Defined in BlobTransfer.h (the record's allocation on read).
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    T* m_Target = nullptr;
};

} // namespace tavrin
