// A test includes its own support and the content builder.
#include "Runtime/Core/Tests/Support.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
