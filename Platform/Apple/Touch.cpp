/*
 * Converts a touch's location to another view, unchanged unless both views exist and differ.
 */
#include "Platform/Apple/Touch.h"
#include "Platform/Apple/View.h"

namespace apple
{
Point Touch::LocationInView(const View* other) const
{
    return view != nullptr && other != nullptr && other != view ? view->ConvertPoint(location, other) : location;
}
} // namespace apple
