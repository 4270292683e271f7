/*
 * Keeps a tree of views linked by plain pointers, converts points between them and feeds scripted
 * touches to a view. A conversion climbs from one view to the root, applying each placement and
 * transform, then descends to the target by undoing them in reverse. Frame and bounds are stored
 * separately, so the setters keep their sizes equal. The touch simulator holds the fingers that
 * are down between calls and builds a full event from them each time.
 */
#include "Platform/Apple/View.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/ViewController.h"
#include <algorithm>

namespace apple
{
View::View(const Rect& frame) : m_Frame(frame), m_Bounds(MakeRect(0, 0, frame.size.width, frame.size.height))
{
}

View::~View()
{
    // Links are cut in both directions, so neither the superview nor the subviews keep a pointer
    // to a destroyed view. The subviews themselves live on.
    RemoveFromSuperview();
    for (View* child : m_Subviews)
        child->m_Superview = nullptr;
}

void View::SetFrame(const Rect& frame)
{
    m_Frame = frame;
    // Only the size is copied; a bounds origin set earlier stays.
    m_Bounds.size = frame.size;
}

void View::SetBounds(const Rect& bounds)
{
    // The centre stays; the frame follows the new size.
    const Point centre{m_Frame.origin.x + m_Frame.size.width / 2, m_Frame.origin.y + m_Frame.size.height / 2};
    m_Bounds = bounds;
    // A frame at (0, 0) of 100 x 50 given bounds of 50 x 50 becomes (25, 0) of 50 x 50, still
    // centred on (50, 25).
    m_Frame = MakeRect(centre.x - bounds.size.width / 2, centre.y - bounds.size.height / 2, bounds.size.width, bounds.size.height);
}

void View::SetContentScaleFactor(float scale)
{
    // Zero, negative and NaN scales fail this test and leave the earlier scale in place.
    if (scale > 0)
        m_ContentScale = scale;
}

void View::AddSubview(View* view)
{
    if (view == nullptr || view == this)
        return;
    // Detaching first keeps the view in a single list. Adding it again to the same superview
    // therefore moves it to the end, which is the top.
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void View::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    auto& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

void View::BringSubviewToFront(View* view)
{
    // Only direct subviews are found; for another view the order stays as it was.
    auto found = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (found == m_Subviews.end())
        return;
    m_Subviews.erase(found);
    m_Subviews.push_back(view);
}

Window* View::GetWindow()
{
    View* top = this;
    while (top->m_Superview != nullptr)
        top = top->m_Superview;
    // Null when the topmost view is not a Window, as for a tree not yet attached to one.
    return dynamic_cast<Window*>(top);
}

Point View::ToWindow(Point p) const
{
    // About the bounds' centre, through the transform, to the centre's place
    // in the superview.
    const float cx = m_Bounds.origin.x + m_Bounds.size.width / 2, cy = m_Bounds.origin.y + m_Bounds.size.height / 2;
    const float x = p.x - cx, y = p.y - cy;
    const Point centre{m_Frame.origin.x + m_Frame.size.width / 2, m_Frame.origin.y + m_Frame.size.height / 2};
    // With an identity transform, a 100 x 100 view at (10, 20) maps (0, 0) to (-50, -50) about its
    // centre, then to (10, 20) by adding the centre (60, 70).
    Point out{centre.x + m_Transform.a * x + m_Transform.c * y + m_Transform.tx,
              centre.y + m_Transform.b * x + m_Transform.d * y + m_Transform.ty};
    // A window is the target space itself, so its own frame and transform are not applied. A root
    // that is no window still applies them.
    if (m_Superview == nullptr)
        return dynamic_cast<const Window*>(this) != nullptr ? p : out;
    return m_Superview->ToWindow(out);
}

Point View::FromWindow(Point p) const
{
    if (m_Superview == nullptr && dynamic_cast<const Window*>(this) != nullptr)
        return p;
    // Undoes ToWindow from the outside in: the superview's step has to be reversed before this
    // view's.
    if (m_Superview != nullptr)
        p = m_Superview->FromWindow(p);
    const Point centre{m_Frame.origin.x + m_Frame.size.width / 2, m_Frame.origin.y + m_Frame.size.height / 2};
    // The translation is subtracted by hand before the multiplication, so only a, b, c and d of
    // the inverse are used.
    const AffineTransform inverse = Invert(m_Transform);
    const float x = p.x - centre.x - m_Transform.tx, y = p.y - centre.y - m_Transform.ty;
    const float cx = m_Bounds.origin.x + m_Bounds.size.width / 2, cy = m_Bounds.origin.y + m_Bounds.size.height / 2;
    return Point{cx + inverse.a * x + inverse.c * y, cy + inverse.b * x + inverse.d * y};
}

Point View::ConvertPoint(Point point, const View* to) const
{
    const Point inWindow = ToWindow(point);
    // A null target leaves the point in the coordinates of the root.
    return to != nullptr ? to->FromWindow(inWindow) : inWindow;
}

Rect View::ConvertRect(const Rect& rect, const View* to) const
{
    const Point a = ConvertPoint(rect.origin, to);
    const Point b = ConvertPoint(Point{rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}, to);
    // Turning can swap the two corners: after a half turn b lies above and left of a. Taking the
    // minimum and the absolute difference keeps the size from going negative.
    return MakeRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

GLView::GLView(const Rect& frame) : View(frame), m_Layer(new GLLayer(this))
{
}

// Defined here because the header only declares GLLayer, and unique_ptr needs the complete type to
// delete it.
GLView::~GLView() = default;

Window::Window(const Rect& frame) : View(frame)
{
}

void Window::MakeKeyAndVisible()
{
    m_Key = true;
    SetHidden(false);
}

void Window::SetRootViewController(ViewController* controller)
{
    m_RootController = controller;
    // A view already directly in this window is left alone, since adding it again would move it to
    // the top.
    if (controller != nullptr && controller->GetView() != nullptr && controller->GetView()->GetSuperview() != this)
        AddSubview(controller->GetView());
}

bool TouchSimulator::Apply(View* view, int id, TouchPhase phase, Point location, int tapCount, double timestamp)
{
    auto found = m_Down.find(id);
    const bool down = found != m_Down.end();
    // Began needs a finger that is up, and the other phases one that is down. The test comes
    // before the map is touched, so a refused call changes nothing.
    if ((phase == kTouchPhaseBegan) == down || phase < kTouchPhaseBegan || phase > kTouchPhaseCancelled)
        return false;
    Touch* touch = down ? found->second.get() : (m_Down[id] = std::make_unique<Touch>()).get();
    // A new touch starts with both locations equal; a later one keeps where it was last, so the
    // receiver can work out the movement.
    touch->previousLocation = down ? touch->location : location;
    touch->location = location;
    touch->phase = phase;
    touch->tapCount = tapCount;
    touch->timestamp = timestamp;
    TouchEvent event;
    event.timestamp = timestamp;
    for (auto& entry : m_Down)
    {
        Touch* other = entry.second.get();
        other->view = view;
        if (other != touch)
        {
            // The other fingers had no change in this call. Equal locations keep an old movement
            // from being reported twice.
            other->phase = kTouchPhaseStationary;
            other->previousLocation = other->location;
        }
        event.allTouches.push_back(other);
    }
    // Without a view the finger state is still updated and the call still succeeds.
    if (view != nullptr)
    {
        const TouchSet changed{touch};
        switch (phase)
        {
            case kTouchPhaseBegan: view->TouchesBegan(changed, event); break;
            case kTouchPhaseMoved:
            case kTouchPhaseStationary: view->TouchesMoved(changed, event); break;
            case kTouchPhaseEnded: view->TouchesEnded(changed, event); break;
            case kTouchPhaseCancelled: view->TouchesCancelled(changed, event); break;
        }
    }
    // Erased only after delivery: the event and the changed set hold plain pointers to the touch,
    // which this destroys. The receiver thus still sees the ended touch among all touches.
    if (phase == kTouchPhaseEnded || phase == kTouchPhaseCancelled)
        m_Down.erase(id);
    return true;
}
} // namespace apple
