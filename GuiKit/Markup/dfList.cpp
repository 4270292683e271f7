/*
 * Builds and raises the exceptions for the list templates in dfList.h, one function per kind of
 * failure. None returns, so the checks there need no return after the call.
 */
#include "GuiKit/Markup/dfList.h"

#include <string>

#include "GuiKit/KitTexts.h"

namespace GuiKit::detail {

void RaiseListIndexOutOfRange(std::string_view message)
{
    // With no text given, as from the index operator, the default constructor is used; CopyTo
    // passes a message.
    managed::Raise(message.empty() ? managed::New<managed::IndexOutOfRangeException>()
                                   : managed::New<managed::IndexOutOfRangeException>(message));
}

void RaiseListArgumentOutOfRange(std::string_view parameter)
{
    managed::RegisterCollectionClasses();
    managed::Raise(parameter.empty() ? managed::New<managed::ArgumentOutOfRangeException>()
                                     : managed::New<managed::ArgumentOutOfRangeException>(parameter));
}

void RaiseListArgumentNull(std::string_view parameter)
{
    managed::Raise(managed::New<managed::ArgumentNullException>(parameter));
}

void RaiseListNullReference()
{
    managed::Raise(managed::New<managed::NullReferenceException>("Object reference not set to an instance of an object"));
}

void RaiseSpentEnumerator()
{
    managed::Raise(managed::New<managed::InvalidOperationException>(KitTexts::kListSpentEnumeratorMessage));
}

// The platform has no not-implemented kind: not supported is the nearest.
void RaiseEnumeratorReset()
{
    managed::Raise(managed::New<managed::NotImplementedException>());
}

// Reached by sorting with a null comparer when the element type has no order and the list holds
// two or more elements; shorter lists just return.
void RaiseNoNaturalOrder()
{
    managed::Raise(managed::New<managed::InvalidOperationException>());
}

void RaiseListEnumeration()
{
    managed::Raise(managed::New<managed::Exception>(KitTexts::kListEnumerationMessage));
}

} // namespace GuiKit::detail
