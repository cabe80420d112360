#include <gtest/gtest.h>
#include "core/string_grid.h"
