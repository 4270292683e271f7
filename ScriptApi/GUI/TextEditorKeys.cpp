// The key table shared by all text editors: key-down events to editing operations.

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <unordered_map>

namespace VelmoEngine {

using TextEditOp = TextEditor::TextEditOp;
using managed::Ref;

namespace {

// Pairs a key description, in the form Event::KeyboardEvent parses, with the operation it starts.
// The tables below stay plain constants, and Bind turns the entries into events when the key table
// is built.
struct KeyBinding
{
    const char* key;
    TextEditOp op;
};

// These entries are bound before either group. Modifiers are part of a key, so "#backspace" needs
// its own entry although it does the same as "backspace"; without it the modified key would find
// nothing.
constexpr KeyBinding kEveryPlatform[] = {
    {"left", TextEditOp::CaretLeft},
    {"right", TextEditOp::CaretRight},
    {"up", TextEditOp::CaretUp},
    {"down", TextEditOp::CaretDown},
    {"#left", TextEditOp::ExtendLeft},
    {"#right", TextEditOp::ExtendRight},
    {"#up", TextEditOp::ExtendUp},
    {"#down", TextEditOp::ExtendDown},
    {"delete", TextEditOp::DeleteForward},
    {"backspace", TextEditOp::DeleteBackward},
    {"#backspace", TextEditOp::DeleteBackward},
};

// Platform values 0, 1, 3 and 4.
constexpr KeyBinding kFirstGroup[] = {
    {"^left", TextEditOp::CaretToRowStart},
    {"^right", TextEditOp::CaretToRowEnd},
    {"&left", TextEditOp::CaretWordBack},
    {"&right", TextEditOp::CaretWordForward},
    {"&up", TextEditOp::CaretPrevParagraph},
    {"&down", TextEditOp::CaretNextParagraph},
    {"%left", TextEditOp::CaretToRowStart},
    {"%right", TextEditOp::CaretToRowEnd},
    {"%up", TextEditOp::CaretToTextStart},
    {"%down", TextEditOp::CaretToTextEnd},
    {"#home", TextEditOp::ExtendToTextStart},
    {"#end", TextEditOp::ExtendToTextEnd},
    {"#^left", TextEditOp::GrowToRowStart},
    {"#^right", TextEditOp::GrowToRowEnd},
    {"#^up", TextEditOp::ExtendPrevParagraph},
    {"#^down", TextEditOp::ExtendNextParagraph},
    {"#&left", TextEditOp::ExtendWordBack},
    {"#&right", TextEditOp::ExtendWordForward},
    {"#&up", TextEditOp::ExtendPrevParagraph},
    {"#&down", TextEditOp::ExtendNextParagraph},
    {"#%left", TextEditOp::GrowToRowStart},
    {"#%right", TextEditOp::GrowToRowEnd},
    {"#%up", TextEditOp::ExtendToTextStart},
    {"#%down", TextEditOp::ExtendToTextEnd},
    {"%a", TextEditOp::SelectAll},
    {"%x", TextEditOp::Cut},
    {"%c", TextEditOp::Copy},
    {"%v", TextEditOp::Paste},
    {"^d", TextEditOp::DeleteForward},
    {"^h", TextEditOp::DeleteBackward},
    {"^b", TextEditOp::CaretLeft},
    {"^f", TextEditOp::CaretRight},
    {"^a", TextEditOp::CaretToLineStart},
    {"^e", TextEditOp::CaretToLineEnd},
    {"&delete", TextEditOp::DeleteNextWord},
    {"&backspace", TextEditOp::DeletePrevWord},
    {"%backspace", TextEditOp::DeleteToLineStart},
};

// Every other platform value, this system's own among them.
constexpr KeyBinding kSecondGroup[] = {
    {"home", TextEditOp::CaretToRowStart},
    {"end", TextEditOp::CaretToRowEnd},
    {"%left", TextEditOp::CaretWordBack},
    {"%right", TextEditOp::CaretWordForward},
    {"%up", TextEditOp::CaretPrevParagraph},
    {"%down", TextEditOp::CaretNextParagraph},
    {"^left", TextEditOp::CaretPrevWordEnd},
    {"^right", TextEditOp::CaretNextWordStart},
    {"^up", TextEditOp::CaretPrevParagraph},
    {"^down", TextEditOp::CaretNextParagraph},
    {"#^left", TextEditOp::ExtendPrevWordEnd},
    {"#^right", TextEditOp::ExtendNextWordStart},
    {"#^up", TextEditOp::ExtendPrevParagraph},
    {"#^down", TextEditOp::ExtendNextParagraph},
    {"#home", TextEditOp::ExtendToRowStart},
    {"#end", TextEditOp::ExtendToRowEnd},
    {"^delete", TextEditOp::DeleteNextWord},
    {"^backspace", TextEditOp::DeletePrevWord},
    {"%backspace", TextEditOp::DeleteToLineStart},
    {"^a", TextEditOp::SelectAll},
    {"^x", TextEditOp::Cut},
    {"^c", TextEditOp::Copy},
    {"^v", TextEditOp::Paste},
    {"#delete", TextEditOp::Cut},
    {"^insert", TextEditOp::Copy},
    {"#insert", TextEditOp::Paste},
};

// Keys compare as events do: type, modifiers and key code; the character is not looked at.
struct EventHash
{
    // Going through uint32_t keeps a negative hash code from being sign-extended into a 64-bit
    // size_t: -1 becomes 4294967295. The hash has to agree with Equals, or find would look in the
    // wrong bucket.
    size_t operator()(const Ref<Event>& e) const { return static_cast<uint32_t>(e->GetHashCode()); }
};
// Compares the events' contents, not the references, so an event arriving from the GUI can match
// an entry made from a string. Both references are used unchecked, so a null event must not reach
// the table.
struct EventEqual
{
    bool operator()(const Ref<Event>& a, const Ref<Event>& b) const { return a->Equals(b); }
};
using KeyTable = std::unordered_map<Ref<Event>, TextEditOp, EventHash, EventEqual>;

// Null until the first key event needs it. GetKeyTable builds it and ReleaseTextEditorStatics
// frees it.
KeyTable* s_KeyTable = nullptr;

// A later binding for an equal key replaces the operation of the earlier one, so the order of the
// Bind calls decides which wins.
void Bind(KeyTable& table, const KeyBinding& binding)
{
    table.insert_or_assign(Event::KeyboardEvent(managed::String::FromUtf8(binding.key)), binding.op);
}

// Builds the table on the first call and returns the same one afterwards, so the platform is read
// only once per table. The reference holds until ReleaseTextEditorStatics runs.
const KeyTable& GetKeyTable()
{
    if (s_KeyTable == nullptr)
    {
        // A disabled GUI filters key events to another type, under which all keys of one modifier set would be
        // one key: the table is built as an enabled GUI sees its events.
        const bool enabled = GUI::get_enabled();
        // This must come before the first Bind, since Bind creates the events that become the
        // table's keys.
        GUI::set_enabled(true);
        auto* table = new KeyTable();
        for (const KeyBinding& binding : kEveryPlatform)
            Bind(*table, binding);
        // The platform picks exactly one of the two groups, and the same key may mean different
        // things in them: "%left" goes to the row start with platform 3, but one word back with
        // platform 2.
        const int32_t platform = Application::get_platform();
        const bool firstGroup = platform == 0 || platform == 1 || platform == 3 || platform == 4;
        if (firstGroup)
            for (const KeyBinding& binding : kFirstGroup)
                Bind(*table, binding);
        else
            for (const KeyBinding& binding : kSecondGroup)
                Bind(*table, binding);
        // The first key may arrive in the middle of a GUI pass, so the caller gets back the
        // enabled state it had set.
        GUI::set_enabled(enabled);
        // The pointer is stored only after the last Bind, so it does not refer to a half-filled
        // table if building ends early.
        s_KeyTable = table;
    }
    return *s_KeyTable;
}

// Puts an event's modifiers back however the lookup ends.
struct ModifiersRestorer
{
    // A plain reference that does not keep the event alive. In HandleKey the parameter e holds the
    // event for longer than this object lives.
    Event& event;
    EventModifiers modifiers;
    ~ModifiersRestorer() { event.set_modifiers(modifiers); }
};

} // namespace

// Looks the event up with the Caps Lock bit cleared on the caller's own object, runs the bound
// operation, then scrolls to the caret. True means that the key was bound, not that the text
// changed.
bool TextEditor::HandleKey(Ref<Event> e)
{
    // A null event is answered like an unbound key, before anything dereferences it.
    if (!e)
        return false;
    const KeyTable& table = GetKeyTable();
    // Has to read the modifiers before the next statement changes them. From here on, an early
    // return or an exception also puts them back.
    const ModifiersRestorer restorer{*e, e->get_modifiers()};
    // Caps Lock changes no binding.
    e->set_modifiers(static_cast<EventModifiers>(int32_t(restorer.modifiers) & ~int32_t(EventModifiers::CapsLock)));
    // With the bit cleared, "left" pressed under Caps Lock equals the entry for "left" and moves
    // the caret.
    const auto found = table.find(e);
    if (found == table.end())
        return false;
    // The answer of Execute is dropped: a Copy or a plain move leaves the text alone, yet the key
    // still counts as handled.
    Execute(found->second);
    // Restored here already, so that ScrollToCaret runs with the event as it came in. The
    // destructor later writes the same value again, which changes nothing.
    e->set_modifiers(restorer.modifiers);
    ScrollToCaret();
    return true;
}

// Registers the operation enum with the managed image under its nested name, in which a plus sign
// joins the outer and inner type. The names are written out by hand, so a value added to
// TextEditOp needs a line here as well.
void DeclareTextEditorClasses(managed::Image& image)
{
    managed::ClassBuilder<TextEditOp>(image, kNs, "TextEditor+TextEditOp")
        .EnumValue("CaretLeft", TextEditOp::CaretLeft)
        .EnumValue("CaretRight", TextEditOp::CaretRight)
        .EnumValue("CaretUp", TextEditOp::CaretUp)
        .EnumValue("CaretDown", TextEditOp::CaretDown)
        .EnumValue("CaretToLineStart", TextEditOp::CaretToLineStart)
        .EnumValue("CaretToLineEnd", TextEditOp::CaretToLineEnd)
        .EnumValue("CaretToTextStart", TextEditOp::CaretToTextStart)
        .EnumValue("CaretToTextEnd", TextEditOp::CaretToTextEnd)
        .EnumValue("CaretToRowStart", TextEditOp::CaretToRowStart)
        .EnumValue("CaretToRowEnd", TextEditOp::CaretToRowEnd)
        .EnumValue("CaretWordBack", TextEditOp::CaretWordBack)
        .EnumValue("CaretWordForward", TextEditOp::CaretWordForward)
        .EnumValue("CaretNextParagraph", TextEditOp::CaretNextParagraph)
        .EnumValue("CaretPrevParagraph", TextEditOp::CaretPrevParagraph)
        .EnumValue("CaretNextWordStart", TextEditOp::CaretNextWordStart)
        .EnumValue("CaretPrevWordEnd", TextEditOp::CaretPrevWordEnd)
        .EnumValue("ExtendLeft", TextEditOp::ExtendLeft)
        .EnumValue("ExtendRight", TextEditOp::ExtendRight)
        .EnumValue("ExtendUp", TextEditOp::ExtendUp)
        .EnumValue("ExtendDown", TextEditOp::ExtendDown)
        .EnumValue("ExtendToTextStart", TextEditOp::ExtendToTextStart)
        .EnumValue("ExtendToTextEnd", TextEditOp::ExtendToTextEnd)
        .EnumValue("GrowToRowStart", TextEditOp::GrowToRowStart)
        .EnumValue("GrowToRowEnd", TextEditOp::GrowToRowEnd)
        .EnumValue("ExtendToRowStart", TextEditOp::ExtendToRowStart)
        .EnumValue("ExtendToRowEnd", TextEditOp::ExtendToRowEnd)
        .EnumValue("ExtendWordBack", TextEditOp::ExtendWordBack)
        .EnumValue("ExtendWordForward", TextEditOp::ExtendWordForward)
        .EnumValue("ExtendPrevWordEnd", TextEditOp::ExtendPrevWordEnd)
        .EnumValue("ExtendNextWordStart", TextEditOp::ExtendNextWordStart)
        .EnumValue("ExtendPrevParagraph", TextEditOp::ExtendPrevParagraph)
        .EnumValue("ExtendNextParagraph", TextEditOp::ExtendNextParagraph)
        .EnumValue("DeleteForward", TextEditOp::DeleteForward)
        .EnumValue("DeleteBackward", TextEditOp::DeleteBackward)
        .EnumValue("DeletePrevWord", TextEditOp::DeletePrevWord)
        .EnumValue("DeleteNextWord", TextEditOp::DeleteNextWord)
        .EnumValue("DeleteToLineStart", TextEditOp::DeleteToLineStart)
        .EnumValue("Cut", TextEditOp::Cut)
        .EnumValue("Copy", TextEditOp::Copy)
        .EnumValue("Paste", TextEditOp::Paste)
        .EnumValue("SelectAll", TextEditOp::SelectAll)
        .EnumValue("ClearSelection", TextEditOp::ClearSelection);
}

// Frees the table together with the event references it holds. Calling it before any key was
// handled is fine, since deleting a null pointer does nothing.
void ReleaseTextEditorStatics()
{
    delete s_KeyTable;
    // Cleared so that a later GetKeyTable builds a fresh table, reading the platform again,
    // instead of returning the freed one.
    s_KeyTable = nullptr;
}

} // namespace VelmoEngine
