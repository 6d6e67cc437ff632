#pragma once
// Asks how sounds are converted: 8000 or 16000 samples per second, and
// whether the peak is normalised.

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>

#include "packer/SoundConverter.h"

enum ConvertOptionsControlId : int {
    IDC_CONVERT_RATE = 1101,
    IDC_CONVERT_NORMALIZE = 1102,
};

class CConvertOptionsDialog : public wxDialog {
public:
    CConvertOptionsDialog(wxWindow* parent, const ConvertOptions& options);

    ConvertOptions Options() const;

private:
    ConvertOptions m_options;
    wxRadioBox* m_pRate = nullptr;
    wxCheckBox* m_pNormalize = nullptr;
};
