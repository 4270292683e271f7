#pragma once
// dfDataSource holds one plain object and the simple name of its class, and tells when the object is replaced;
// dfDataSourceBinding keeps a member of a component on a member of that object, rebinding to each new object;
// dfRetiredBinding stands in for an old binding component and only reports that it is retired.

#include <cstdint>

#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfDataSource : public VelmoEngine::MonoBehaviour, public IDFBindable
{
    VELMO_SCRIPT("", dfDataSource, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IDFBindable)
    VELMO_FIELDS(managed::kFieldSerializeField, typeName)
    // Any object may be held; scene data keeps only its class's name.
    VELMO_FIELDS(managed::kFieldNotSerialized, data, DataObjectChanged)
    VELMO_PROPERTIES(DataTypeName, DataObject)
    VELMO_EVENTS(DataObjectChanged)
    VELMO_METHODS(FindDataType, GetMemberType, GetMemberHandle, Bind, Unbind)

public:
    using DataObjectChangedHandler = managed::Func<void(managed::Ref<managed::Object>)>;

    managed::Ref<managed::String> get_DataTypeName() { return typeName; }
    // A different name drops the held object (which tells the change when one was held).
    void set_DataTypeName(managed::Ref<managed::String> value);
    managed::Ref<managed::Object> get_DataObject() { return data; }
    // A new object (null too) is stored, names the data type when not null, and is told to the handlers.
    void set_DataObject(managed::Ref<managed::Object> value);

    void add_DataObjectChanged(managed::Ref<DataObjectChangedHandler> handler) { DataObjectChanged.Add(handler); }
    void remove_DataObjectChanged(managed::Ref<DataObjectChangedHandler> handler)
    {
        DataObjectChanged.Remove(handler);
    }

    // The class named DataTypeName in the kit's image, else in the game's; null when none.
    managed::Ref<managed::Type> FindDataType();
    managed::Class* FindDataClass();
    // The type of the data type's first public instance field or property of the name; null otherwise.
    managed::Ref<managed::Type> GetMemberType(managed::Ref<managed::String> name);
    // A new handle on the held object's public instance member of the name; null while no object is held.
    managed::Ref<dfMemberHandle> GetMemberHandle(managed::Ref<managed::String> name);
    // A class by full name: a registered class of that name, else, for a dotted name, the class in the image named
    // by the text before the first dot; null when none. Nothing in the kit calls it.
    static managed::Ref<managed::Type> FindTypeByFullName(managed::Ref<managed::String> fullName);

    void Bind() override {}
    void Unbind() override {}

    void Start();

    managed::Ref<managed::String> typeName;
    managed::Ref<managed::Object> data;
    managed::EventField<void(managed::Ref<managed::Object>)> DataObjectChanged;
};

class dfDataSourceBinding : public VelmoEngine::MonoBehaviour, public IDFBindable
{
    VELMO_SCRIPT("", dfDataSourceBinding, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IDFBindable)
    VELMO_FIELDS(managed::kFieldSerializeField, DataSource, DataTarget)
    VELMO_FIELDS(managed::kFieldNotSerialized, sourceProperty, targetProperty)
    VELMO_FIELDS(managed::kFieldSerializeField, TwoWay)
    VELMO_FIELDS(managed::kFieldNotSerialized, isBound, isSubscribed, subscribedSource)
    VELMO_METHODS(Bind, Unbind, ToString)

public:
    dfDataSourceBinding();

    void Bind() override;
    void Unbind() override;
    managed::Ref<managed::String> ToString();

    void OnEnable();
    void Start();
    void OnDisable();
    void Update();
    // Leaves the data source's event: a binding subscribed while unbound would otherwise bind again, destroyed, at
    // the next object (the event holds it).
    void OnDestroy();

    managed::Ref<dfMemberRef> DataSource;
    managed::Ref<dfMemberRef> DataTarget;
    managed::Ref<dfMemberHandle> sourceProperty;
    managed::Ref<dfMemberHandle> targetProperty;
    bool TwoWay = false;
    bool isBound = false;
    bool isSubscribed = false;
    // The data source whose event holds the handler, to leave the same one whatever DataSource says by then.
    managed::Ref<dfDataSource> subscribedSource;

private:
    // Passes whenever DataSource is set.
    bool SourceCheckPasses() const { return DataSource.Get() != nullptr; }
    bool TargetValid() const { return DataTarget && DataTarget->get_IsValid(); }
    void Subscribe(const managed::Ref<dfDataSource>& source);
    void Unsubscribe();
    void OnDataObjectChanged(managed::Ref<managed::Object> value);
    void LogBindError();
};

class dfRetiredBinding : public VelmoEngine::MonoBehaviour, public IDFBindable
{
    VELMO_SCRIPT("", dfRetiredBinding, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IDFBindable)
    VELMO_FIELDS(managed::kFieldSerializeField, dataSource, dataMember, fieldName)
    VELMO_FIELDS(managed::kFieldNotSerialized, isBound)
    VELMO_PROPERTIES(FieldName)
    VELMO_METHODS(Bind, Unbind, ToString)

public:
    dfRetiredBinding();

    managed::Ref<managed::String> get_FieldName() { return fieldName; }
    // A different text unbinds first.
    void set_FieldName(managed::Ref<managed::String> value);

    void Bind() override {}
    void Unbind() override { isBound = false; }
    managed::Ref<managed::String> ToString();

    void Start();

    managed::Ref<VelmoEngine::Object> dataSource;  // kept from old scene data, not used
    managed::Ref<dfMemberRef> dataMember;
    managed::Ref<managed::String> fieldName;
    bool isBound = false;
};

} // namespace GuiKit
