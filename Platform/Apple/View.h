#pragma once
// Views and windows as a state model: frames, bounds, transforms, the
// hierarchy, hidden flags and the touch entry points. Nothing is drawn: a GL
// view's layer holds the colour storage the shell renders into.
#include "Platform/Apple/Geometry.h"
#include "Platform/Apple/Touch.h"
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace apple
{
class GLLayer;
class Screen;
class ViewController;

// Autoresizing bits (flexible width 2, flexible height 16).
enum
{
    kAutoresizingFlexibleWidth = 2,
    kAutoresizingFlexibleHeight = 16,
};

class View
{
public:
    explicit View(const Rect& frame);
    virtual ~View(); // removed from its superview; subviews are not owned
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Rect& GetFrame() const { return m_Frame; }
    void SetFrame(const Rect& frame); // bounds size follows
    const Rect& GetBounds() const { return m_Bounds; }
    void SetBounds(const Rect& bounds);
    const AffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }
    float GetContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(float scale);
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    unsigned GetAutoresizingMask() const { return m_Autoresizing; }
    void SetAutoresizingMask(unsigned mask) { m_Autoresizing = mask; }
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    bool isAccessibilityElement = false;
    unsigned accessibilityTraits = 0;

    View* GetSuperview() const { return m_Superview; }
    const std::vector<View*>& GetSubviews() const { return m_Subviews; }
    void AddSubview(View* view); // on top; moved from an earlier superview
    void RemoveFromSuperview();
    void BringSubviewToFront(View* view);
    // The window this view is in (itself for a window), or null.
    class Window* GetWindow();

    // Non-null only for GL views: the layer owns the colour storage.
    virtual GLLayer* GetGLLayer() const { return nullptr; }

    virtual void LayoutSubviews() {}
    virtual void TouchesBegan(const TouchSet&, const TouchEvent&) {}
    virtual void TouchesMoved(const TouchSet&, const TouchEvent&) {}
    virtual void TouchesEnded(const TouchSet&, const TouchEvent&) {}
    virtual void TouchesCancelled(const TouchSet&, const TouchEvent&) {}

    // Converts a point of this view's bounds to another view's (both in one
    // window; transforms of rotated views are applied about their centres).
    Point ConvertPoint(Point point, const View* to) const;
    Rect ConvertRect(const Rect& rect, const View* to) const;

private:
    Point ToWindow(Point point) const;
    Point FromWindow(Point point) const;

    Rect m_Frame;
    Rect m_Bounds;
    AffineTransform m_Transform;
    float m_ContentScale = 1;
    bool m_Hidden = false;
    unsigned m_Autoresizing = 0;
    View* m_Superview = nullptr;
    std::vector<View*> m_Subviews;
};

// A view whose layer is a GL layer (storage for a renderbuffer).
class GLView : public View
{
public:
    explicit GLView(const Rect& frame);
    ~GLView() override;
    GLLayer* GetGLLayer() const override { return m_Layer.get(); }

private:
    std::unique_ptr<GLLayer> m_Layer;
};

class Window : public View
{
public:
    explicit Window(const Rect& frame);
    Screen* GetScreen() const { return m_Screen; }
    void SetScreen(Screen* screen) { m_Screen = screen; }
    void MakeKeyAndVisible();
    bool IsKeyWindow() const { return m_Key; }
    ViewController* GetRootViewController() const { return m_RootController; }
    void SetRootViewController(ViewController* controller);

private:
    Screen* m_Screen = nullptr;
    ViewController* m_RootController = nullptr;
    bool m_Key = false;
};

// Turns scripted finger changes into touch objects and delivers each at
// once to a view, as the platform does: one call for the changed touch's
// phase (Stationary goes through TouchesMoved), the event holding every
// touch down; the other touches down read Stationary. A finger id names one
// touch from its Began to its Ended/Cancelled.
class TouchSimulator
{
public:
    // False (nothing delivered) for a Began of a finger that is down, or
    // another phase of one that is not.
    bool Apply(View* view, int id, TouchPhase phase, Point location, int tapCount, double timestamp);
    size_t GetDownCount() const { return m_Down.size(); }
    void Clear() { m_Down.clear(); }

private:
    std::map<int, std::unique_ptr<Touch>> m_Down;
};
} // namespace apple
