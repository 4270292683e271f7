#include "Game/Screens/Advice/PowerUpCardRecord.h"
