/*
 * Builds strings from a model's text by its stored length, and code page 1251 bytes from UTF-8
 * literals.
 */
#include "ColorEditTestHost.h"

#include "compiler/Cp1251.h"

std::string TextOf(const CColorEditModel& model)
{
    return std::string(model.GetText(), model.GetTextLength());
}

std::string Cp(const char* utf8)
{
    return Utf8ToCp1251(utf8);
}
