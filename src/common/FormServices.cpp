#include "FormServices.h"
