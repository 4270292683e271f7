/*
 * Implements the scripting GUI event as a thin layer over a native event record. Most accessors
 * forward straight to an engine call, while the modifier flags, type tests, equality, hash and
 * text are computed here from those accessors. Two static references are shared state: the current
 * event and a master event created on first need, and changing the current one through set_current
 * or Internal_MakeMasterEventCurrent also hands its record to the engine. KeyboardEvent works the
 * other way, turning a text such as "^c" into a filled key-down event by means of the name tables
 * at the top. An event needs one of its Ctor calls before its record can be used.
 */
#include "ScriptApi/GUI/Event.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <unordered_map>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
namespace ec = EngineCall;

// Both references hold their events alive. They start null; s_MasterEvent is filled by whichever
// comes first, Internal_MakeMasterEventCurrent or set_current with null, and is then reused.
Ref<Event> Event::s_Current;
Ref<Event> Event::s_MasterEvent;

namespace {

// These repeat the values of EventModifiers as plain integers so that they can be combined with |
// and ~ without casts; the two lists must stay equal.
constexpr int32_t kShift = 1, kControl = 2, kAlt = 4, kCommand = 8, kNumeric = 16, kCapsLock = 32,
                  kFunctionKey = 64;

// The key names KeyboardEvent knows, by row (their index is what the table answers).
constexpr const char* kKeyNames[] = {
    "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[.]", "[/]", "[-]", "[+]", "[=]",
    "[equals]", "[enter]", "up", "down", "left", "right", "insert", "home", "end", "pgdn", "page up", "pageup",
    "page down", "backspace", "delete", "tab", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11",
    "f12", "f13", "f14", "f15", "[esc]", "return", "space"};
// KeyNameTable loops to 49 and KeyboardEvent tests fixed row numbers, so inserting or moving a
// name means updating both. Appending at the end also needs a new branch, because the last one
// treats every remaining row as space.
static_assert(std::size(kKeyNames) == 49);

// The key codes that have enumeration names; other multi-character names are unknown.
struct NamedKeyCode
{
    const char* name;
    int32_t code;
};
// Names are in lower case because the lookup receives lowered text. No entry has code 0, which
// leaves 0 free to mean "not found", and no code occurs twice, so the search by code has one
// answer.
constexpr NamedKeyCode kKeyCodeNames[] = {
    {"backspace", 8},     {"tab", 9},          {"return", 13},        {"escape", 27},        {"space", 32},
    {"delete", 127},      {"keypad0", 256},    {"keypad1", 257},      {"keypad2", 258},      {"keypad3", 259},
    {"keypad4", 260},     {"keypad5", 261},    {"keypad6", 262},      {"keypad7", 263},      {"keypad8", 264},
    {"keypad9", 265},     {"keypadperiod", 266}, {"keypaddivide", 267}, {"keypadminus", 269}, {"keypadplus", 270},
    {"keypadenter", 271}, {"keypadequals", 272}, {"uparrow", 273},    {"downarrow", 274},    {"rightarrow", 275},
    {"leftarrow", 276},   {"insert", 277},     {"home", 278},         {"end", 279},          {"pageup", 280},
    {"pagedown", 281},    {"f1", 282},         {"f2", 283},           {"f3", 284},           {"f4", 285},
    {"f5", 286},          {"f6", 287},         {"f7", 288},           {"f8", 289},           {"f9", 290},
    {"f10", 291},         {"f11", 292},        {"f12", 293},          {"f13", 294},          {"f14", 295},
    {"f15", 296}};

// Held by pointer, so nothing is built until the first KeyboardEvent lookup and no destructor runs
// at exit.
std::unordered_map<std::u16string, int32_t>* s_KeyNameTable = nullptr;

const std::unordered_map<std::u16string, int32_t>& KeyNameTable()
{
    if (s_KeyNameTable == nullptr)
    {
        // The argument is the initial bucket count, not a limit on entries.
        s_KeyNameTable = new std::unordered_map<std::u16string, int32_t>(49);
        for (int32_t i = 0; i < 49; ++i)
        {
            // The names are plain ASCII, so widening each char gives the UTF-16 key that the
            // managed string's characters are compared with.
            std::u16string name;
            for (const char* c = kKeyNames[i]; *c != 0; ++c)
                name.push_back(char16_t(*c));
            s_KeyNameTable->emplace(std::move(name), i);
        }
    }
    return *s_KeyNameTable;
}

// Changes ASCII letters only; every other code unit passes through, so the length stays the same
// and the result does not depend on the locale.
char16_t ToLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

int32_t FindKeyCodeByName(const std::u16string& lowerName)
{
    for (const NamedKeyCode& key : kKeyCodeNames)
    {
        const char* c = key.name;
        size_t i = 0;
        while (c[i] != 0 && i < lowerName.size() && char16_t(c[i]) == lowerName[i])
            ++i;
        // Both strings must end together. For "f1" against the entry "f10" the loop stops at i = 2
        // with '0' left in the entry, so the shorter name does not match the longer one.
        if (c[i] == 0 && i == lowerName.size())
            return key.code;
    }
    return 0;
}

// The reverse of FindKeyCodeByName. Letters and digits have no entry, so 97 gives nullptr and
// EnumText prints the number instead.
const char* KeyCodeName(int32_t code)
{
    for (const NamedKeyCode& key : kKeyCodeNames)
        if (key.code == code)
            return key.name;
    return nullptr;
}

// The array is indexed by the value, so its order must follow EventType from 0 to 15. A value
// outside that range gives nullptr, which EnumText turns into a decimal number.
const char* EventTypeName(int32_t type)
{
    static constexpr const char* kNames[] = {"mouseDown",  "mouseUp",       "mouseMove", "mouseDrag",
                                             "keyDown",    "keyUp",         "scrollWheel", "repaint",
                                             "layout",     "dragUpdated",   "dragPerformed", "ignore",
                                             "used",       "validateCommand", "executeCommand", "dragExited"};
    return type >= 0 && type < int32_t(std::size(kNames)) ? kNames[type] : nullptr;
}

std::string EnumText(const char* name, int32_t value)
{
    return name != nullptr ? std::string(name) : std::to_string(value);
}

// Lists the set bits from lowest to highest, so 3 gives "Shift, Control". If a bit above the seven
// named ones is set, the whole value is printed as a number: 129 gives "129", not "Shift".
std::string ModifiersText(int32_t modifiers)
{
    static constexpr const char* kNames[] = {"Shift", "Control", "Alt", "Command", "Numeric", "CapsLock",
                                             "FunctionKey"};
    if (modifiers == 0)
        return "None";
    if ((modifiers & ~127) != 0)
        return std::to_string(modifiers);
    std::string text;
    for (int bit = 0; bit < 7; ++bit)
        if ((modifiers & (1 << bit)) != 0)
        {
            if (!text.empty())
                text += ", ";
            text += kNames[bit];
        }
    return text;
}

// Keeps one decimal, so 12.34 becomes "12.3". snprintf bounds the output to the buffer and cuts
// longer text.
std::string FloatText(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.1f", value);
    return buffer;
}

} // namespace

void Event::Ctor()
{
    ec::Event_Init(this);
}

void Event::Ctor(Ref<Event> other)
{
    // The check comes first so that a null source raises the exception before the engine call is
    // made.
    if (!other)
        detail::ThrowNew<managed::ArgumentException>("Event to copy from is null.");
    ec::Event_InitCopy(this, other.Get());
}

void Event::Ctor(intptr_t nativeEvent)
{
    ec::Event_InitPtr(this, nativeEvent);
}

// New alone leaves m_Ptr null; the Ctor call is what gives the event its record, so code that
// wants an empty event should come through here.
Ref<Event> Event::Create()
{
    Ref<Event> event = managed::New<Event>();
    event->Ctor();
    return event;
}

// Runs because the C++ constructor registers every event for finalization, including one whose
// Ctor was not called or threw and whose m_Ptr is still null.
void Event::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::Event_Cleanup, "Event");
}

void Event::Internal_MakeMasterEventCurrent()
{
    if (!s_MasterEvent)
        s_MasterEvent = Create();
    // The managed reference and the engine's record pointer are changed together; setting just one
    // would leave scripts and the engine looking at different events.
    s_Current = s_MasterEvent;
    ec::Event_Internal_SetNativeEvent(reinterpret_cast<intptr_t>(s_MasterEvent->m_Ptr));
}

void Event::set_current(Ref<Event> value)
{
    if (value)
        s_Current = std::move(value);
    else
    {
        if (!s_MasterEvent)
            s_MasterEvent = Create();
        s_Current = s_MasterEvent;
    }
    // The pointer is read from s_Current rather than from value, because value has been moved from
    // in the first branch and is null in the second.
    ec::Event_Internal_SetNativeEvent(reinterpret_cast<intptr_t>(s_Current->m_Ptr));
}

// The casts here and below rely on EventType having the same numbering as the native record.
EventType Event::get_rawType() { return static_cast<EventType>(ec::Event_get_rawType(this)); }
EventType Event::get_type() { return static_cast<EventType>(ec::Event_get_type(this)); }
void Event::set_type(EventType value) { ec::Event_set_type(this, static_cast<int32_t>(value)); }
EventType Event::GetTypeForControl(int32_t controlID)
{
    return static_cast<EventType>(ec::Event_GetTypeForControl(this, controlID));
}

// The engine returns value types through a pointer, so a local receives the result; the setters
// pass the address of their own by-value parameter in the same way.
Vector2 Event::get_mousePosition()
{
    Vector2 value;
    ec::Event_Internal_GetMousePosition(this, &value);
    return value;
}
void Event::set_mousePosition(Vector2 value) { ec::Event_INTERNAL_CALL_Internal_SetMousePosition(this, &value); }
Vector2 Event::get_delta()
{
    Vector2 value;
    ec::Event_Internal_GetMouseDelta(this, &value);
    return value;
}
void Event::set_delta(Vector2 value) { ec::Event_INTERNAL_CALL_Internal_SetMouseDelta(this, &value); }

Ray Event::get_mouseRay() { return Ray(Vector3(0, 1, 0), Vector3(0, 1, 0)); }
void Event::set_mouseRay(Ray) {}

int32_t Event::get_button() { return ec::Event_get_button(this); }
void Event::set_button(int32_t value) { ec::Event_set_button(this, value); }
EventModifiers Event::get_modifiers() { return static_cast<EventModifiers>(ec::Event_get_modifiers(this)); }
void Event::set_modifiers(EventModifiers value) { ec::Event_set_modifiers(this, static_cast<int32_t>(value)); }
float Event::get_pressure() { return ec::Event_get_pressure(this); }
void Event::set_pressure(float value) { ec::Event_set_pressure(this, value); }
int32_t Event::get_clickCount() { return ec::Event_get_clickCount(this); }
void Event::set_clickCount(int32_t value) { ec::Event_set_clickCount(this, value); }
char16_t Event::get_character() { return ec::Event_get_character(this); }
void Event::set_character(char16_t value) { ec::Event_set_character(this, value); }
Ref<managed::String> Event::get_commandName() { return ec::Event_get_commandName(this); }
void Event::set_commandName(Ref<managed::String> value) { ec::Event_set_commandName(this, value.Get()); }
int32_t Event::get_keyCode() { return ec::Event_get_keyCode(this); }
void Event::set_keyCode(int32_t value) { ec::Event_set_keyCode(this, value); }

namespace {
bool HasBit(Event& event, int32_t bit) { return (int32_t(event.get_modifiers()) & bit) != 0; }
// Reads all modifiers, changes one bit and writes them back, so the others survive. Clearing
// kControl in 3 computes 3 & ~2 = 1 and leaves Shift set.
void SetBit(Event& event, int32_t bit, bool value)
{
    const int32_t modifiers = int32_t(event.get_modifiers());
    event.set_modifiers(static_cast<EventModifiers>(value ? modifiers | bit : modifiers & ~bit));
}
} // namespace

bool Event::get_shift() { return HasBit(*this, kShift); }
void Event::set_shift(bool value) { SetBit(*this, kShift, value); }
bool Event::get_control() { return HasBit(*this, kControl); }
void Event::set_control(bool value) { SetBit(*this, kControl, value); }
bool Event::get_alt() { return HasBit(*this, kAlt); }
void Event::set_alt(bool value) { SetBit(*this, kAlt, value); }
bool Event::get_command() { return HasBit(*this, kCommand); }
void Event::set_command(bool value) { SetBit(*this, kCommand, value); }
bool Event::get_capsLock() { return HasBit(*this, kCapsLock); }
void Event::set_capsLock(bool value) { SetBit(*this, kCapsLock, value); }
bool Event::get_numeric() { return HasBit(*this, kNumeric); }
void Event::set_numeric(bool value) { SetBit(*this, kNumeric, value); }
bool Event::get_functionKey() { return HasBit(*this, kFunctionKey); }

// Uses the filtered type, so the answer can change with the GUI state while the raw type stays the
// same. GetHashCode, Equals and ToString branch on this test and inherit that behaviour.
bool Event::get_isKey()
{
    const EventType type = get_type();
    return type == EventType::keyDown || type == EventType::keyUp;
}

// Scroll wheel and drag-and-drop events do not count, so Equals and GetHashCode ignore their
// position.
bool Event::get_isMouse()
{
    const EventType type = get_type();
    return type == EventType::mouseDown || type == EventType::mouseUp || type == EventType::mouseMove ||
           type == EventType::mouseDrag;
}

void Event::Use() { ec::Event_Use(this); }

bool Event::PopEvent(Ref<Event> outEvent) { return ec::Event_PopEvent(outEvent.Get()); }

Ref<Event> Event::KeyboardEvent(Ref<managed::String> key)
{
    Ref<Event> event = Create();
    // Set before the early return, so a null or empty key still yields a key-down event, just
    // without a key.
    event->set_type(EventType::keyDown);
    if (!key || key->GetLength() == 0)
        return event;
    const std::u16string& text = key->GetChars();
    size_t start = 0;
    int32_t modifiers = int32_t(event->get_modifiers());
    // Collects prefix characters in any order until the first other one. "&^s" adds 4, then 2, and
    // stops at "s" with start = 2; a repeated prefix changes nothing. These four characters are
    // therefore taken as modifiers wherever they lead the text.
    for (; start < text.size(); ++start)
    {
        const char16_t c = text[start];
        const int32_t bit = c == u'&' ? kAlt : c == u'^' ? kControl : c == u'%' ? kCommand : c == u'#' ? kShift : 0;
        if (bit == 0)
            break;
        modifiers |= bit;
    }
    event->set_modifiers(static_cast<EventModifiers>(modifiers));
    std::u16string name = text.substr(start);
    std::transform(name.begin(), name.end(), name.begin(), ToLower);

    // Listed names are tried first because they can also set a character or the function-key bit,
    // which the plain code lookup further down does not do.
    const auto& table = KeyNameTable();
    const auto found = table.find(name);
    if (found != table.end())
    {
        const int32_t row = found->second;
        // A negative character means the key produces no text, and the event's character is left
        // as it was.
        auto set = [&](int32_t character, int32_t keyCode) {
            if (character >= 0)
                event->set_character(char16_t(character));
            event->set_keyCode(keyCode);
        };
        // Starts from the local modifiers, so the prefix bits are kept while the function-key bit
        // is switched on or off.
        auto functionKey = [&](bool on) { event->set_modifiers(static_cast<EventModifiers>(
                                              on ? modifiers | kFunctionKey : modifiers & ~kFunctionKey)); };
        // The row doubles as the digit: "[7]" is row 7 and gets character '7' with code 256 + 7 =
        // 263.
        if (row <= 9)
            set('0' + row, 256 + row);
        else if (row <= 16)
        {
            static constexpr int32_t kCharacters[] = {'.', '/', '-', '+', '=', '=', 10};
            static constexpr int32_t kCodes[] = {266, 267, 269, 270, 272, 272, 271};
            set(kCharacters[row - 10], kCodes[row - 10]);
        }
        else if (row <= 29)
        {
            // Follows rows 17 to 29 of kKeyNames, so "left" (row 19) takes index 2, code 276. The
            // codes 280 and 281 each appear twice because both page keys have two spellings.
            static constexpr int32_t kCodes[] = {273, 274, 276, 275, 277, 278, 279, 281, 280, 280, 281, 8, 127};
            set(-1, kCodes[row - 17]);
            functionKey(true);
        }
        else if (row == 30)
            set(-1, 9);
        else if (row <= 45)
        {
            set(-1, 282 + (row - 31));
            // "f5" is row 35, so its code is 282 + 4 = 286, the same value that kKeyCodeNames
            // holds for it.
            functionKey(true);
        }
        else if (row == 46)
            set(-1, 27);
        else if (row == 47)
        {
            set(10, 13);
            functionKey(false);
        }
        else
        {
            set(' ', 32);
            functionKey(false);
        }
        return event;
    }
    // For an unlisted single character the code is the lowered character itself: "A" gives 97 for
    // both.
    if (name.size() == 1)
    {
        event->set_character(name[0]);
        event->set_keyCode(name[0]);
        // With a modifier held the key is a shortcut rather than typed text, so "^c" keeps code 99
        // but has character 0.
        if (modifiers != 0)
            event->set_character(0);
        return event;
    }
    // Catches spellings found only in the second table, such as "escape" (27) or "pagedown" (281).
    // An unknown name is logged, and the caller still gets an event, with key code 0 and the
    // parsed modifiers.
    const int32_t code = FindKeyCodeByName(name);
    if (code == 0)
        Debug::LogError(Ref<managed::Object>(managed::String::FromUtf8(
            "KeyboardEvent: no key is named '" + managed::String::Utf16ToUtf8(name) + "'.")));
    event->set_keyCode(code);
    return event;
}

int32_t Event::GetHashCode()
{
    int32_t hash = 1;
    if (get_isKey())
        hash = int32_t(uint16_t(get_keyCode()));
    if (get_isMouse())
        hash = get_mousePosition().GetHashCode();
    // The product is taken unsigned so that overflow wraps instead of being undefined. Key code 97
    // with Control gives 97 * 37 = 3589, then 3589 | 2 = 3591. Events that are neither key nor
    // mouse start from 1, so they differ by modifiers alone.
    return int32_t(uint32_t(hash) * 37u) | int32_t(get_modifiers());
}

bool Event::Equals(Ref<managed::Object> other)
{
    if (!other)
        return false;
    if (other.Get() == this)
        return true;
    // Requiring the same class makes the cast below valid.
    if (other->GetClass() != GetClass())
        return false;
    Event& event = static_cast<Event&>(*other);
    if (get_type() != event.get_type() || get_modifiers() != event.get_modifiers())
        return false;
    if (get_isKey())
        return get_keyCode() == event.get_keyCode();
    if (get_isMouse())
        return Vector2::op_Equality(get_mousePosition(), event.get_mousePosition());
    // Other kinds have nothing further to compare, so two separate repaint events are unequal even
    // with the same modifiers; just the identity test above makes such an event equal to itself.
    return false;
}

Ref<managed::String> Event::ToString()
{
    const int32_t type = int32_t(get_type());
    const std::string typeText = EnumText(EventTypeName(type), type);
    const std::string modifiers = ModifiersText(int32_t(get_modifiers()));
    std::string text;
    if (get_isKey())
    {
        const int32_t keyCode = get_keyCode();
        const std::string key = EnumText(KeyCodeName(keyCode), keyCode);
        // Held as an integer so that it prints as a number: a plain "a" key-down reads "Event
        // keyDown, character 97, modifiers None, key 97".
        const int32_t character = get_character();
        if (character == 0)
            text = "Event " + typeText + ", modifiers " + modifiers + ", key " + key;
        else
            text = "Event " + typeText + ", character " + std::to_string(character) + ", modifiers " + modifiers +
                   ", key " + key;
    }
    else if (get_isMouse())
    {
        const Vector2 position = get_mousePosition();
        text = "Event " + typeText + " at (" + FloatText(position.x) + ", " + FloatText(position.y) +
               "), modifiers " + modifiers;
    }
    else if (type == int32_t(EventType::validateCommand) || type == int32_t(EventType::executeCommand))
        text = "Event " + typeText + ", command " + get_commandName()->ToUtf8();
    else
        text = typeText;
    return managed::String::FromUtf8(text);
}

// Registers both enumerations and the full Event class. A new enumerator needs a line here as well
// as an entry in EventTypeName or ModifiersText, or ToString will print its number.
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
    // Members() takes its list from the VELMO_ macros in Event.h, so a new scripting member is
    // added there and not here.
    ClassBuilder<Event>(image, kNs, "Event", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
