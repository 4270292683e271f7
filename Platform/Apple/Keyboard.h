#pragma once
// The platform's on-screen keyboard as a state model: text inputs (a
// one-line field, a multi-line view) that become first responder, and the
// system keyboard that shows under the first responder and tells observers
// its frame (in screen points) the way the keyboard notifications would.
// Scripts type text, press return, or dismiss the keyboard.
#include "Platform/Apple/View.h"
#include <functional>
#include <string>

namespace apple
{
// Return key types used by the shell: default 0, done 9.
enum ReturnKeyType
{
    kReturnKeyDefault = 0,
    kReturnKeyDone = 9,
};

class TextInput : public View
{
public:
    TextInput(const Rect& frame, bool multiline);
    ~TextInput() override; // resigns first responder

    bool IsMultiline() const { return m_Multiline; }
    std::string text; // UTF-8
    std::string placeholder;
    int keyboardType = 0;
    int autocorrectionType = 0;
    int keyboardAppearance = 0;
    bool secureTextEntry = false;
    int returnKeyType = kReturnKeyDefault;
    float fontSize = 17;
    int borderStyle = 0;      // one line: 3 rounded
    int clearButtonMode = 0;  // one line: 1 while editing

    // The one-line field's return key: answers whether it may end editing.
    std::function<bool(TextInput*)> shouldReturn;

    // Shows the keyboard (observers hear DidShow); answers true.
    bool BecomeFirstResponder();
    // Hides the keyboard when this is the first responder (WillHide first).
    bool ResignFirstResponder();
    bool IsFirstResponder() const;

private:
    bool m_Multiline;
};

class Keyboard
{
public:
    struct Observer
    {
        std::function<void(const Rect& frame)> didShow;
        std::function<void(const Rect& frame)> didChangeFrame;
        std::function<void()> willHide;
    };
    // Answers an id for RemoveObserver.
    static int AddObserver(Observer observer);
    static void RemoveObserver(int id);

    static TextInput* GetFirstResponder();
    static bool IsVisible();
    // The keyboard's frame in the main screen's fixed (upright) points, along
    // the interface's bottom edge by the status bar's orientation: 216 points
    // high at the bottom (portrait) or top (upside down), 162 wide at the left
    // (landscape right) or right (landscape left) edge; zero while hidden.
    static Rect GetFrame();

    // Script operations on the first responder; false without one.
    static bool TypeText(const std::string& text); // replaces the text
    static bool PressReturn();                     // one-line: shouldReturn; multi-line: a new line
    // The platform dismisses the keyboard: the frame moves below the screen
    // (DidChangeFrame), the responder stays.
    static bool Dismiss();

    static void ResetForTests();
};
} // namespace apple
