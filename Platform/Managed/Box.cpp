/*
 * Gives boxed values and records value equality, hashing and text, and holds the storage behind a
 * record box. Equality runs from ObjectsEqual through BoxesEqual and RecordsEqual to ValuesEqual,
 * which calls back into the first or third for fields that are objects or records; hashing follows
 * the same shape from ObjectHash. The two paths must change together, since values that compare
 * equal have to hash equal. A record type's own operations take precedence over the walk through
 * its fields.
 */
#include "Platform/Managed/Box.h"

#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace managed {

namespace {

bool SameFloat(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

int32_t FloatBits(float f)
{
    // Copying the bytes reads the bit pattern without breaking the aliasing rules, as a pointer
    // cast would.
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

int32_t DoubleBits(double d)
{
    int64_t bits;
    std::memcpy(&bits, &d, sizeof(bits));
    // Folds both halves together so the high word counts: 1.0 is 0x3FF0000000000000, whose low
    // word alone would give 0.
    return static_cast<int32_t>(bits) ^ static_cast<int32_t>(bits >> 32);
}

bool ValuesEqual(const Value& a, const Value& b)
{
    // The kind decides which member may be read, so it is compared first; an Int32 1 and an Int64
    // 1 are therefore unequal.
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
    case ValueKind::None: return true;
    case ValueKind::Boolean: return a.boolean == b.boolean;
    case ValueKind::Int32: return a.int32 == b.int32;
    case ValueKind::Int64: return a.int64 == b.int64;
    case ValueKind::Float: return SameFloat(a.float32, b.float32);
    case ValueKind::Double: return SameFloat(a.float64, b.float64);
    case ValueKind::Object: return ObjectsEqual(a.object.Get(), b.object.Get());
    case ValueKind::Record: return a.recordClass == b.recordClass && RecordsEqual(a.recordClass, a.record, b.record);
    }
    return false;
}

int32_t ObjectHash(const Object* object);

// Agrees with ValuesEqual: 0 and -0 hash alike, and every NaN does.
int32_t ValueHash(const Value& v)
{
    switch (v.kind)
    {
    case ValueKind::None: return 0;
    case ValueKind::Boolean: return v.boolean ? 1 : 0;
    case ValueKind::Int32: return v.int32;
    case ValueKind::Int64: return static_cast<int32_t>(v.int64) ^ static_cast<int32_t>(v.int64 >> 32);
    case ValueKind::Float:
        // NaN has many bit patterns, so one fixed pattern stands in for them all before hashing.
        return v.float32 == 0.0f ? 0 : std::isnan(v.float32) ? FloatBits(NAN) : FloatBits(v.float32);
    case ValueKind::Double:
        return v.float64 == 0.0 ? 0 : std::isnan(v.float64) ? DoubleBits(NAN) : DoubleBits(v.float64);
    case ValueKind::Object: return ObjectHash(v.object.Get());
    case ValueKind::Record: return RecordHashCode(v.recordClass, v.record);
    }
    return 0;
}

int32_t ObjectHash(const Object* object)
{
    if (!object)
        return 0;
    // Tests in the order ObjectsEqual does: boxes by content, strings by characters, and the rest
    // by address, which matches identity.
    if (GetBoxedValue(object) || GetBoxedRecordAddress(object))
        return static_cast<int32_t>(BoxHash(object));
    if (const String* s = dynamic_cast<const String*>(object))
        return static_cast<int32_t>(std::hash<std::u16string_view>()(s->GetChars()));
    return static_cast<int32_t>(std::hash<const void*>()(object));
}

} // namespace

RecordBox::RecordBox(const Class* klass, const void* record)
{
    const RecordOps* ops = klass->GetRecordOps();
    // The record may need stricter alignment than plain new gives; the destructor must pass the
    // same alignment to delete.
    m_Storage = ::operator new(klass->GetRecordSize(), std::align_val_t(ops->alignment));
    ops->copy(m_Storage, record);
    // The class last: it lists the box for the collector, which may then trace the copy.
    SetClass(const_cast<Class*>(klass));
}

RecordBox::~RecordBox()
{
    const Class* klass = GetClass();
    // Ends the copy's lifetime while its storage still exists, so members such as Refs are
    // released before the memory goes.
    klass->GetRecordOps()->destroy(m_Storage);
    ::operator delete(m_Storage, std::align_val_t(klass->GetRecordOps()->alignment));
}

void* GetBoxedRecordAddress(const Object* object)
{
    const RecordBox* box = dynamic_cast<const RecordBox*>(object);
    return box ? box->GetRecord() : nullptr;
}

Ref<Object> BoxRecord(const Class* klass, const void* record)
{
    if (!klass || !klass->GetRecordOps() || !record)
    {
        // The null class is tested first because the last branch calls through klass.
        ReportError("Box: %s", !klass ? "the record's type is not declared"
                               : !record ? "null record"
                                         : (klass->GetFullName() + " is not a record class").c_str());
        return nullptr;
    }
    return Ref<Object>(new RecordBox(klass, record));
}

void RaiseInvalidCast(const Class* from, const Class* to)
{
    std::string message = "Specified cast is not valid: ";
    message += from ? from->GetFullName() : std::string("(undeclared class)");
    message += " is not a ";
    message += to ? to->GetFullName() : std::string("(undeclared class)");
    Raise(New<InvalidCastException>(message));
}

void RaiseNullReference()
{
    Raise(New<NullReferenceException>("Object reference not set to an instance of an object"));
}

bool BoxesEqual(const Object* a, const Object* b)
{
    // Comparing classes first keeps an enumeration box holding 1 unequal to an Int32 box holding
    // 1, though both may store the same kind.
    if (!a || !b || a->GetClass() != b->GetClass())
        return false;
    if (void* x = GetBoxedRecordAddress(a))
    {
        void* y = GetBoxedRecordAddress(b);
        return y && RecordsEqual(a->GetClass(), x, y);
    }
    const Value* x = GetBoxedValue(a);
    const Value* y = GetBoxedValue(b);
    return x && y && ValuesEqual(*x, *y);
}

size_t BoxHash(const Object* box)
{
    // Going through uint32_t stops sign extension: -1 becomes 0xFFFFFFFF where size_t has 64 bits,
    // and ObjectHash narrows it back to -1.
    if (void* record = GetBoxedRecordAddress(box))
        return static_cast<size_t>(static_cast<uint32_t>(RecordHashCode(box->GetClass(), record)));
    const Value* v = GetBoxedValue(box);
    return v ? static_cast<size_t>(static_cast<uint32_t>(ValueHash(*v))) : 0;
}

bool RecordsEqual(const Class* klass, const void* a, const void* b)
{
    // With a null address, only two nulls under a known class are equal; a null class makes the
    // result false even for the same address.
    if (!klass || !a || !b)
        return a == b && klass;
    if (const RecordOps* ops = klass->GetRecordOps(); ops && ops->equals)
        return ops->equals(a, b);
    for (const Field& field : klass->GetFields())
        if (!ValuesEqual(field.GetValueInRecord(const_cast<void*>(a)), field.GetValueInRecord(const_cast<void*>(b))))
            return false;
    return true;
}

int32_t RecordHashCode(const Class* klass, const void* record)
{
    if (!klass || !record)
        return 0;
    if (const RecordOps* ops = klass->GetRecordOps(); ops && ops->hash)
        return ops->hash(record);
    // Unsigned arithmetic lets the hash wrap without undefined behaviour. Field order matters:
    // Int32 fields 1 and 2 give 17 * 31 + 1 = 528, then 528 * 31 + 2 = 16370.
    uint32_t hash = 17;
    for (const Field& field : klass->GetFields())
        hash = hash * 31u + static_cast<uint32_t>(ValueHash(field.GetValueInRecord(const_cast<void*>(record))));
    return static_cast<int32_t>(hash);
}

Ref<String> RecordToString(const Class* klass, const void* record)
{
    if (!klass)
        return nullptr;
    // A null record skips the type's own text and falls back to the class name.
    if (const RecordOps* ops = klass->GetRecordOps(); ops && ops->toString && record)
        return ops->toString(record);
    return String::FromUtf8(klass->GetFullName());
}

bool ObjectsEqual(const Object* a, const Object* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // Testing only a is enough: BoxesEqual rejects a b of another class, and if only b is a box,
    // the string casts below fail.
    if (GetBoxedValue(a) || GetBoxedRecordAddress(a))
        return BoxesEqual(a, b);
    const String* x = dynamic_cast<const String*>(a);
    const String* y = dynamic_cast<const String*>(b);
    return x && y && x->GetChars() == y->GetChars();
}

} // namespace managed
