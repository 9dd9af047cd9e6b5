#include "altium.h"
