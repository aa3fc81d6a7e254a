#include "framework/ULogCoord.h"
