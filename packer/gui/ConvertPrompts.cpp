// The desktop's dialogs for converting sounds.

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <chrono>

#include "ConvertOptionsDialog.h"
#include "PackerPrompts.h"

namespace {

// Conversions shorter than this finish without a progress box flashing up.
constexpr std::chrono::milliseconds PROGRESS_DELAY{300};
// Progress is reported in thousandths of the whole.
constexpr int PROGRESS_RANGE = 1000;

// A progress box with a Cancel button, shown once a conversion has run a moment.
class CDesktopProgress : public CConversionProgress {
public:
    // The delay is measured from construction, which happens when the conversion starts.
    CDesktopProgress(wxWindow* parent, const wxString& file) : m_pParent(parent), m_strFile(file) {}

    bool Update(uint64_t done, uint64_t total) override
    {
        // No box exists until the delay has passed; calls before that report that the conversion
        // may go on and show nothing.
        if (!m_pDialog) {
            if (std::chrono::steady_clock::now() - m_start < PROGRESS_DELAY)
                return true;
            m_pDialog = std::make_unique<wxProgressDialog>(
                "harlune", "Converting " + m_strFile + "...", PROGRESS_RANGE, m_pParent,
                wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME);
        }
        // Update and Pulse let the windows handle their events.
        if (total == 0)
            return m_pDialog->Pulse();
        // done is clamped to total so the bar never passes its range, and the multiplication comes
        // before the division to keep precision: done 500 of total 2000 gives 500 * 1000 / 2000 =
        // 250. A false result from the box means Cancel was pressed.
        return m_pDialog->Update(static_cast<int>(std::min(done, total) * PROGRESS_RANGE / total));
    }

private:
    wxWindow* m_pParent;
    wxString m_strFile;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::unique_ptr<wxProgressDialog> m_pDialog;
};

}  // namespace

// Returns an empty array when the user cancels.
wxArrayString CDesktopPrompts::ChooseSoundFiles(wxWindow* parent)
{
    wxFileDialog dialog(parent, "Convert and add", "", "",
                        "Sound files|*.wav;*.WAV;*.flac;*.FLAC;*.ogg;*.OGG;*.oga;*.opus;*.mp3;*.MP3;*.aif;*.aiff;"
                        "*.aifc;*.au;*.snd;*.caf;*.w64;*.voc|All files|*",
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    wxArrayString paths;
    if (dialog.ShowModal() == wxID_OK)
        dialog.GetPaths(paths);
    return paths;
}

// options is changed only on OK; Cancel leaves it as given and returns false.
bool CDesktopPrompts::ChooseConvertOptions(wxWindow* parent, ConvertOptions& options)
{
    CConvertOptionsDialog dialog(parent, options);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    options = dialog.Options();
    return true;
}

bool CDesktopPrompts::OfferConversion(wxWindow* parent, const wxString& text)
{
    wxMessageDialog box(parent, text, "harlune", wxYES_NO | wxNO_DEFAULT);
    // Only "Convert and add" returns true; the "OK" button is the No answer and the default.
    box.SetYesNoLabels("Convert and add", "OK");
    return box.ShowModal() == wxID_YES;
}

// Nothing is shown yet; the returned object opens its box on a later Update.
std::unique_ptr<CConversionProgress> CDesktopPrompts::ShowConversionProgress(wxWindow* parent, const wxString& file)
{
    return std::make_unique<CDesktopProgress>(parent, file);
}
