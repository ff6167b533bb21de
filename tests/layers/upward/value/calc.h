// An include that runs upward: the layer check must refuse it.
#include "interp/code.h"
