#pragma once
// Class-declaration macros of engine object classes (see README.md here).
//
// In the class body (header):
//     DECLARE_OBJECT_CLASS(GameObject, EditorExtension, kGameObjectClassID)
// declares Super, kClassID, GetClassStringStatic, the factory Produce, the
// registration function RegisterClass, GetClassID and the four transfer
// overrides. The class itself declares its fields' member template
//     template<class TransferFunction> void Transfer(TransferFunction& transfer);
// (starting with Super::Transfer(transfer)); a class without fields of its
// own leaves it out and inherits its base's.
//
// In the class's .cpp, after the Transfer definition, with the transfer
// "Runtime/Core/Transfer/TransferBackends.h" included:
//     IMPLEMENT_OBJECT_CLASS(GameObject)            // concrete: factory made
//     IMPLEMENT_ABSTRACT_OBJECT_CLASS(Behaviour)    // abstract: no factory
// (the _INLINE forms for a class defined wholly in a header).
// The class constructor takes (MemLabelId label, int mode).
#include <new>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"

#define DECLARE_OBJECT_CLASS(ClassName, BaseName, ClassIDValue)                     \
public:                                                                              \
    typedef BaseName Super;                                                          \
    typedef ClassName ThisType;                                                      \
    static constexpr int kClassID = ClassIDValue;                                    \
    static_assert(ClassIDValue > 0 && ClassIDValue < 236, "class IDs are 1..235");   \
    static const char* GetClassStringStatic() { return #ClassName; }                 \
    static Object* Produce(MemLabelId label, int mode);                              \
    static void RegisterClass();                                                     \
    int GetClassID() const override { return kClassID; }                             \
    void TransferWrite(BinaryStreamWriter& transfer) override;                       \
    void TransferRead(BinaryStreamReader& transfer) override;                        \
    void TransferRemap(ReferenceRemapper& transfer) override;                        \
    void TransferTypeTree(TypeTreeBuilder& transfer) override;                       \
                                                                                     \
public:

// Helpers of the macros below.
// RegisterClassInfo, after running registerBase when the base is not registered yet.
void RegisterClassInfoWithBase(int classID, int baseClassID, ClassCallbackFunction registerBase, const char* name,
                               int instanceSize, ObjectFactoryFunction factory, bool isAbstract);
// An object's memory under its label (alignment at least 16); null after the report.
void* AllocateObjectMemory(size_t size, size_t alignment, MemLabelId label);
// Opens the root node "Base" typed with the class name / closes it.
void BeginObjectTypeTree(TypeTreeBuilder& transfer, Object* object, const char* className);
void EndObjectTypeTree(TypeTreeBuilder& transfer);

#define VELMO_IMPLEMENT_OBJECT_TRANSFERS(Specifier, ClassName)                       \
    Specifier void ClassName::TransferWrite(BinaryStreamWriter& transfer) { Transfer(transfer); }  \
    Specifier void ClassName::TransferRead(BinaryStreamReader& transfer) { Transfer(transfer); }   \
    Specifier void ClassName::TransferRemap(ReferenceRemapper& transfer) { Transfer(transfer); }   \
    Specifier void ClassName::TransferTypeTree(TypeTreeBuilder& transfer)            \
    {                                                                                \
        BeginObjectTypeTree(transfer, this, #ClassName);                             \
        Transfer(transfer);                                                          \
        EndObjectTypeTree(transfer);                                                 \
    }

#define VELMO_IMPLEMENT_CONCRETE_CLASS(Specifier, ClassName)                         \
    Specifier Object* ClassName::Produce(MemLabelId label, int mode)                 \
    {                                                                                \
        void* memory = AllocateObjectMemory(sizeof(ClassName), alignof(ClassName), label); \
        return memory != nullptr ? new (memory) ClassName(label, mode) : nullptr;    \
    }                                                                                \
    Specifier void ClassName::RegisterClass()                                        \
    {                                                                                \
        RegisterClassInfoWithBase(kClassID, Super::kClassID, &Super::RegisterClass, #ClassName, \
                                  static_cast<int>(sizeof(ClassName)), &ClassName::Produce, false); \
    }                                                                                \
    VELMO_IMPLEMENT_OBJECT_TRANSFERS(Specifier, ClassName)

#define VELMO_IMPLEMENT_ABSTRACT_CLASS(Specifier, ClassName)                         \
    Specifier Object* ClassName::Produce(MemLabelId, int) { return nullptr; }        \
    Specifier void ClassName::RegisterClass()                                        \
    {                                                                                \
        RegisterClassInfoWithBase(kClassID, Super::kClassID, &Super::RegisterClass, #ClassName, \
                                  static_cast<int>(sizeof(ClassName)), nullptr, true); \
    }                                                                                \
    VELMO_IMPLEMENT_OBJECT_TRANSFERS(Specifier, ClassName)

#define IMPLEMENT_OBJECT_CLASS(ClassName) VELMO_IMPLEMENT_CONCRETE_CLASS(, ClassName)
#define IMPLEMENT_ABSTRACT_OBJECT_CLASS(ClassName) VELMO_IMPLEMENT_ABSTRACT_CLASS(, ClassName)
// For classes defined wholly in a header (test classes): inline definitions.
#define IMPLEMENT_OBJECT_CLASS_INLINE(ClassName) VELMO_IMPLEMENT_CONCRETE_CLASS(inline, ClassName)
#define IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(ClassName) VELMO_IMPLEMENT_ABSTRACT_CLASS(inline, ClassName)
