/*
 * Runs one on-screen keyboard session at a time through a single shared delegate. A request goes
 * through KeyboardShow into Show, which stores the values, sets the state flags and queues ShowUI
 * on the main run loop; the platform's notifications then drive PositionInput, which places and
 * reveals the toolbar and input. Hide ends the session from the Done, Cancel, return key and
 * KeyboardHide paths, and the flags and text stay readable afterwards for polling. The wish to
 * hide the input is kept outside the delegate, so it can be set before a keyboard exists and
 * carries over from one show to the next.
 */
#include "Classes/UI/Keyboard.h"

#include "Classes/UI/VelmoAppController+ViewHandling.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Platform/Apple/Keyboard.h"
#include "Platform/Apple/RunLoop.h"
#include "Platform/Apple/ViewController.h"
#include "Runtime/Core/Log/Log.h"

namespace
{
KeyboardDelegate* s_Keyboard = nullptr;
// Counts the delegates destroyed: a deferred show queued for an earlier one
// finds it gone (a new delegate may sit at the same address).
unsigned s_KeyboardGeneration = 0;
bool s_HideInputRequest = false;
// Marks a request not yet applied by UpdateInputHidden; while it is false, repositioning keeps the
// _inputHidden value that Show worked out.
bool s_HideInputChanged = false;

constexpr float kToolbarHeight = 48;
// The one-line field leaves room for the Done and Cancel buttons.
constexpr float kToolbarButtonsWidth = 54 + 100;
constexpr int kBorderStyleRounded = 3;
constexpr int kClearButtonWhileEditing = 1;
} // namespace

void KeyboardDelegate::Initialize()
{
    if (s_Keyboard != nullptr)
    {
        AssertString("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    s_Keyboard = new KeyboardDelegate();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (s_Keyboard == nullptr)
        s_Keyboard = new KeyboardDelegate();
    return *s_Keyboard;
}

KeyboardDelegate* KeyboardDelegate::Existing() { return s_Keyboard; }

void KeyboardDelegate::Destroy()
{
    // The destructor unregisters the observer, whose callbacks hold a raw this pointer. The hide
    // request is reset below so that it does not leak into the next delegate.
    delete s_Keyboard;
    s_Keyboard = nullptr;
    ++s_KeyboardGeneration;
    s_HideInputRequest = false;
    s_HideInputChanged = false;
}

void KeyboardDelegate::StartReorientation()
{
    if (s_Keyboard == nullptr || !s_Keyboard->_active)
        return;
    if (s_Keyboard->multiline)
        s_Keyboard->inputView->SetHidden(true);
    s_Keyboard->toolbar->SetHidden(true);
}

void KeyboardDelegate::FinishReorientation()
{
    if (s_Keyboard == nullptr || !s_Keyboard->_active)
        return;
    if (s_Keyboard->multiline)
        s_Keyboard->inputView->SetHidden(false);
    s_Keyboard->toolbar->SetHidden(false);
    s_Keyboard->inputView->ResignFirstResponder();
    s_Keyboard->inputView->BecomeFirstResponder();
}

KeyboardDelegate::KeyboardDelegate()
{
    // Initialize and Instance assign s_Keyboard after the constructor returns, so it is still null
    // here for the first instance.
    if (s_Keyboard != nullptr)
        AssertString("You can have only one instance of KeyboardDelegate");

    textView = std::make_unique<apple::TextInput>(apple::MakeRect(0, 480, 480, 30), true);
    textView->fontSize = 18;
    textView->SetHidden(true);

    // PositionInput later replaces just the width of this frame; the origin and the height of 30
    // stay as set here.
    textField = std::make_unique<apple::TextInput>(apple::MakeRect(0, 0, 120, 30), false);
    textField->borderStyle = kBorderStyleRounded;
    textField->fontSize = 20;
    textField->clearButtonMode = kClearButtonWhileEditing;
    textField->shouldReturn = [this](apple::TextInput*) { return TextFieldShouldReturn(); };

    toolbar = std::make_unique<apple::View>(apple::MakeRect(0, 160, 320, 64));
    toolbar->SetHidden(true);
    // The field is the first of the one-line toolbar's items.
    toolbar->AddSubview(textField.get());

    viewToolbarItems = {kKeyboardItemDone, kKeyboardItemCancel};
    fieldToolbarItems = {kKeyboardItemTextField, kKeyboardItemDone, kKeyboardItemCancel};
    toolbarItems = &fieldToolbarItems;

    apple::Keyboard::Observer observer;
    observer.didShow = [this](const apple::Rect& frame) { KeyboardDidShow(&frame); };
    observer.didChangeFrame = [this](const apple::Rect& frame) { KeyboardDidChangeFrame(frame); };
    observer.willHide = [this]() { KeyboardWillHide(); };
    m_ObserverId = apple::Keyboard::AddObserver(std::move(observer));
}

KeyboardDelegate::~KeyboardDelegate()
{
    apple::Keyboard::RemoveObserver(m_ObserverId);
    textField->shouldReturn = nullptr;
    // The toolbar was given a raw pointer to the field, so the field is detached before either of
    // them is destroyed.
    textField->RemoveFromSuperview();
}

void KeyboardDelegate::Show(const KeyboardShowParam& param)
{
    // Must come before the new values are stored: Hide uses the old inputView and multiline to
    // resign and detach the previous input. It also sets _done, which is cleared again below.
    if (_active)
        Hide();
    // Copied because the caller's pointer need not outlive this call, and GetText returns this
    // copy after a cancel.
    initialText = param.text != nullptr ? param.text : "";
    multiline = param.multiline;
    keyboardType = param.keyboardType;

    inputView = multiline ? textView.get() : textField.get();
    if (!multiline)
        textField->placeholder = param.placeholder != nullptr ? param.placeholder : "";
    inputView->text = initialText;
    inputView->keyboardType = param.keyboardType;
    inputView->autocorrectionType = param.autocorrectionType;
    inputView->secureTextEntry = param.secure;
    inputView->keyboardAppearance = param.appearance;
    toolbarItems = multiline ? &viewToolbarItems : &fieldToolbarItems;

    // Reads multiline and keyboardType, so it has to follow their assignment above.
    ShouldHideInput(s_HideInputRequest);
    toolbar->SetHidden(true);
    _done = false;
    _canceled = false;
    // Set before any view appears, so KeyboardIsActive is already true when KeyboardShow returns.
    _active = true;
    const unsigned generation = s_KeyboardGeneration;
    // The callback captures the generation instead of this, and ShowUI reads the delegate's fields
    // as they are when it runs, not as they were when it was queued.
    apple::RunLoop::Main().Perform([generation]() {
        if (s_Keyboard != nullptr && generation == s_KeyboardGeneration)
            s_Keyboard->ShowUI();
    });
}

void KeyboardDelegate::ShowUI()
{
    if (VelmoView* view = GetVelmoView())
    {
        view->AddSubview(toolbar.get());
        // The one-line field already sits inside the toolbar; the multi-line view has to be added
        // on its own.
        if (multiline)
            view->AddSubview(inputView);
    }
    if (inputView != nullptr)
        inputView->BecomeFirstResponder();
}

void KeyboardDelegate::Hide()
{
    // Called directly so that the state and area are cleared at once, without waiting for the
    // platform's notification; a later notification just sets the same values again.
    KeyboardWillHide();
    if (inputView != nullptr)
        inputView->ResignFirstResponder();
    if (multiline && inputView != nullptr)
        inputView->RemoveFromSuperview();
    toolbar->RemoveFromSuperview();
    // Set for a cancel as well, so _canceled is what tells the two endings apart. KeyboardWillHide
    // alone leaves _done unchanged.
    _done = true;
}

apple::Rect KeyboardDelegate::ToGameView(const apple::Rect& frame) const
{
    VelmoView* view = GetVelmoView();
    apple::Window* window = view != nullptr ? view->GetWindow() : nullptr;
    // Without a view or window there is nothing to convert against, and the frame is returned
    // unchanged.
    return window != nullptr ? window->ConvertRect(frame, view) : frame;
}

void KeyboardDelegate::KeyboardDidShow(const apple::Rect* frame)
{
    // inputView is null until the first Show, so a keyboard reported before that is ignored.
    if (frame == nullptr || inputView == nullptr)
        return;
    const apple::Rect k = ToGameView(*frame);
    PositionInput(k, k.origin.x, k.origin.y);
    _active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const apple::Rect& frame)
{
    _active = true;
    const apple::Rect k = ToGameView(frame);
    const VelmoView* view = GetVelmoView();
    // A keyboard whose top is at or below the view's bottom edge is off screen. In a view 667
    // high, a top of 667 counts as hidden, while 400 goes on to PositionInput.
    if (view != nullptr && k.origin.y >= view->GetBounds().size.height)
    {
        _active = false;
        toolbar->SetHidden(true);
        textView->SetHidden(true);
        return;
    }
    PositionInput(k, k.origin.x, k.origin.y);
}

void KeyboardDelegate::KeyboardWillHide()
{
    _area = apple::Rect{};
    if (inputView == nullptr)
        return;
    toolbar->SetHidden(true);
    textView->SetHidden(true);
    _active = false;
}

// Stacks the input upwards from y, the keyboard's top edge in game-view points, then records the
// keyboard's area. The toolbar is revealed at the end by UpdateInputHidden, unless the input is to
// be hidden.
void KeyboardDelegate::PositionInput(const apple::Rect& k, float x, float y)
{
    if (multiline)
    {
        toolbar->SetFrame(apple::MakeRect(0, y - kToolbarHeight, k.size.width, kToolbarHeight));
        const float height = GetScreenDPI() > 300 ? 75 : 100;
        // With y = 400 the toolbar starts at 352, and the text view at 252, or at 277 when the DPI
        // is above 300.
        textView->SetFrame(apple::MakeRect(0, y - kToolbarHeight - height, k.size.width, height));
        textView->SetHidden(false);
    }
    else
    {
        // The cast drops the fraction of the status bar height. With y = 400 and a height of 20
        // the toolbar starts at 332; a keyboard 375 wide leaves the field 375 - 154 = 221.
        const float statusBar = static_cast<float>(static_cast<int>(apple::StatusBar::Get().height));
        toolbar->SetFrame(apple::MakeRect(0, y - kToolbarHeight - statusBar, k.size.width, kToolbarHeight));
        const apple::Rect field = textField->GetFrame();
        textField->SetFrame(
            apple::MakeRect(field.origin.x, field.origin.y, k.size.width - kToolbarButtonsWidth, field.size.height));
    }
    _area = apple::MakeRect(x, y, k.size.width, k.size.height);
    UpdateInputHidden();
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    // Hiding the input also hides the toolbar with its buttons, leaving the return key to end the
    // input through TextFieldShouldReturn. Types 4, 5 and 6 and multi-line input therefore keep it
    // visible even when hiding was requested.
    const bool hasReturnKey = keyboardType == 0 || keyboardType == 1 || keyboardType == 2 || keyboardType == 3 ||
                              keyboardType == 7;
    _inputHidden = hide && !multiline && hasReturnKey;
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (s_HideInputChanged)
    {
        ShouldHideInput(s_HideInputRequest);
        s_HideInputChanged = false;
    }
    textField->returnKeyType = _inputHidden ? apple::kReturnKeyDone : apple::kReturnKeyDefault;
    toolbar->SetHidden(_inputHidden);
}

apple::Rect KeyboardDelegate::QueryArea() const
{
    // For a keyboard at y 400 with height 267 and a toolbar at 332, the union starts at 332 and is
    // 335 high.
    return toolbar->IsHidden() ? _area : apple::RectUnion(_area, toolbar->GetFrame());
}

std::string KeyboardDelegate::GetText() const
{
    // The input still holds the edited text after a cancel, so the copy made by Show is returned
    // instead.
    if (_canceled)
        return initialText;
    return multiline ? textView->text : textField->text;
}

// Chooses by multiline, not inputView, so it also works before the first Show; the next Show
// overwrites the text.
void KeyboardDelegate::SetText(const std::string& text) { (multiline ? textView : textField)->text = text; }

bool KeyboardDelegate::TextFieldShouldReturn()
{
    Hide();
    return true;
}

void KeyboardDelegate::TextInputDone() { Hide(); }

void KeyboardDelegate::TextInputCancel()
{
    _canceled = true;
    Hide();
}

// ---- the engine side

void KeyboardShow(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                  const char* placeholder)
{
    // An out-of-range type is reported but does not stop the request: 9 or -1 is shown as type 0.
    if (type < 0 || type > 7)
    {
        ErrorString("The on-screen keyboard type must be 0 to 7; the default keyboard is shown.");
        type = 0;
    }
    KeyboardShowParam param;
    param.text = text;
    param.placeholder = placeholder;
    param.keyboardType = type;
    param.autocorrectionType = autocorrection ? 0 : 1;
    param.appearance = alert ? 1 : 0;
    param.multiline = multiline;
    param.secure = secure;
    KeyboardDelegate::Instance().Show(param);
}

void KeyboardHide()
{
    // Existing is used here and in the queries below so that hiding or polling does not create a
    // delegate; with none, the text is empty and the flags are false.
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Hide();
}

void KeyboardGetText(std::string& text)
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    text = keyboard != nullptr ? keyboard->GetText() : std::string();
}

bool KeyboardIsActive()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->IsActive();
}

bool KeyboardIsDone()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->IsDone();
}

bool KeyboardWasCanceled()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->IsCanceled();
}

void KeyboardSetInputHidden(bool hidden)
{
    s_HideInputRequest = hidden;
    s_HideInputChanged = true;
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    // An active keyboard changes at once; otherwise the stored request is picked up by the next
    // Show.
    if (keyboard != nullptr && keyboard->IsActive())
        keyboard->UpdateInputHidden();
}

// Returns what was requested, which can differ from what is shown: a multi-line input stays
// visible even when this is true.
bool KeyboardGetInputHidden() { return s_HideInputRequest; }

// The placeholder is stored for later reactivation, but the text is not. The delegate is shared,
// so constructing a second request while one is active hides the first, and both then read the
// second's text and flags.
KeyboardRequest::KeyboardRequest(const char* text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                                 bool alert, const char* placeholder)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder != nullptr ? placeholder : ""),
      m_Autocorrection(autocorrection), m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    KeyboardShow(m_KeyboardType, m_Autocorrection, m_Multiline, m_Secure, m_Alert, text, m_Placeholder.c_str());
}

void KeyboardRequest::SetActive(bool active)
{
    // The null text makes Show start with an empty input, discarding what was typed before.
    if (active)
        KeyboardShow(m_KeyboardType, m_Autocorrection, m_Multiline, m_Secure, m_Alert, nullptr, m_Placeholder.c_str());
    else
        KeyboardHide();
}

std::string KeyboardRequest::GetText() const
{
    std::string text;
    KeyboardGetText(text);
    return text;
}
