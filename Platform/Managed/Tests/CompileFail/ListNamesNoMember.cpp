// A member list naming something that is not a member of the class must not compile.
#include "Platform/Managed/ClassBuilder.h"

struct Tower : managed::Object
{
    VELMO_MEMBERS(Tower)
    VELMO_FIELDS(managed::kFieldPublic, range, reloadTime)
    float range = 1;
};

void Declare(managed::Image& image)
{
    managed::ClassBuilder<Tower>(image, "Tests", "Tower").Members();
}
