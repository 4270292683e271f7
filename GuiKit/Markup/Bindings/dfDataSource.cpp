/*
 * Keeps a member of a component in step with a member of a replaceable data object. Setting a new
 * object raises the source's change event; the binding hears it, drops its two member handles,
 * makes new ones and copies the source value across. After that Update copies source changes to
 * the target, and target changes back when TwoWay is set. A binding whose source holds no object
 * yet is subscribed without being bound, and the event completes it later. The retired binding
 * only logs an error at Start.
 */
#include "GuiKit/Markup/Bindings/dfDataSource.h"

#include <string>
#include <vector>

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Type.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"

namespace GuiKit {

namespace datasource_detail {

managed::Ref<managed::String> Text(std::string_view utf8) { return managed::String::FromUtf8(utf8); }

// A reference's component type name and member name for the bindings' text form; a missing one is the placeholder.
managed::Ref<managed::String> OwnerTypeName(const managed::Ref<dfMemberRef>& ref)
{
    if (!ref || !VelmoEngine::Object::op_Implicit(ref->Owner.Get()))
        return Text(KitTexts::kBindingPlaceholder);
    return Text(ref->Owner->GetClass()->GetName());
}
managed::Ref<managed::String> MemberName(const managed::Ref<dfMemberRef>& ref)
{
    if (!ref || !ref->MemberName || ref->MemberName->GetChars().empty())
        return Text(KitTexts::kBindingPlaceholder);
    return ref->MemberName;
}

managed::Ref<managed::String> RefText(const managed::Ref<dfMemberRef>& ref)
{
    return ref ? ref->ToString() : Text(KitTexts::kBindingPlaceholder);
}

} // namespace datasource_detail

// ---- dfDataSource --------------------------------------------------------------------------------------------------

void dfDataSource::set_DataTypeName(managed::Ref<managed::String> value)
{
    if (SameText(typeName, value))
        return;
    typeName = std::move(value);
    // The new name must be stored first: a null object leaves typeName alone, so the name survives
    // this call and handlers told of the null already see it.
    set_DataObject(nullptr);
}

void dfDataSource::set_DataObject(managed::Ref<managed::Object> value)
{
    // Compared by identity, so setting the same object again after changing its members tells
    // nobody.
    if (value.Get() == data.Get())
        return;
    // Object and type name are both stored before the event is raised, because a binding's handler
    // asks for a member handle on data straight away.
    data = value;
    if (value)
        typeName = managed::String::FromUtf8(value->GetClass()->GetName());
    DataObjectChanged.Raise(value);
}

// Looks the name up afresh on each call, so a changed typeName needs no cached class to be
// cleared.
managed::Class* dfDataSource::FindDataClass()
{
    if (!typeName || typeName->GetChars().empty())
        return nullptr;
    const std::string name = typeName->ToUtf8();
    for (std::string_view imageName : {std::string_view(kGuiKitImageName), KitTexts::kGameImageName})
        if (const managed::Image* image = managed::Image::Find(imageName))
            if (managed::Class* klass = managed::FindClassBySimpleName(*image, name))
                return klass;
    return nullptr;
}

managed::Ref<managed::Type> dfDataSource::FindDataType()
{
    managed::Class* klass = FindDataClass();
    return klass ? managed::GetTypeObject(klass) : nullptr;
}

// Works from the type name alone, so it can answer while no object is held.
managed::Ref<managed::Type> dfDataSource::GetMemberType(managed::Ref<managed::String> name)
{
    managed::Class* klass = FindDataClass();
    managed::MemberInfo member;
    if (!klass || !name ||
        !managed::GetFirstMember(klass, name->ToUtf8(), managed::kBindingInstance | managed::kBindingPublic, &member))
        return nullptr;
    // When the first member found under the name is of another kind, such as a method, the answer
    // is null; later members are not tried.
    if (member.kind != managed::MemberKind::Field && member.kind != managed::MemberKind::Property)
        return nullptr;
    managed::Class* memberClass = member.GetMemberClass();
    return memberClass ? managed::GetTypeObject(memberClass) : nullptr;
}

managed::Ref<dfMemberHandle> dfDataSource::GetMemberHandle(managed::Ref<managed::String> name)
{
    if (!data)
        return nullptr;
    return managed::New<dfMemberHandle>(data, std::move(name));
}

managed::Ref<managed::Type> dfDataSource::FindTypeByFullName(managed::Ref<managed::String> fullName)
{
    if (!fullName)
        return nullptr;
    const std::string name = fullName->ToUtf8();
    // "Kit.Data.Item" splits into namespace "Kit.Data" and class "Item"; plain "Item" has an empty
    // namespace.
    const size_t lastDot = name.rfind('.');
    const std::string nameSpace = lastDot == std::string::npos ? std::string() : name.substr(0, lastDot);
    const std::string simple = lastDot == std::string::npos ? name : name.substr(lastDot + 1);
    for (const managed::Image* image : managed::Image::GetRegisteredImages())
        if (managed::Class* klass = image->FindClass(nameSpace, simple))
            return managed::GetTypeObject(klass);
    // The second try takes the image name from before the first dot, "Kit" in "Kit.Data.Item", and
    // keeps the namespace and class from above.
    const size_t firstDot = name.find('.');
    if (firstDot == std::string::npos)
        return nullptr;
    const managed::Image* library = managed::Image::Find(name.substr(0, firstDot));
    managed::Class* klass = library ? library->FindClass(nameSpace, simple) : nullptr;
    return klass ? managed::GetTypeObject(klass) : nullptr;
}

void dfDataSource::Start()
{
    if (!FindDataClass())
        VelmoEngine::Debug::LogError(std::string(KitTexts::kDataTypeNotFound) +
                                     (typeName ? typeName->ToUtf8() : std::string()));
}

// ---- dfDataSourceBinding -------------------------------------------------------------------------------------------

dfDataSourceBinding::dfDataSourceBinding()
    : DataSource(managed::New<dfMemberRef>()), DataTarget(managed::New<dfMemberRef>())
{
}

// Checks both ends before calling Bind, so a binding that is not set up yet is skipped without the
// error Bind would log.
void dfDataSourceBinding::OnEnable()
{
    if (!isBound && SourceCheckPasses() && TargetValid())
        Bind();
}

// A second chance for a binding whose target was not valid in OnEnable; isBound keeps it from
// binding twice.
void dfDataSourceBinding::Start()
{
    if (!isBound && SourceCheckPasses() && TargetValid())
        Bind();
}

void dfDataSourceBinding::OnDisable() { Unbind(); }

void dfDataSourceBinding::OnDestroy()
{
    Unbind();
    // Needed as well as Unbind, which returns early for a binding that is subscribed but not
    // bound.
    Unsubscribe();
}

void dfDataSourceBinding::Update()
{
    if (!isBound || !sourceProperty || !targetProperty)
        return;
    // The source is tested first, so when both sides changed since the last frame the source value
    // wins and overwrites the target's.
    if (sourceProperty->HasChanged())
    {
        targetProperty->SetValue(sourceProperty->GetValue());
        sourceProperty->AcceptCurrent();
    }
    else if (TwoWay && targetProperty->HasChanged())
    {
        sourceProperty->SetValue(targetProperty->GetValue());
        targetProperty->AcceptCurrent();
    }
}

void dfDataSourceBinding::LogBindError()
{
    VelmoEngine::Debug::LogError(
        FormatTexts(KitTexts::kDataSourceBindingError, {datasource_detail::RefText(DataSource),
                                                                           datasource_detail::RefText(DataTarget)}));
}

void dfDataSourceBinding::Bind()
{
    if (isBound)
        return;
    if (!SourceCheckPasses() || !TargetValid())
    {
        LogBindError();
        return;
    }
    // A reference to anything but a data source has nothing to bind to or to wait on.
    managed::Ref<dfDataSource> source = managed::As<dfDataSource>(DataSource->Owner);
    if (!VelmoEngine::Object::op_Implicit(source.Get()))
    {
        LogBindError();
        return;
    }
    sourceProperty = source->GetMemberHandle(DataSource->MemberName);
    targetProperty = DataTarget->GetHandle();
    // While the source holds no object GetMemberHandle gives null, so isBound stays false and no
    // value is copied.
    isBound = sourceProperty && targetProperty;
    if (isBound)
        targetProperty->SetValue(sourceProperty->GetValue());
    // Subscribes whether or not the handles were made. An unbound binding waits here until an
    // object is set, when OnDataObjectChanged calls Bind again.
    Subscribe(source);
}

void dfDataSourceBinding::Unbind()
{
    if (!isBound)
        return;
    Unsubscribe();
    sourceProperty.Reset();
    targetProperty.Reset();
    isBound = false;
}

void dfDataSourceBinding::Subscribe(const managed::Ref<dfDataSource>& source)
{
    // A waiting binding is still subscribed when the event makes it bind again; a second Add would
    // run the handler twice for each new object.
    if (isSubscribed)
        return;
    isSubscribed = true;
    subscribedSource = source;
    source->DataObjectChanged.Add(
        dfDataSource::DataObjectChangedHandler::Bind<&dfDataSourceBinding::OnDataObjectChanged>(
            managed::Ref<dfDataSourceBinding>(this)));
}

void dfDataSourceBinding::Unsubscribe()
{
    if (!isSubscribed)
        return;
    isSubscribed = false;
    // The delegate is built anew here, so removal goes by its target and method, not by keeping
    // the one that was added.
    if (subscribedSource)
        subscribedSource->DataObjectChanged.Remove(
            dfDataSource::DataObjectChangedHandler::Bind<&dfDataSourceBinding::OnDataObjectChanged>(
                managed::Ref<dfDataSourceBinding>(this)));
    subscribedSource.Reset();
}

void dfDataSourceBinding::OnDataObjectChanged(managed::Ref<managed::Object>)
{
    // Must come before Bind, which returns at once while isBound is true and would keep the
    // handles on the old object. After a null object the binding ends up unbound but subscribed
    // again.
    Unbind();
    if (SourceCheckPasses())
        Bind();
}

managed::Ref<managed::String> dfDataSourceBinding::ToString()
{
    using namespace datasource_detail;
    return FormatTexts(KitTexts::kDataSourceBindingFormat,
                       {OwnerTypeName(DataSource), MemberName(DataSource), OwnerTypeName(DataTarget),
                        MemberName(DataTarget)});
}

// ---- dfRetiredBinding ----------------------------------------------------------------------------------------------

dfRetiredBinding::dfRetiredBinding() : dataMember(managed::New<dfMemberRef>()) {}

void dfRetiredBinding::set_FieldName(managed::Ref<managed::String> value)
{
    if (SameText(fieldName, value))
        return;
    Unbind();
    fieldName = std::move(value);
}

void dfRetiredBinding::Start()
{
    VelmoEngine::Debug::LogError(datasource_detail::Text(KitTexts::kRetiredBindingError), get_gameObject());
}

managed::Ref<managed::String> dfRetiredBinding::ToString()
{
    using namespace datasource_detail;
    return FormatTexts(KitTexts::kRetiredBindingFormat, {OwnerTypeName(dataMember), MemberName(dataMember)});
}

} // namespace GuiKit
