#include <gtest/gtest.h>
#include "shell/SplitterBar.h"
