#include "altium_schlib.h"
