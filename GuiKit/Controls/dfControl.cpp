// The base control: construction, the control tree, engine messages, state flags, order, colour, localisation.
#include "GuiKit/Controls/dfControl.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfLocalizationTable.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/BehaviourRenderQuery.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"

#include <limits>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using namespace ControlMath;
using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::Transform;

// The child list is obtained here and given back with Release, either in OnDestroy or when
// UpdateControlHierarchy swaps in a fresh one.
dfControl::dfControl()
{
    controls = ControlList::Obtain();
    cachedCorners = Vector3Array::Create(4);
    cachedClippingPlanes = PlaneArray::Create(4);
}

dfControl::~dfControl() = default;

bool dfControl::IsPlaying() { return VelmoEngine::Application::get_isPlaying(); }

// The transform is looked up once and kept. The raw pointer is owned by m_OwnTransform, so callers
// must not hold it beyond this control's life.
VelmoEngine::Transform* dfControl::OwnTransform()
{
    if (!m_OwnTransform)
        m_OwnTransform = get_transform();
    return m_OwnTransform.Get();
}

VelmoEngine::GameObject* dfControl::OwnGameObject()
{
    if (!m_OwnGameObject)
        m_OwnGameObject = get_gameObject();
    return m_OwnGameObject.Get();
}

// The kept reference is trusted only while the control is bound; otherwise each call asks the
// engine again.
const Ref<GameObject>& dfControl::BoundGameObject()
{
    if (!IsBound() || !m_OwnGameObject)
        m_OwnGameObject = get_gameObject();
    return m_OwnGameObject;
}

// Reads the object's own switch, not that of its ancestors. Without a game object the answer is
// no, whereas get_IsEnabled counts that case as active.
bool dfControl::IsGameObjectActiveSelf()
{
    GameObject* go = OwnGameObject();
    return go && go->get_activeSelf();
}

// ---- Hierarchy ---------------------------------------------------------------------------------------------

Ref<dfControl::ControlList> dfControl::get_Controls() { return controls; }

// Follows the parent links between controls, not the transforms. A control without a parent is its
// own root.
Ref<dfControl> dfControl::GetRootContainer()
{
    Ref<dfControl> control(this);
    while (control->parent)
        control = control->parent;
    return control;
}

Ref<dfGUIManager> dfControl::get_GUIManager() { return GetManager(); }

// Tries the cache, then the parent's cache, then climbs the transforms from this object upwards
// and keeps the first manager found. While the object is inactive in the hierarchy no search is
// made, and the caller gets whatever is cached, which may be null.
Ref<dfGUIManager> dfControl::GetManager()
{
    // Invalidate asks on every change: a bound control with a root answers without the engine.
    if (IsBound() && cachedManager)
        return cachedManager;
    Ref<GameObject> go = get_gameObject();
    if (cachedManager || !go || !go->get_activeInHierarchy())
        return cachedManager;
    if (parent && parent->cachedManager)
    {
        cachedManager = parent->cachedManager;
        return cachedManager;
    }
    while (go)
    {
        Ref<dfGUIManager> manager = go->GetComponent<dfGUIManager>();
        if (manager)
        {
            cachedManager = manager;
            return cachedManager;
        }
        Ref<Transform> up = go->get_transform()->get_parent();
        if (!up)
            return nullptr;
        go = up->get_gameObject();
    }
    return nullptr;
}

// Works for a new child and for one already listed, which matters because Initialize calls it on
// each enable. Only a new child is linked and moved under this transform; sorting, OnControlAdded
// and the redraw happen in both cases.
void dfControl::AddControl(Ref<dfControl> child)
{
    if (!child || !child->get_transform())
        managed::Throw(managed::New<managed::ArgumentException>(KitTexts::kAddControlWithoutTransform));
    Ref<dfControl> self(this);
    // The old parent lets go first, so that its list does not keep a control that now belongs
    // here.
    if (child->parent && child->parent.Get() != this)
        child->parent->RemoveControl(child);
    if (!controls->Contains(child))
    {
        controls->Add(child);
        child->parent = self;
        child->get_transform()->set_parent(get_transform());
        child->cachedManager = cachedManager;
        child->cachedParentTransform = get_transform();
    }
    // An order of -1 means none was given yet, and the child goes after the highest one. With
    // siblings at 0, 1 and 2 it gets 3; as the only child it gets 0, since GetMaxZOrder then
    // returns -1. The sum is unsigned so that it wraps at the top of the range instead of
    // overflowing a signed int.
    if (child->zOrder == -1)
        child->zOrder = static_cast<int32_t>(static_cast<uint32_t>(GetMaxZOrder()) + 1u);
    controls->Sort();
    OnControlAdded(child);
    child->Invalidate();
}

Ref<dfControl> dfControl::AddControl(Ref<managed::Type> type)
{
    const managed::Class* klass = managed::GetClassFromType(type.Get());
    if (!klass || !klass->IsSubclassOf(managed::ClassOf<dfControl>(), false))
        managed::Throw(managed::New<managed::InvalidCastException>(KitTexts::kNotAControlType));
    Ref<GameObject> go = GameObject::Create(Str(klass->GetName()));
    go->get_transform()->set_parent(get_transform());
    go->set_layer(get_gameObject()->get_layer());
    const float p = PixelsToUnits();
    // The offset is half of this control's size in units: with a size of 200 by 100 pixels and
    // 0.01 units per pixel, the child starts at (1, 0.5, 0).
    go->get_transform()->set_localPosition(Vector3(size.x * p * 0.5f, size.y * p * 0.5f, 0.0f));
    Ref<dfControl> control = managed::As<dfControl>(go->AddComponent(type));
    if (!control)
        return nullptr;
    control->parent = Ref<dfControl>(this);
    control->cachedManager = cachedManager;
    // Adding the component may already have given the control an order; resetting it makes
    // AddControl place it after its siblings.
    control->zOrder = -1;
    AddControl(control);
    return control;
}

// The prefab is checked before it is instantiated, so a rejected call leaves no stray object in
// the scene. The order stored in the prefab is dropped, and AddControl assigns a new one.
Ref<dfControl> dfControl::AddPrefab(Ref<GameObject> prefab)
{
    if (!prefab || !prefab->GetComponent<dfControl>())
        managed::Throw(managed::New<managed::InvalidCastException>(KitTexts::kPrefabWithoutControl));
    Ref<GameObject> instance = managed::As<GameObject>(VelmoEngine::Object::Instantiate(prefab));
    if (!instance)
        return nullptr;
    instance->get_transform()->set_parent(get_transform());
    instance->set_layer(get_gameObject()->get_layer());
    Ref<dfControl> control = instance->GetComponent<dfControl>();
    control->parent = Ref<dfControl>(this);
    control->zOrder = -1;
    AddControl(control);
    return control;
}

// Returns at once during this control's own teardown, because OnDestroy walks and releases the
// list itself. The child's transform is not moved, so a later rebuild of the list finds the child
// again if it is still an active direct child.
void dfControl::RemoveControl(Ref<dfControl> child)
{
    if (isDisposing || !child)
        return;
    if (child->parent.Get() == this)
        child->parent = nullptr;
    if (controls && controls->Remove(child))
    {
        OnControlRemoved(child);
        child->Invalidate();
        Invalidate();
    }
}

// Collects direct children only, in transform order rather than zOrder, and leaves out inactive
// objects and those without a control. The caller owns the list and must either release it or keep
// it as controls.
Ref<dfControl::ControlList> dfControl::GetChildControls()
{
    Ref<Transform> transform = get_transform();
    const int32_t count = transform->get_childCount();
    Ref<ControlList> list = ControlList::Obtain();
    list->EnsureCapacity(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Transform> child = transform->GetChild(i);
        Ref<GameObject> go = child ? child->get_gameObject() : nullptr;
        if (!go || !go->get_activeSelf())
            continue;
        Ref<dfControl> control = go->GetComponent<dfControl>();
        if (control)
            list->Add(control);
    }
    return list;
}

// Brings the child list in line with the transforms and reports what came and went. The child
// count is the cheap test that lets Update call this every time; force skips it for callers such
// as FindOfClass, which need a fresh list even if the count is the same.
void dfControl::UpdateControlHierarchy(bool force)
{
    Ref<Transform> transform = get_transform();
    const int32_t count = transform->get_childCount();
    if (!force && count == cachedChildCount)
        return;
    // This counts all child transforms, including inactive ones and those without a control, so it
    // can be larger than the list.
    cachedChildCount = count;
    Ref<ControlList> fresh = GetChildControls();
    Ref<ControlList> old = controls;
    Ref<dfControl> self(this);
    for (int32_t i = 0; i < fresh->get_Count(); ++i)
    {
        Ref<dfControl> child = fresh->get_Item(i);
        if (old && old->Contains(child))
            continue;
        child->parent = self;
        child->cachedParentTransform = transform;
        if (!IsPlaying())
            child->ResetLayout(false, false);
        OnControlAdded(child);
        child->UpdateControlHierarchy(false);
    }
    if (old)
    {
        for (int32_t i = 0; i < old->get_Count(); ++i)
        {
            Ref<dfControl> child = old->get_Item(i);
            if (child && fresh->Contains(child))
                continue;
            OnControlRemoved(child);
            // A child that has already moved to another control keeps its new parent link.
            if (child && child->parent.Get() == this)
                child->parent = nullptr;
        }
        // Released only now, because both passes compare against the old list.
        old->Release();
    }
    controls = fresh;
    // The fresh list is in transform order, so it has to be sorted by zOrder and renumbered before
    // use.
    RebuildControlOrder();
}

Ref<dfControl> dfControl::Find(Ref<managed::String> name) { return FindOfClass(nullptr, std::move(name)); }

// Tests this control, then all direct children, and only then descends, so a direct child wins
// over a deeper match. A null class accepts any control, while a null name matches nothing.
// Inactive children are not found, since the forced rebuild leaves them out.
Ref<dfControl> dfControl::FindOfClass(const managed::Class* klass, Ref<managed::String> name)
{
    auto matches = [&](dfControl* control) {
        if (!control)
            return false;
        if (klass && !control->GetClass()->IsSubclassOf(klass, true))
            return false;
        Ref<managed::String> own = control->get_name();
        return own && name && own->GetChars() == name->GetChars();
    };
    if (matches(this))
        return Ref<dfControl>(this);
    UpdateControlHierarchy(true);
    for (int32_t i = 0; i < controls->get_Count(); ++i)
    {
        Ref<dfControl> child = controls->get_Item(i);
        if (matches(child.Get()))
            return child;
    }
    for (int32_t i = 0; i < controls->get_Count(); ++i)
    {
        Ref<dfControl> child = controls->get_Item(i);
        if (!child)
            continue;
        Ref<dfControl> found = child->FindOfClass(klass, name);
        if (found)
            return found;
    }
    return nullptr;
}

// Goes by transforms, so the answer does not depend on the child list being up to date. A control
// contains itself.
bool dfControl::Contains(Ref<dfControl> control)
{
    if (!control)
        return false;
    Ref<Transform> own = get_transform();
    Ref<Transform> transform = control->get_transform();
    return transform && (transform == own || transform->IsChildOf(own));
}

int32_t dfControl::GetMaxZOrder()
{
    int32_t max = -1;
    for (int32_t i = 0; i < controls->get_Count(); ++i)
    {
        Ref<dfControl> child = controls->get_Item(i);
        if (child && child->zOrder > max)
            max = child->zOrder;
    }
    return max;
}

// ---- State flags ---------------------------------------------------------------------------------------------

bool dfControl::get_IsEnabled()
{
    // Both flags in one engine call (raising first, as get_enabled would); only a no is asked again one by one,
    // since the call also says no for a behaviour without a game object, which counts as active here.
    if (!VelmoEngine::GetDrawnAndLocalToWorld(*this, nullptr))
    {
        if (!get_enabled())
            return false;
        const Ref<GameObject>& go = BoundGameObject();
        if (go && !go->get_activeSelf())
            return false;
    }
    // The question climbs the parent chain, so one disabled ancestor disables everything below it
    // without touching the flags of its descendants.
    if (!parent)
        return isEnabled;
    return isEnabled && parent->get_IsEnabled();
}

void dfControl::set_IsEnabled(bool value)
{
    if (value == isEnabled)
        return;
    isEnabled = value;
    OnIsEnabledChanged();
}

bool dfControl::get_IsVisible()
{
    if (!parent)
        return isVisible;
    return isVisible && parent->get_IsVisible();
}

void dfControl::set_IsVisible(bool value)
{
    if (value == isVisible)
        return;
    Ref<VelmoEngine::Collider> collider = managed::As<VelmoEngine::Collider>(get_collider());
    // While playing, a control that is not interactive keeps its collider off even when it is
    // shown. In the other cases the collider follows the visibility.
    if (collider)
        collider->set_enabled(IsPlaying() && !get_IsInteractive() ? false : value);
    isVisible = value;
    OnIsVisibleChanged();
}

bool dfControl::get_IsInteractive() { return isInteractive; }

void dfControl::set_IsInteractive(bool value)
{
    // Focus is given up before the flag changes, so a control that stops being interactive does
    // not go on holding it.
    if (get_HasFocus() && !value)
        dfGUIManager::SetFocus(nullptr);
    isInteractive = value;
}

void dfControl::set_IsLocalized(bool value)
{
    isLocalized = value;
    if (value)
        Localize();
}

void dfControl::set_Annotation(Ref<managed::String> value)
{
    // The texts are compared, not the references: an equal string in another object is stored but
    // causes no redraw.
    const bool same = (!value && !annotation) ||
                      (value && annotation && value->GetChars() == annotation->GetChars());
    annotation = std::move(value);
    if (!same)
        Invalidate();
}

// ---- Localisation --------------------------------------------------------------------------------------------

void dfControl::Localize()
{
    if (!isLocalized)
        return;
    // Without a manager or a table nothing is remembered, so the next call looks again.
    // GetLocalizedValue, by contrast, searches only once.
    if (!languageManager)
    {
        Ref<dfGUIManager> manager = GetManager();
        if (!manager)
            return;
        languageManager = manager->get_gameObject()->GetComponent<dfLocalizationTable>();
        if (!languageManager)
            return;
    }
    OnLocalize();
}

void dfControl::OnLocalize() {}

// The key itself is the fallback: it comes back unchanged outside play mode, for a control that is
// not localized, and when no table is found.
Ref<managed::String> dfControl::GetLocalizedValue(Ref<managed::String> key)
{
    if (!isLocalized || !IsPlaying())
        return key;
    if (!languageManager)
    {
        if (languageManagerChecked)
            return key;
        // Set before the lookup, so a failed search is not repeated for each text. Localize can
        // still fill in the table later.
        languageManagerChecked = true;
        Ref<dfGUIManager> manager = GetManager();
        if (!manager)
            return key;
        languageManager = manager->get_gameObject()->GetComponent<dfLocalizationTable>();
        if (!languageManager)
            return key;
    }
    return languageManager->GetValue(key);
}

// ---- Ordering ------------------------------------------------------------------------------------------------

int32_t dfControl::CompareTo(Ref<dfControl> other)
{
    const int32_t otherZ = other ? other->zOrder : -1;
    // Controls without an order sort last, and a null counts as one of them: orders -1, 2, 0 end
    // up as 0, 2, -1.
    if (zOrder < 0)
        return otherZ < 0 ? 0 : 1;
    if (otherZ < 0)
        return -1;
    return zOrder < otherZ ? -1 : (zOrder > otherZ ? 1 : 0);
}

void dfControl::set_ZOrder(int32_t value)
{
    if (value == zOrder)
        return;
    zOrder = std::max(-1, value);
    if (parent)
        parent->SetControlIndex(Ref<dfControl>(this), value);
    OnZOrderChanged();
}

// Trades places with the sibling that holds the wanted order. With A, B, C at 0, 1, 2, moving A to
// 2 gives C the order 0, and the list becomes C, B, A.
void dfControl::SetControlIndex(Ref<dfControl> child, int32_t value)
{
    for (int32_t i = 0; i < controls->get_Count(); ++i)
    {
        Ref<dfControl> sibling = controls->get_Item(i);
        if (sibling && sibling != child && sibling->zOrder == value)
        {
            // The list index stands for the child's old place, because set_ZOrder has already
            // overwritten the child's zOrder by now while the list is not yet sorted again.
            sibling->zOrder = controls->IndexOf(child);
            break;
        }
    }
    child->zOrder = value;
    RebuildControlOrder();
}

// Sorts, then closes gaps so that each order equals the list index: 0, 4, 7 become 0, 1, 2. Only
// children whose number changes are notified, here the last two.
void dfControl::RebuildControlOrder()
{
    controls->Sort();
    for (int32_t i = 0; i < controls->get_Count(); ++i)
    {
        Ref<dfControl> child = controls->get_Item(i);
        if (child && child->zOrder != i)
        {
            child->zOrder = i;
            child->OnZOrderChanged();
        }
    }
}

// Neither trades places with a sibling nor renumbers, so duplicates and gaps stay until the next
// RebuildControlOrder.
void dfControl::SetZOrderUnsorted(int32_t value)
{
    if (value == zOrder)
        return;
    zOrder = std::max(-1, value);
    OnZOrderChanged();
    if (parent)
        parent->controls->Sort();
}

void dfControl::BringToFront()
{
    if (!parent)
    {
        if (Ref<dfGUIManager> manager = GetManager())
            manager->BringToFront(Ref<dfControl>(this));
    }
    else
    {
        // The largest value sorts after the siblings, and the rebuild brings it down to the last
        // index: with three children the order ends up as 2.
        set_ZOrder(std::numeric_limits<int32_t>::max());
        parent->RebuildControlOrder();
    }
    Invalidate();
}

void dfControl::SendToBack()
{
    if (!parent)
    {
        if (Ref<dfGUIManager> manager = GetManager())
            manager->SendToBack(Ref<dfControl>(this));
    }
    else
    {
        Ref<ControlList> siblings = parent->controls;
        // The siblings are numbered from 1 in their present order, which frees 0 for this control.
        // Sending C back from A, B, C at 0, 1, 2 gives A 1, B 2 and C 0.
        int32_t next = 1;
        for (int32_t i = 0; i < siblings->get_Count(); ++i)
        {
            Ref<dfControl> sibling = siblings->get_Item(i);
            if (!sibling || sibling.Get() == this)
                continue;
            if (sibling->zOrder != next)
            {
                sibling->zOrder = next;
                sibling->OnZOrderChanged();
            }
            ++next;
        }
        // Must be written before the sort, which reads it.
        zOrder = 0;
        siblings->Sort();
        OnZOrderChanged();
    }
    Invalidate();
}

void dfControl::set_TabIndex(int32_t value)
{
    if (value == tabIndex)
        return;
    tabIndex = std::max(-1, value);
    OnTabIndexChanged();
}

// ---- Colour --------------------------------------------------------------------------------------------------

namespace ControlCoreDetail {
// Only the low byte of the converted number is kept, so the input has to stay within 0 to 255; 256
// would come out as 0.
uint8_t OpacityByte(float value)
{
    return static_cast<uint8_t>(VelmoEngine::detail::SaturatingToInt32(static_cast<double>(value)) & 0xff);
}
} // namespace ControlCoreDetail
using namespace ControlCoreDetail;

float dfControl::get_Opacity() const { return static_cast<float>(color.a) / 255.0f; }

void dfControl::set_Color(Color32 value)
{
    // The alpha passed in is ignored and replaced by the control's own opacity, so transparency
    // has to be changed through set_Opacity.
    value.a = OpacityByte(get_Opacity() * 255.0f);
    if (value.r == color.r && value.g == color.g && value.b == color.b && value.a == color.a)
        return;
    color = value;
    OnColorChanged();
}

void dfControl::set_Opacity(float value)
{
    value = VelmoEngine::Mathf::Clamp01(value);
    // Only NaN differs from itself; it becomes 0 before it can reach the byte conversion.
    if (!(value == value))
        value = 0.0f;
    // The stored opacity comes in steps of 1/255, so a value between two steps is not recognised
    // as unchanged: setting 0.5 twice notifies twice.
    if (value == get_Opacity())
        return;
    color.a = OpacityByte(value * 255.0f);
    OnOpacityChanged();
}

void dfControl::set_DisabledColor(Color32 value)
{
    if (value.r == disabledColor.r && value.g == disabledColor.g && value.b == disabledColor.b &&
        value.a == disabledColor.a)
        return;
    disabledColor = value;
    Invalidate();
}

// Multiplies the opacities up the parent chain, so a control at 0.2 inside a parent at 0.2 is
// drawn at about 0.04.
float dfControl::CalculateOpacity()
{
    float opacity = get_Opacity();
    for (dfControl* up = parent.Get(); up; up = up->parent.Get())
        opacity *= up->get_Opacity();
    return opacity;
}

dfControl::Color32 dfControl::ApplyOpacity(Color32 value)
{
    value.a = OpacityByte(static_cast<float>(value.a) * CalculateOpacity());
    return value;
}

// ---- Engine messages -----------------------------------------------------------------------------------------

void dfControl::Awake()
{
    Ref<Transform> transform = get_transform();
    cachedParentTransform = transform ? transform->get_parent() : nullptr;
    // The anchor saved in the layout is only a fallback; a style set on the control itself wins.
    if (anchorStyle == dfAnchorStyle::None && layout)
        anchorStyle = layout->anchorStyle;
    if (!get_collider())
        get_gameObject()->AddComponent<VelmoEngine::BoxCollider>();
}

void dfControl::Start() {}

void dfControl::OnEnable()
{
    // Has to come first, since it finds the manager on which Localize looks for the table.
    Initialize();
    if (IsPlaying() && isLocalized)
        Localize();
    OnIsEnabledChanged();
}

void dfControl::OnDisable()
{
    try
    {
        Invalidate();
        if (renderData)
        {
            renderData->Release();
            renderData = nullptr;
        }
        Ref<dfControl> self(this);
        if (get_HasFocus())
            dfGUIManager::SetFocus(nullptr);
        else if (dfGUIManager::GetModalControl() == self)
            dfGUIManager::PopModal();
        OnIsEnabledChanged();
    }
    catch (...)
    {
        // Shutting down or a root gone: nothing left to tell.
    }
}

void dfControl::OnApplicationQuit()
{
    shutdownInProgress = true;
    RemoveAllEventHandlers();
}

void dfControl::OnDestroy()
{
    // Set before anything else, so that RemoveControl calls made during the teardown return
    // without touching the list.
    isDisposing = true;
    if (IsPlaying())
        RemoveAllEventHandlers();
    Ref<dfControl> self(this);
    if (dfGUIManager::GetModalControl() == self)
        dfGUIManager::PopModal();
    if (layout)
        layout->Dispose();
    // A parent that is being torn down itself is left alone, because it walks and releases its own
    // list.
    if (parent && parent->controls && !parent->isDisposing && parent->controls->Remove(self))
    {
        // Keeps the stored count in step with the transform about to go, so the parent's next
        // Update sees no difference and skips a rebuild.
        --parent->cachedChildCount;
        parent->OnControlRemoved(self);
    }
    if (controls)
    {
        for (int32_t i = 0; i < controls->get_Count(); ++i)
        {
            Ref<dfControl> child = controls->get_Item(i);
            if (!child)
                continue;
            if (child->layout)
            {
                child->layout->Dispose();
                child->layout = nullptr;
            }
            // A child can outlive this call, so its link back to this control is cut.
            child->parent = nullptr;
        }
        controls->Release();
    }
    if (cachedManager)
        cachedManager->Invalidate();
    if (renderData)
        renderData->Release();
    // The references are cleared last, since the steps above still use them.
    layout = nullptr;
    cachedManager = nullptr;
    parent = nullptr;
    cachedCorners = nullptr;
    cachedClippingPlanes = nullptr;
    renderData = nullptr;
    controls = nullptr;
}

// Without a manager it stops before isControlInitialized is set, so Update tries again each time
// until one is found. It also runs on every enable, so each step has to bear repetition.
void dfControl::Initialize()
{
    if (!GetManager())
        return;
    Ref<Transform> transform = get_transform();
    Ref<Transform> up = transform->get_parent();
    if (up)
    {
        Ref<dfControl> parentControl = up->GetComponent<dfControl>();
        if (parentControl)
        {
            parent = parentControl;
            // Registers this control with the parent from the child's side; AddControl copes with
            // a child that is already listed.
            parentControl->AddControl(Ref<dfControl>(this));
        }
        if (!controls)
            UpdateControlHierarchy(false);
    }
    else
    {
        zOrder = -1;
    }
    if (renderOrder == -1)
        renderOrder = zOrder;
    // The body is added only in play mode and only once. Being kinematic with collision detection
    // off, it is not pushed around by physics; the transform alone moves the control.
    if (IsPlaying() && !get_rigidbody())
    {
        Ref<VelmoEngine::Rigidbody> body = get_gameObject()->AddComponent<VelmoEngine::Rigidbody>();
        if (body)
        {
            body->set_hideFlags(static_cast<VelmoEngine::HideFlags>(15));
            body->set_isKinematic(true);
            body->set_detectCollisions(false);
        }
    }
    UpdateCollider();
    EnsureLayout();
    // The layout must be attached to this control before PerformLayout runs on it.
    layout->Attach(Ref<dfControl>(this));
    if (!IsPlaying())
        PerformLayout();
    Invalidate();
    isControlInitialized = true;
}

void dfControl::Update()
{
    if (!isControlInitialized)
        Initialize();
    Ref<Transform> transform = get_transform();
    Ref<Transform> up = transform->get_parent();
    if (up != cachedParentTransform)
    {
        // The cache has to be emptied first, or GetManager would just return the manager of the
        // old place.
        cachedManager = nullptr;
        GetManager();
        cachedParentTransform = up;
        ResetLayout(false, true);
    }
    UpdateControlHierarchy(false);
    // The engine's flag says only that something in the transform changed; the comparisons with
    // the cached values find out what, so that an unchanged part triggers nothing.
    if (transform->get_hasChanged())
    {
        const Vector3 scale = transform->get_localScale();
        if (!SameBits(scale, cachedScale))
        {
            cachedScale = scale;
            Invalidate();
        }
        const Vector3 position = transform->get_localPosition();
        // The scale is compared bit by bit, but a position has to move by more than a small
        // tolerance, so rounding noise does not count as a move.
        if (SqrMagnitude(position - cachedPosition) > kEpsilon)
        {
            cachedPosition = position;
            OnPositionChanged();
        }
        const VelmoEngine::Quaternion rotation = transform->get_localRotation();
        if (VelmoEngine::Quaternion::op_Inequality(rotation, cachedRotation))
        {
            cachedRotation = rotation;
            Invalidate();
        }
        // Must be reset by hand, or the comparisons would run again on every Update.
        transform->set_hasChanged(false);
    }
}

// Layout work still pending is done here, after the Update calls of the frame, so it takes their
// changes into account together.
void dfControl::LateUpdate()
{
    if (layout && layout->HasPendingLayout())
        layout->PerformLayout();
}

} // namespace GuiKit
