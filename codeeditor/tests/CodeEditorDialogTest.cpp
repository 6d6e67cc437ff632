#include <gtest/gtest.h>
#include "codeeditor/CodeEditorDialog.h"
