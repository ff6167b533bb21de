#include "value/calc.h"
