#pragma once
// The application bundle: the folder the running application was started from.
#include <string>

namespace apple
{
// Path of the main bundle's folder, without a trailing '/'. On Linux this is
// the environment variable VELMO_BUNDLE_PATH when it is set and not empty,
// else the folder holding the running executable. Empty when neither can be
// read. Reads the environment on every call; callers cache.
std::string GetMainBundlePath();
}
