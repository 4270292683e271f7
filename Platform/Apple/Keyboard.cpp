/*
 * Models the on-screen keyboard as one shared state: the current responder, whether it shows,
 * whether it was dismissed, and the observers. Becoming first responder turns it on and reports
 * the frame; resigning reports willHide and turns it off; Dismiss moves it off screen but leaves
 * the responder in place. The script calls act on that responder. There is no locking, so calls
 * belong on one thread.
 */
#include "Platform/Apple/Keyboard.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/ViewController.h"
#include <map>

namespace apple
{
namespace
{
struct KeyboardState
{
    std::map<int, Keyboard::Observer> observers;
    int nextObserver = 1;
    TextInput* responder = nullptr;
    bool visible = false;
    // Separate from visible: a dismissed keyboard still has its responder, and becoming first
    // responder again brings it back.
    bool dismissed = false;
};

KeyboardState& KeyboardModel()
{
    static KeyboardState state;
    return state;
}

// The keyboard sits along the interface's bottom edge, which in the screen's
// fixed (upright) points is the bottom, the top, the left edge (landscape
// right: the interface's bottom is the upright screen's left) or the right
// edge. Shown, it lies inside the screen; dismissed, just outside that edge.
Rect KeyboardFrame(bool shown)
{
    // On a 320 by 480 screen, portrait gives y 264 when shown and 480 when dismissed; landscape
    // left gives x 158 and 320.
    const Size screen = Screen::MainScreen()->GetBounds().size;
    const float portrait = 216.f, landscape = 162.f;
    switch (StatusBar::Get().orientation)
    {
        case kInterfaceOrientationPortraitUpsideDown:
            return MakeRect(0, shown ? 0 : -portrait, screen.width, portrait);
        case kInterfaceOrientationLandscapeRight:
            return MakeRect(shown ? 0 : -landscape, 0, landscape, screen.height);
        case kInterfaceOrientationLandscapeLeft:
            return MakeRect(shown ? screen.width - landscape : screen.width, 0, landscape, screen.height);
        default:
            return MakeRect(0, shown ? screen.height - portrait : screen.height, screen.width, portrait);
    }
}

Rect ShownFrame()
{
    return KeyboardFrame(true);
}

template<class F>
void ForEachObserver(F call)
{
    // A copy, so that observers may add or remove observers during the call; one removed midway is
    // still called in this round.
    const auto observers = KeyboardModel().observers;
    for (const auto& entry : observers)
        call(entry.second);
}
} // namespace

TextInput::TextInput(const Rect& frame, bool multiline) : View(frame), m_Multiline(multiline)
{
}

TextInput::~TextInput()
{
    if (IsFirstResponder())
    {
        // The responder is a bare pointer, so it has to be cleared before the object goes; no
        // willHide is sent here.
        KeyboardModel().responder = nullptr;
        KeyboardModel().visible = false;
    }
}

bool TextInput::BecomeFirstResponder()
{
    KeyboardState& state = KeyboardModel();
    // The old input resigns first, so observers hear its willHide before this one's didShow.
    if (state.responder != nullptr && state.responder != this)
        state.responder->ResignFirstResponder();
    // The state is set before observers run, so they see the new responder and IsVisible true.
    state.responder = this;
    state.visible = true;
    state.dismissed = false;
    const Rect frame = ShownFrame();
    ForEachObserver([&](const Keyboard::Observer& o) { if (o.didShow) o.didShow(frame); });
    ForEachObserver([&](const Keyboard::Observer& o) { if (o.didChangeFrame) o.didChangeFrame(frame); });
    return true;
}

bool TextInput::ResignFirstResponder()
{
    KeyboardState& state = KeyboardModel();
    if (state.responder != this)
        return false;
    // Sent while this is still the responder, so a handler can find it through GetFirstResponder.
    ForEachObserver([](const Keyboard::Observer& o) { if (o.willHide) o.willHide(); });
    state.responder = nullptr;
    state.visible = false;
    return true;
}

bool TextInput::IsFirstResponder() const
{
    return KeyboardModel().responder == this;
}

int Keyboard::AddObserver(Observer observer)
{
    const int id = KeyboardModel().nextObserver++;
    KeyboardModel().observers[id] = std::move(observer);
    return id;
}

void Keyboard::RemoveObserver(int id)
{
    KeyboardModel().observers.erase(id);
}

TextInput* Keyboard::GetFirstResponder()
{
    return KeyboardModel().responder;
}

bool Keyboard::IsVisible()
{
    return KeyboardModel().visible && !KeyboardModel().dismissed;
}

Rect Keyboard::GetFrame()
{
    return IsVisible() ? ShownFrame() : Rect{};
}

bool Keyboard::TypeText(const std::string& text)
{
    TextInput* input = KeyboardModel().responder;
    if (input == nullptr)
        return false;
    input->text = text;
    return true;
}

bool Keyboard::PressReturn()
{
    TextInput* input = KeyboardModel().responder;
    if (input == nullptr)
        return false;
    if (input->IsMultiline())
        input->text += "\n";
    else if (input->shouldReturn)
        input->shouldReturn(input);
    // True means there was a responder; what shouldReturn answered is not passed on.
    return true;
}

bool Keyboard::Dismiss()
{
    KeyboardState& state = KeyboardModel();
    if (state.responder == nullptr || state.dismissed)
        return false;
    state.dismissed = true;
    const Rect frame = KeyboardFrame(false);
    ForEachObserver([&](const Keyboard::Observer& o) { if (o.didChangeFrame) o.didChangeFrame(frame); });
    return true;
}

void Keyboard::ResetForTests()
{
    // Ids start again at 1, so an id handed out before the reset must not be used afterwards: it
    // may belong to a later observer.
    KeyboardModel() = KeyboardState();
}
} // namespace apple
