// harlune: the sound packer program.

#include <wx/app.h>

#include "PackerDialog.h"

// Shows the packer dialog; the program ends when it closes.
class CPackerApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* dialog = new CPackerDialog(nullptr);
        SetTopWindow(dialog);
        dialog->Show();
        return true;
    }
};

wxIMPLEMENT_APP(CPackerApp);
