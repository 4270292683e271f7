#include "ScriptApi/GUI/Event.h"

#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

managed::Ref<Event> Event::s_Current;

EventType Event::get_type() { return static_cast<EventType>(ec::Event_get_type(this)); }
void Event::set_type(EventType value) { ec::Event_set_type(this, static_cast<int32_t>(value)); }
int32_t Event::get_keyCode() { return ec::Event_get_keyCode(this); }
void Event::set_keyCode(int32_t value) { ec::Event_set_keyCode(this, value); }
EventModifiers Event::get_modifiers() { return static_cast<EventModifiers>(ec::Event_get_modifiers(this)); }
void Event::set_modifiers(EventModifiers value) { ec::Event_set_modifiers(this, static_cast<int32_t>(value)); }
void Event::Use() { ec::Event_Use(this); }

bool Event::get_isMouse()
{
    const EventType type = get_type();
    return type == EventType::mouseDown || type == EventType::mouseUp || type == EventType::mouseMove ||
           type == EventType::mouseDrag;
}

void DeclareGUIEventClasses(managed::Image& image)
{
    ClassBuilder<EventType>(image, kNs, "EventType")
        .EnumValue("mouseDown", EventType::mouseDown)
        .EnumValue("mouseUp", EventType::mouseUp)
        .EnumValue("mouseMove", EventType::mouseMove)
        .EnumValue("mouseDrag", EventType::mouseDrag)
        .EnumValue("keyDown", EventType::keyDown)
        .EnumValue("keyUp", EventType::keyUp)
        .EnumValue("scrollWheel", EventType::scrollWheel)
        .EnumValue("repaint", EventType::repaint)
        .EnumValue("layout", EventType::layout)
        .EnumValue("dragUpdated", EventType::dragUpdated)
        .EnumValue("dragPerformed", EventType::dragPerformed)
        .EnumValue("ignore", EventType::ignore)
        .EnumValue("used", EventType::used)
        .EnumValue("validateCommand", EventType::validateCommand)
        .EnumValue("executeCommand", EventType::executeCommand)
        .EnumValue("dragExited", EventType::dragExited);
    ClassBuilder<EventModifiers>(image, kNs, "EventModifiers")
        .EnumValue("None", EventModifiers::None)
        .EnumValue("Shift", EventModifiers::Shift)
        .EnumValue("Control", EventModifiers::Control)
        .EnumValue("Alt", EventModifiers::Alt)
        .EnumValue("Command", EventModifiers::Command)
        .EnumValue("Numeric", EventModifiers::Numeric)
        .EnumValue("CapsLock", EventModifiers::CapsLock)
        .EnumValue("FunctionKey", EventModifiers::FunctionKey);
    ClassBuilder<Event>(image, kNs, "Event", managed::kClassSealed).Members();
    ClassBuilder<Event>(image, kNs, "Event", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
