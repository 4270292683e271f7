#include "Platform/Managed/Box.h"
#include "Platform/Managed/ErrorReport.h"

#include <cstring>
#include <functional>

namespace managed {

void ReportUndeclaredRecordBox()
{
    ReportError("Box: the record's type is not declared");
}

bool BoxesEqual(const Object* a, const Object* b)
{
    const Value* x = GetBoxedValue(a);
    const Value* y = GetBoxedValue(b);
    if (!x || !y || a->GetClass() != b->GetClass() || x->kind != y->kind)
        return false;
    switch (x->kind)
    {
    case ValueKind::Boolean: return x->boolean == y->boolean;
    case ValueKind::Int32: return x->int32 == y->int32;
    case ValueKind::Int64: return x->int64 == y->int64;
    // Bitwise, as the class library's Equals sees NaN equal to itself.
    case ValueKind::Float: return std::memcmp(&x->float32, &y->float32, sizeof(float)) == 0 || x->float32 == y->float32;
    case ValueKind::Double:
        return std::memcmp(&x->float64, &y->float64, sizeof(double)) == 0 || x->float64 == y->float64;
    default: return false;
    }
}

size_t BoxHash(const Object* box)
{
    const Value* v = GetBoxedValue(box);
    if (!v)
        return 0;
    switch (v->kind)
    {
    case ValueKind::Boolean: return std::hash<bool>()(v->boolean);
    case ValueKind::Int32: return std::hash<int32_t>()(v->int32);
    case ValueKind::Int64: return std::hash<int64_t>()(v->int64);
    // +0 and -0 are equal, so they must hash alike.
    case ValueKind::Float: return v->float32 == 0.0f ? 0 : std::hash<float>()(v->float32);
    case ValueKind::Double: return v->float64 == 0.0 ? 0 : std::hash<double>()(v->float64);
    default: return 0;
    }
}

} // namespace managed
