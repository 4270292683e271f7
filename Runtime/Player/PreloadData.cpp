/*
 * Holds just the class registration; PreloadData's own members are inline in the header.
 */
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(PreloadData)
