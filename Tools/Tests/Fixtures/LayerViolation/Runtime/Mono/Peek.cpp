// Planted: another folder's private header.

#include "Runtime/Scene/Internal/Detail.h"
