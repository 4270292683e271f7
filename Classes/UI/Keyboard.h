#pragma once
// The on-screen keyboard: an input field above the platform's keyboard (one
// line, or a multi-line text view) and a toolbar with Done and Cancel; the
// text and the done/cancelled state go back to the scripts. One delegate per
// process serves every request; the engine side is a request object per
// managed keyboard and the flat Keyboard* functions. Main thread only.
#include <memory>
#include <vector>
#include <string>
#include "Platform/Apple/Geometry.h"

namespace apple
{
class TextInput;
class View;
}

struct KeyboardShowParam
{
    const char* text = nullptr;  // UTF-8, may be null
    const char* placeholder = nullptr;
    int keyboardType = 0;
    int autocorrectionType = 0;
    int appearance = 0;
    bool multiline = false;
    bool secure = false;
};

enum KeyboardToolbarItem
{
    kKeyboardItemDone,
    kKeyboardItemCancel,
    kKeyboardItemTextField,
};

class KeyboardDelegate
{
public:
    // Creates the keyboard; when it exists already an assertion is reported
    // and the existing one stays.
    static void Initialize();
    // The keyboard, made on first use.
    static KeyboardDelegate& Instance();
    // The keyboard or null.
    static KeyboardDelegate* Existing();
    // Deletes the keyboard (shutdown, tests).
    static void Destroy();
    // Around a forced rotation: the input and toolbar are hidden, then shown
    // again and the input regains first responder (the platform lays the
    // keyboard out again).
    static void StartReorientation();
    static void FinishReorientation();

    KeyboardDelegate();
    ~KeyboardDelegate();
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void Show(const KeyboardShowParam& param);
    void Hide();
    // The deferred half of Show: the views join the game view, the input
    // becomes first responder.
    void ShowUI();
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);
    void PositionInput(const apple::Rect& keyboard, float x, float y);
    // The keyboard's area in game-view points, with the toolbar when shown.
    apple::Rect QueryArea() const;

    // The initial text when cancelled, else the input's.
    std::string GetText() const;
    void SetText(const std::string& text);
    bool IsActive() const { return _active; }
    bool IsDone() const { return _done; }
    bool IsCanceled() const { return _canceled; }

    bool TextFieldShouldReturn();
    void TextInputDone();
    void TextInputCancel();

    // The platform keyboard's notifications (frames in screen points).
    void KeyboardDidShow(const apple::Rect* frame);
    void KeyboardWillHide();
    void KeyboardDidChangeFrame(const apple::Rect& frame);

    apple::TextInput& GetTextView() const { return *textView; }
    apple::TextInput& GetTextField() const { return *textField; }
    apple::TextInput* GetInputView() const { return inputView; }
    apple::View& GetToolbar() const { return *toolbar; }
    const std::vector<KeyboardToolbarItem>& GetToolbarItems() const { return *toolbarItems; }
    bool IsInputHidden() const { return _inputHidden; }

private:
    apple::Rect ToGameView(const apple::Rect& frame) const;

    std::unique_ptr<apple::TextInput> textView;
    std::unique_ptr<apple::TextInput> textField;
    apple::TextInput* inputView = nullptr;
    std::unique_ptr<apple::View> toolbar;
    apple::Rect _area;
    std::vector<KeyboardToolbarItem> viewToolbarItems;
    std::vector<KeyboardToolbarItem> fieldToolbarItems;
    const std::vector<KeyboardToolbarItem>* toolbarItems = nullptr;
    std::string initialText;
    int keyboardType = 0;
    bool multiline = false;
    bool _inputHidden = false;
    bool _active = false;
    bool _done = false;
    bool _canceled = false;
    int m_ObserverId = -1;
};

// The engine side. Keyboard types 0-7 pass unchanged; autocorrection true is
// the platform's default (0), false "no" (1); alert gives appearance 1.
void KeyboardShow(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                  const char* placeholder);
void KeyboardHide();
void KeyboardGetText(std::string& text);
bool KeyboardIsActive();
bool KeyboardIsDone();
bool KeyboardWasCanceled();
void KeyboardSetInputHidden(bool hidden);
bool KeyboardGetInputHidden();

// One per managed keyboard object: its request, shown at construction.
class KeyboardRequest
{
public:
    KeyboardRequest(const char* text, int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                    const char* placeholder);
    // Active again: shown with the stored values and no text; inactive: hidden.
    void SetActive(bool active);
    std::string GetText() const;
    bool IsDone() const { return KeyboardIsDone(); }
    bool WasCanceled() const { return KeyboardWasCanceled(); }
    bool IsActive() const { return KeyboardIsActive(); }
    void SetInputHidden(bool hidden) { KeyboardSetInputHidden(hidden); }

private:
    int m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};
