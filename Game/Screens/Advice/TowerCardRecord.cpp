#include "Game/Screens/Advice/TowerCardRecord.h"
