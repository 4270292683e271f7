#pragma once
// Small kit types that carry data for scene files and annotations; nothing in the kit reads them at run time.
// dfStringListComponent: an object reference and a list of texts. The three attributes each hold one value.

#include <cstdint>
#include <utility>

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfStringListComponent : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfStringListComponent, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, target, strings)
    VELMO_PROPERTIES(Target)
    VELMO_GETTERS(Strings)

public:
    using StringList = managed::List<managed::Ref<managed::String>>;

    dfStringListComponent() : strings(managed::New<StringList>()) {}

    managed::Ref<VelmoEngine::Object> get_Target() { return target; }
    void set_Target(managed::Ref<VelmoEngine::Object> value) { target = std::move(value); }
    managed::Ref<StringList> get_Strings() { return strings; }

    managed::Ref<VelmoEngine::Object> target;
    managed::Ref<StringList> strings;
};

// A note on a class or member.
class dfNoteAttribute : public managed::Attribute
{
    VELMO_MEMBERS(dfNoteAttribute)
    VELMO_FIELDS(managed::kFieldPublic, Value)
    VELMO_PROPERTIES(Value)

public:
    dfNoteAttribute() = default;
    explicit dfNoteAttribute(managed::Ref<managed::String> value) : Value(std::move(value)) {}

    managed::Ref<managed::String> get_Value() { return Value; }
    void set_Value(managed::Ref<managed::String> value) { Value = std::move(value); }

    managed::Ref<managed::String> Value;
};

// A type named beside a class or member (the kind of object it expects).
class dfTypeHintAttribute : public managed::Attribute
{
    VELMO_MEMBERS(dfTypeHintAttribute)
    VELMO_FIELDS(managed::kFieldPublic, Value)
    VELMO_PROPERTIES(Value)

public:
    dfTypeHintAttribute() = default;
    explicit dfTypeHintAttribute(managed::Ref<managed::Type> value) : Value(std::move(value)) {}

    managed::Ref<managed::Type> get_Value() { return Value; }
    void set_Value(managed::Ref<managed::Type> value) { Value = std::move(value); }

    managed::Ref<managed::Type> Value;
};

// A place in an order of members.
class dfOrderAttribute : public managed::Attribute
{
    VELMO_MEMBERS(dfOrderAttribute)
    VELMO_FIELDS(managed::kFieldPublic, Value)
    VELMO_PROPERTIES(Value)

public:
    dfOrderAttribute() = default;
    explicit dfOrderAttribute(int32_t value) : Value(value) {}

    int32_t get_Value() const { return Value; }
    void set_Value(int32_t value) { Value = value; }

    int32_t Value = 0;
};

} // namespace GuiKit
