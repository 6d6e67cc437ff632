/*
 * Builds the options dialog from the caller's options and hands the user's choices back as a new
 * copy. The radio box maps index 0 to 8000 and index 1 to 16000 in both directions, so any
 * starting rate other than 8000 shows as 16000.
 */
#include "ConvertOptionsDialog.h"

#include <wx/sizer.h>

CConvertOptionsDialog::CConvertOptionsDialog(wxWindow* parent, const ConvertOptions& options)
    : wxDialog(parent, wxID_ANY, "Convert sounds"), m_options(options)
{
    const wxString rates[] = {"8000 (8 KHz)", "16000 (16 KHz)"};
    m_pRate = new wxRadioBox(this, IDC_CONVERT_RATE, "Samples per second", wxDefaultPosition, wxDefaultSize, 2,
                             rates, 1, wxRA_SPECIFY_COLS);
    m_pRate->SetSelection(options.nRate == 8000 ? 0 : 1);
    m_pNormalize = new wxCheckBox(this, IDC_CONVERT_NORMALIZE, "Normalize: raise the loudest peak to full scale");
    m_pNormalize->SetValue(options.bNormalize);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pRate, 0, wxEXPAND | wxALL, 10);
    top->Add(m_pNormalize, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

// Starts from the options passed in, so fields the dialog does not show pass through unchanged;
// only the rate and the normalise flag are replaced.
ConvertOptions CConvertOptionsDialog::Options() const
{
    ConvertOptions options = m_options;
    options.nRate = m_pRate->GetSelection() == 0 ? 8000 : 16000;
    options.bNormalize = m_pNormalize->GetValue();
    return options;
}
