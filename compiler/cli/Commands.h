#pragma once
// belvane-cli's handlers beside compile and form.

#include "CommandLine.h"

int GetValues(const CliArguments& arguments);
int SetValues(const CliArguments& arguments);
int DumpCompiled(const CliArguments& arguments);
