// A class declaring an interface it does not derive from must not compile.
#include "Platform/Managed/ClassBuilder.h"

struct IShape
{
    virtual ~IShape() = default;
    virtual int Sides() const = 0;
};
struct Circle : managed::Object
{
};

void Declare(managed::Image& image)
{
    managed::ClassBuilder<Circle>(image, "Tests", "Circle").Interface<IShape>();
}
