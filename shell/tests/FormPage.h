#pragma once
// Reading a settings form's page as a user sees it: an element's value, and where it is on
// the screen for real clicks.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <wx/webview.h>
#include <wx/wx.h>

#include "form/FormEditorDialog.h"

struct FormPage {
    static std::string Js(const std::string& id) { return "document.getElementById('" + id + "')"; }
    static std::string Shown(CFormEditorDialog& form, const std::string& id)
    {
        return form.RunScript(Js(id) + ".value").value_or("?");
    }
    static wxPoint ElementCentre(CFormEditorDialog& form, const std::string& id)
    {
        const auto centre = form.RunScript("var r = " + Js(id) +
                                           ".getBoundingClientRect(); "
                                           "Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
        int x = 0;
        int y = 0;
        EXPECT_TRUE(centre && std::sscanf(centre->c_str(), "%d %d", &x, &y) == 2) << id;
        return form.GetWebView()->ClientToScreen(wxPoint(x, y));
    }
};
