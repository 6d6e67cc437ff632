#include "ColorEditTestHost.h"

#include "codeeditor/Cp1251.h"

std::string TextOf(const CColorEditModel& model)
{
    return std::string(model.GetText(), model.GetTextLength());
}

std::string Cp(const char* utf8)
{
    return cp1251::FromUtf8(utf8);
}
