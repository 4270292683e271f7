/*
 * Keeps a tree of layout entries for each GUI client and window and answers rectangle requests
 * from it. In a layout event, BeginLayout or BeginWindow starts a new tree, and group and
 * rectangle calls add entries to it; Layout then settles widths before heights. In other events,
 * apart from used ones, the same calls walk the stored tree through each group's cursor, so they
 * must come in the same order as in the layout event. The work goes through one shared object,
 * current, whose references are replaced whenever another client or window is selected.
 */
#include "ScriptApi/GUI/GUILayoutUtility.h"

#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/GUIUtility.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"

#include <string>

namespace VelmoEngine {

using managed::Ref;
using Cache = GUILayoutUtility::LayoutCache;
namespace ec = EngineCall;

Ref<GUILayoutUtility::CacheMap> GUILayoutUtility::s_LayoutCaches;
Ref<GUILayoutUtility::CacheMap> GUILayoutUtility::s_WindowCaches;
Ref<Cache> GUILayoutUtility::current;
Ref<GUIStyle> GUILayoutUtility::s_SpaceStyle;

// The root goes onto the stack as well as into topGroup, because EndLayoutGroup finds the
// enclosing group by peeking at the stack.
void Cache::Ctor()
{
    topGroup = LayoutGroup::Create();
    groupStack = managed::New<GenericStack>();
    groupStack->Push(topGroup);
    floatingGroups = LayoutGroup::Create();
}

Ref<Cache> Cache::Create()
{
    Ref<Cache> cache = managed::New<Cache>();
    cache->Ctor();
    return cache;
}

namespace {

// The class-wide state, made when the class is first used.
void EnsureState()
{
    GUILayoutUtility::GetCurrent();
}

// Without a current event the answer is ignore, so groups and rectangles are then read back from
// the tree rather than added to it.
EventType LayoutEventType()
{
    const Ref<Event> event = Event::get_current();
    return event ? event->get_type() : EventType::ignore;
}

std::string LayoutEventTypeName()
{
    const Ref<Event> event = Event::get_current();
    return event ? std::to_string(int32_t(event->get_rawType())) : std::string("none");
}

// Layout builds the tree; a used event builds afresh what is begun after the control that used it.
bool BuildsTree(EventType type)
{
    return type == EventType::layout || type == EventType::used;
}

// Copies references into the shared object instead of pointing current at the cache. The stack
// stays one object for both, while a later change of current's topGroup leaves the cache's root
// alone, so the next selection begins at the root again.
void TakeReferences(const Cache& from)
{
    Cache& to = *GUILayoutUtility::current;
    to.topGroup = from.topGroup;
    to.groupStack = from.groupStack;
    to.floatingGroups = from.floatingGroups;
}

// A fresh tree in cache and current: a new root on a cleared stack, no areas.
void StartTree(Cache& cache, const Ref<LayoutGroup>& root)
{
    // The root and the area container go into both objects, since current holds only copies of the
    // references. The stack is already shared after SelectCache, so clearing it once serves both.
    Cache& now = *GUILayoutUtility::current;
    cache.topGroup = now.topGroup = root;
    now.groupStack->Clear();
    now.groupStack->Push(root);
    cache.floatingGroups = now.floatingGroups = LayoutGroup::Create();
}

void PushGroup(const Ref<LayoutGroup>& group)
{
    Cache& now = *GUILayoutUtility::current;
    now.groupStack->Push(group);
    now.topGroup = group;
}

// The lower bound is tested first, so it wins when the bounds cross: a value of 50 with bounds 80
// and 60 gives 80.
float ClampSize(float value, float lo, float hi)
{
    return value < lo ? lo : value > hi ? hi : value;
}

// Widths are settled before CalcHeight because the height of wrapped text depends on them. The
// root's maxima are read only after the matching Calc call has run. With fitContent, an 800 pixel
// screen and a maximum of 300 give a width of 300; without it, 800.
void LayoutClientTree(float width, float height, bool fitContent)
{
    LayoutGroup& root = *GUILayoutUtility::current->topGroup;
    root.CalcWidth();
    root.ArrangeHorizontal(0.0f, fitContent ? std::min(width, root.maxWidth) : width);
    root.CalcHeight();
    root.ArrangeVertical(0.0f, fitContent ? std::min(height, root.maxHeight) : height);
    GUILayoutUtility::LayoutFreeGroups(GUILayoutUtility::current->floatingGroups);
}

} // namespace

Cache& GUILayoutUtility::GetCurrent()
{
    if (!s_LayoutCaches)
    {
        s_LayoutCaches = managed::New<CacheMap>();
        s_WindowCaches = managed::New<CacheMap>();
    }
    if (!current)
        current = Cache::Create();
    return *current;
}

Ref<Cache> GUILayoutUtility::SelectCache(int32_t id, bool isWindow)
{
    EnsureState();
    CacheMap& map = isWindow ? *s_WindowCaches : *s_LayoutCaches;
    Ref<Cache> cache;
    if (!map.TryGetValue(id, cache))
    {
        cache = Cache::Create();
        map.Add(id, cache);
    }
    TakeReferences(*cache);
    return cache;
}

void GUILayoutUtility::BeginLayout(int32_t id)
{
    // The cache is selected in every event, but only a layout event replaces the tree; other
    // events need the rectangles it left behind.
    const Ref<Cache> cache = SelectCache(id, false);
    if (LayoutEventType() == EventType::layout)
        StartTree(*cache, LayoutGroup::Create());
}

void GUILayoutUtility::BeginWindow(int32_t windowID, Ref<GUIStyle> style, Ref<GUILayoutOptionArray> options)
{
    const Ref<Cache> cache = SelectCache(windowID, true);
    if (LayoutEventType() != EventType::layout)
        return;
    const Ref<LayoutGroup> root = LayoutGroup::Create();
    // A window may be declared without a style (it then draws no frame): its group takes the empty style.
    root->set_style(style ? std::move(style) : GUIStyle::get_none());
    // Layout uses this ID to tell the roots apart: -1 means the client path, any other value the
    // window path.
    root->windowID = windowID;
    if (options)
        root->ApplyOptions(std::move(options));
    StartTree(*cache, root);
}

void GUILayoutUtility::Layout()
{
    EnsureState();
    if (current->topGroup->windowID == -1)
        LayoutClientTree(float(Screen::get_width()), float(Screen::get_height()), true);
    else
    {
        LayoutFreeGroup(current->topGroup);
        LayoutFreeGroups(current->floatingGroups);
    }
}

void GUILayoutUtility::LayoutToScreen()
{
    EnsureState();
    LayoutClientTree(float(Screen::get_width()), float(Screen::get_height()), false);
}

void GUILayoutUtility::LayoutFreeGroups(Ref<LayoutGroup> container)
{
    for (const Ref<LayoutEntry>& child : *container->entries)
        LayoutFreeGroup(managed::Cast<LayoutGroup>(child));
    // Rewinds to the first area, so that the next event reads the areas back from the start.
    container->ResetCursor();
}

void GUILayoutUtility::LayoutFreeGroup(Ref<LayoutGroup> group)
{
    LayoutGroup& g = *group;
    if (!g.isWindow)
    {
        // An area keeps the size its caller fixed before the calculation and the position stored in its rect.
        float savedMin = g.minWidth, savedMax = g.maxWidth;
        // The limits were read before this call and then bound its result: with both at 200,
        // content whose maximum is 350 still gets 200.
        g.CalcWidth();
        g.ArrangeHorizontal(g.rect.x, ClampSize(g.maxWidth, savedMin, savedMax));
        savedMin = g.minHeight, savedMax = g.maxHeight;
        g.CalcHeight();
        g.ArrangeVertical(g.rect.y, ClampSize(g.maxHeight, savedMin, savedMax));
        return;
    }
    // A layout window stays where it is and takes the size its content allows.
    g.CalcWidth();
    const Rect window = Internal_GetWindowRect(g.windowID);
    // A window 500 wide whose content allows 100 to 300 becomes 300 wide; its x is passed through
    // unchanged.
    g.ArrangeHorizontal(window.x, ClampSize(window.width, g.minWidth, g.maxWidth));
    g.CalcHeight();
    g.ArrangeVertical(window.y, ClampSize(window.height, g.minHeight, g.maxHeight));
    Internal_MoveWindow(g.windowID, g.rect);
}

// A null type takes the same error path as a type of the wrong class, with null in the message. An
// instance whose class has no parameterless constructor is returned as created, with none run.
Ref<LayoutGroup> GUILayoutUtility::CreateGroup(Ref<managed::Type> groupType)
{
    managed::Class* klass = groupType ? groupType->GetManagedClass() : nullptr;
    if (!klass || !klass->IsSubclassOf(managed::ClassOf<LayoutGroup>(), false))
        managed::Throw(managed::New<managed::ArgumentException>((
            "CreateGroup: " + (klass ? klass->GetFullName() : std::string("null")) +
            " is not a layout group type")));
    // The instance, then its parameterless managed constructor (the group's entries and margin).
    Ref<managed::Object> group = klass->CreateInstance();
    if (const managed::Method* ctor = klass->FindMethod(".ctor", 0, managed::kMethodInstanceOnly))
    {
        Ref<managed::Exception> exception;
        ctor->Invoke(group.Get(), {}, nullptr, &exception);
        if (exception)
            managed::Raise(exception);
    }
    return managed::Cast<LayoutGroup>(group);
}

namespace {

// A group begun in container: made and added while the tree is built, else read back from the container.
Ref<LayoutGroup> BeginGroupIn(LayoutGroup& container, Ref<GUIStyle> style, Ref<GUILayoutOptionArray> options,
                              Ref<managed::Type> groupType)
{
    Ref<LayoutGroup> group;
    if (BuildsTree(LayoutEventType()))
    {
        group = GUILayoutUtility::CreateGroup(std::move(groupType));
        group->set_style(std::move(style));
        if (options)
            group->ApplyOptions(std::move(options));
        container.Add(group);
    }
    else
    {
        // The entry read here must be the group added by the matching call in the layout event; a
        // plain control in its place ends in the exception.
        group = managed::As<LayoutGroup>(container.NextEntry());
        if (!group)
            managed::Throw(managed::New<managed::ArgumentException>((
                "GUILayout: a control stands where a group was begun in the layout event (event type " +
                LayoutEventTypeName() + "): begin and end calls differ between the events")));
        // The cursor may stand past the children after an earlier event, so it is rewound before
        // they are read again.
        group->ResetCursor();
    }
    PushGroup(group);
    return group;
}

} // namespace

Ref<LayoutGroup> GUILayoutUtility::BeginLayoutGroup(Ref<GUIStyle> style, Ref<GUILayoutOptionArray> options,
                                                    Ref<managed::Type> groupType)
{
    return BeginGroupIn(*GetCurrent().topGroup, std::move(style), std::move(options), std::move(groupType));
}

// Serves areas as well as groups. Each call must match one begin, because the root has to remain
// on the stack for Peek to find.
void GUILayoutUtility::EndLayoutGroup()
{
    Cache& now = GetCurrent();
    now.groupStack->Pop();
    now.topGroup = managed::Cast<LayoutGroup>(now.groupStack->Peek());
}

// An area goes into the areas' container, each laid out by itself.
Ref<LayoutGroup> GUILayoutUtility::BeginLayoutArea(Ref<GUIStyle> style, Ref<managed::Type> groupType)
{
    return BeginGroupIn(*GetCurrent().floatingGroups, std::move(style), nullptr, std::move(groupType));
}

Rect GUILayoutUtility::GetRect(Ref<GUIContent> content, Ref<GUIStyle> style)
{
    return GetRectForContent(std::move(content), std::move(style), nullptr);
}

Rect GUILayoutUtility::GetRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptionArray> options)
{
    return GetRectForContent(std::move(content), std::move(style), std::move(options));
}

Rect GUILayoutUtility::GetRect(float width, float height)
{
    return GetRectForSize(width, width, height, height, GUIStyle::get_none(), nullptr);
}

Rect GUILayoutUtility::GetRect(float width, float height, Ref<GUIStyle> style, Ref<GUILayoutOptionArray> options)
{
    return GetRectForSize(width, width, height, height, std::move(style), std::move(options));
}

Rect GUILayoutUtility::GetRectForContent(Ref<GUIContent> content, Ref<GUIStyle> style,
                                         Ref<GUILayoutOptionArray> options)
{
    GUIUtility::CheckOnGUI();
    EnsureState();
    if (!style)
        managed::RaiseNullReference();
    const EventType type = LayoutEventType();
    if (type == EventType::layout)
    {
        // When height depends on width, the content is kept in the entry and measured once the
        // width is known. Otherwise the size can be computed now and serves as both minimum and
        // maximum.
        if (style->get_heightDependsOnWidth())
            current->topGroup->Add(WordWrapLayoutEntry::Create(style, std::move(content), std::move(options)));
        else
        {
            const Vector2 size = style->CalcSize(content);
            current->topGroup->Add(LayoutEntry::Create(size.x, size.x, size.y, size.y, style, std::move(options)));
        }
        return kPlaceholderRect;
    }
    // A used event neither adds an entry nor moves the cursor, and the caller gets the
    // placeholder.
    if (type == EventType::used)
        return kPlaceholderRect;
    // Each read advances the cursor, so one call more or fewer than in the layout event shifts the
    // later rectangles in the group.
    return current->topGroup->NextEntry()->rect;
}

Rect GUILayoutUtility::GetRectForSize(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                      Ref<GUIStyle> style, Ref<GUILayoutOptionArray> options)
{
    EnsureState();
    const EventType type = LayoutEventType();
    if (type == EventType::layout)
    {
        current->topGroup->Add(
            LayoutEntry::Create(minWidth, maxWidth, minHeight, maxHeight, std::move(style), std::move(options)));
        return kPlaceholderRect;
    }
    if (type == EventType::used)
        return kPlaceholderRect;
    return current->topGroup->NextEntry()->rect;
}

Ref<GUIStyle> GUILayoutUtility::get_spaceStyle()
{
    if (!s_SpaceStyle)
    {
        s_SpaceStyle = GUIStyle::Create();
    }
    s_SpaceStyle->set_stretchWidth(false);
    return s_SpaceStyle;
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    Rect r;
    ec::GUILayoutUtility_Internal_GetWindowRect(windowID, &r);
    return r;
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r)
{
    ec::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(windowID, &r);
}

} // namespace VelmoEngine
