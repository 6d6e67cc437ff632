/*
 * The packer's main window: a list of sounds, fields describing the selected one, and commands to
 * add, convert, rename, play, delete, save, load and program a container. Sounds live in m_sounds,
 * and each list line carries a pointer to its entry as client data, so Selected finds the entry
 * from the selection and a removal must touch both. Every dialog goes through m_pPrompts. Unsaved
 * changes are found by comparing a fingerprint of the sounds with the one taken at the last save
 * or load; m_strLastContainer names that file for later saves and for the programmer.
 */
#include "PackerDialog.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <functional>
#include <string_view>

#include "PackerIds.h"
#include "platform/ProgramLauncher.h"
#include "packer/SoundContainer.h"
#include "packer/SoundName.h"
#include "packer/WavReader.h"

namespace {

const char* const PROGRAMMER = "kestova";

// Names are stored in cp1251 and shown as UTF-8.
wxString Display(const std::string& cp1251Name)
{
    return wxString::FromUTF8(Utf8FromCp1251(cp1251Name));
}

// Paths and library messages carry file names as the file system spells them.
wxString FromFileSystem(const std::string& text)
{
    return wxString(text.c_str(), *wxConvFileName);
}

std::string ToFileSystem(const wxString& path)
{
    return std::string(path.fn_str());
}

// Tells whether the sounds differ from those last saved or loaded, whichever
// command changed them.
size_t SoundsFingerprint(const SoundList& sounds)
{
    size_t fingerprint = sounds.size();
    // Each value is folded in by a multiply and an xor, so order counts: the same sounds in
    // another order give another fingerprint. Equal fingerprints are taken to mean no change.
    auto mix = [&fingerprint](size_t value) { fingerprint = fingerprint * 1099511628211u ^ value; };
    for (const SoundEntry& sound : sounds) {
        // Name, rate and sample bytes all count, so a rename or any edit to the sounds marks them
        // changed.
        mix(std::hash<std::string_view>{}(sound.name));
        mix(sound.rateCode);
        mix(std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(sound.samples.data()), sound.samples.size())));
    }
    return fingerprint;
}

}  // namespace

wxBEGIN_EVENT_TABLE(CPackerDialog, wxDialog)
    EVT_BUTTON(IDC_ADD_WAV, CPackerDialog::OnAddWav)
    EVT_BUTTON(IDC_DELETE_WAV, CPackerDialog::OnDeleteWav)
    EVT_BUTTON(IDC_SAVE_PACK, CPackerDialog::OnSavePack)
    EVT_BUTTON(IDC_PROGRAMMING_PACK, CPackerDialog::OnProgrammingPack)
    EVT_BUTTON(IDC_CHANGE, CPackerDialog::OnChange)
    EVT_BUTTON(IDC_LOAD_PACK, CPackerDialog::OnLoadPack)
    EVT_BUTTON(IDC_PLAY, CPackerDialog::OnPlay)
    EVT_BUTTON(IDC_STOP, CPackerDialog::OnStop)
    EVT_BUTTON(wxID_ABOUT, CPackerDialog::OnAbout)
    EVT_LISTBOX(IDC_SOUND_LIST, CPackerDialog::OnSelChange)
    EVT_LISTBOX_DCLICK(IDC_SOUND_LIST, CPackerDialog::OnPlay)
    EVT_TEXT(IDC_SOUND_NAME, CPackerDialog::OnNameChange)
    EVT_CLOSE(CPackerDialog::OnClose)
    EVT_BUTTON(IDC_CONVERT_ADD, CPackerDialog::OnConvertAdd)
wxEND_EVENT_TABLE()

CPackerDialog::CPackerDialog(wxWindow* parent, std::unique_ptr<CPackerPrompts> prompts)
    : wxDialog(parent, wxID_ANY, "harlune", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER)
    , m_pPrompts(std::move(prompts))
{
    // The controls must exist before the name field can be bound and the pack size shown.
    CreateControls();
    m_pName->Bind(wxEVT_KILL_FOCUS, &CPackerDialog::OnNameKillFocus, this);
    ShowPackSize();
}

void CPackerDialog::CreateControls()
{
    m_pList = new wxListBox(this, IDC_SOUND_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxLB_SINGLE | wxLB_NEEDED_SB);
    // Bars that only appear while the pointer is over the list would hide that it holds more.
    if (GTK_IS_SCROLLED_WINDOW(m_pList->GetHandle()))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(m_pList->GetHandle()), FALSE);
    // Every field starts disabled; the name field is enabled only by Change.
    auto field = [this](int id) {
        auto* text = new wxTextCtrl(this, id);
        text->Disable();
        return text;
    };
    m_pName = field(IDC_SOUND_NAME);
    // The field takes no more characters than a stored name can hold.
    m_pName->SetMaxLength(SOUND_NAME_FIELD);
    m_pSize = field(IDC_SOUND_SIZE);
    m_pFrec = field(IDC_SOUND_FREC);
    m_pPackSize = field(IDC_PACK_SIZE);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto addButton = [&](int id, const char* label) {
        buttons->Add(new wxButton(this, id, label), 0, wxEXPAND | wxBOTTOM, 6);
    };
    addButton(IDC_ADD_WAV, "Add wav file");
    addButton(IDC_CONVERT_ADD, "Convert and add...");
    addButton(IDC_DELETE_WAV, "Delete wav file");
    addButton(IDC_PLAY, "Play");
    addButton(IDC_STOP, "Stop");
    buttons->AddSpacer(12);
    addButton(IDC_SAVE_PACK, "Save pack");
    addButton(IDC_LOAD_PACK, "Load pack");
    addButton(IDC_PROGRAMMING_PACK, "Programming pack");

    // The list spans the label and field columns, so the fields end where it
    // ends; "Change" sits in the button column beside the name field.
    auto* grid = new wxGridBagSizer(6, 8);
    // The list fills row 0 across two columns; with row 0 and column 1 growable, extra space goes
    // to the list and the fields.
    grid->Add(m_pList, wxGBPosition(0, 0), wxGBSpan(1, 2), wxEXPAND | wxBOTTOM, 4);
    grid->Add(buttons, wxGBPosition(0, 2), wxDefaultSpan, wxEXPAND);
    int row = 1;
    auto* change = new wxButton(this, IDC_CHANGE, "Change");
    auto addField = [&](const char* label, wxTextCtrl* text, wxWindow* extra) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), wxGBPosition(row, 0), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL);
        // Centred at its own height, however tall the row's button is.
        auto* cell = new wxBoxSizer(wxVERTICAL);
        cell->AddStretchSpacer();
        cell->Add(text, 0, wxEXPAND);
        cell->AddStretchSpacer();
        cell->SetMinSize(-1, change->GetBestSize().y);  // rows evenly spaced
        grid->Add(cell, wxGBPosition(row, 1), wxDefaultSpan, wxEXPAND);
        if (extra)
            grid->Add(extra, wxGBPosition(row, 2), wxDefaultSpan, wxEXPAND);
        ++row;
    };
    addField("Sound name:", m_pName, change);
    addField("Sound size:", m_pSize, nullptr);
    addField("Sound frec:", m_pFrec, nullptr);
    addField("Pack file size:", m_pPackSize, new wxButton(this, wxID_ABOUT, "About harlune..."));
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(0);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    SetSizer(top);
    // The first size is in dialog units so it follows the font; the minimum comes from the sizer.
    SetSize(ConvertDialogToPixels(wxSize(486, 353)));
    SetMinSize(top->GetMinSize());
}

// nullptr when nothing is selected; otherwise the entry pointer AddToList stored with the line.
SoundEntry* CPackerDialog::Selected() const
{
    const int selection = m_pList->GetSelection();
    if (selection == wxNOT_FOUND)
        return nullptr;
    return static_cast<SoundEntry*>(m_pList->GetClientData(selection));
}

// Inserts the name by a binary search over the entries as they stand, as a
// sorted list does; renamed entries keep their places.
void CPackerDialog::AddToList(SoundEntry& sound)
{
    // Finds the first line whose name sorts after this one, ignoring case, so equal names go after
    // those already there. With "a" and "c" listed, "B" compares first with "c" (high becomes 1),
    // then with "a" (low becomes 1), and is inserted at 1.
    const wxString name = Display(sound.name);
    unsigned int low = 0;
    unsigned int high = m_pList->GetCount();
    while (low < high) {
        const unsigned int middle = low + (high - low) / 2;
        if (m_pList->GetString(middle).CmpNoCase(name) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    m_pList->Insert(name, low, &sound);
}

void CPackerDialog::ShowPackSize()
{
    // Shows the size a container of all current sounds would have.
    m_pPackSize->ChangeValue(wxString::Format("%llu", static_cast<unsigned long long>(ContainerSize(m_sounds))));
}

void CPackerDialog::ShowSelected()
{
    // With nothing selected the fields keep what they show.
    const SoundEntry* sound = Selected();
    if (!sound)
        return;
    m_pName->ChangeValue(Display(sound->name));
    m_pSize->ChangeValue(wxString::Format("%u", sound->size()));
    m_pFrec->ChangeValue(wxString::Format("%i KHz", int{sound->rateCode}));
}

void CPackerDialog::OnAddWav(wxCommandEvent&)
{
    // Conversion options are asked at most once for all the files of this add.
    std::optional<ConvertOptions> convertOptions;
    for (const wxString& path : m_pPrompts->ChooseWavFiles(this)) {
        SoundEntry sound;
        std::string message;
        if (ReadWavFile(ToFileSystem(path), sound, message)) {
            m_sounds.push_back(std::move(sound));
            AddToList(m_sounds.back());
        } else if (!IsWavCheckMessage(message)) {
            m_pPrompts->ShowMessage(this, FromFileSystem(message));
        } else if (m_pPrompts->OfferConversion(this, FromFileSystem(message))) {
            ConvertAndAdd(path, convertOptions);
        }
        // The size is refreshed after each file, whatever its outcome.
        ShowPackSize();
    }
}

void CPackerDialog::OnDeleteWav(wxCommandEvent&)
{
    const SoundEntry* sound = Selected();
    if (!sound)
        return;
    // The list line goes first, then the entry with the same address, so other entries with equal
    // content stay.
    m_pList->Delete(m_pList->GetSelection());
    m_sounds.remove_if([sound](const SoundEntry& entry) { return &entry == sound; });
    ShowPackSize();
    m_pName->ChangeValue("");
    m_pSize->ChangeValue("");
}

bool CPackerDialog::SavePack()
{
    const wxString chosen = m_pPrompts->ChooseSavePath(this);
    if (chosen.empty())
        return false;
    // The extension is added before the existence check, so the file asked about is the one
    // written.
    const wxString path = WithPackExtension(chosen);
    if (wxFileName::Exists(path) &&
        !m_pPrompts->AskYesNo(this, wxFileName(path).GetFullName() + " already exists.\nDo you want to replace it?"))
        return false;
    return WritePack(path);
}

bool CPackerDialog::WritePack(const wxString& path)
{
    std::string error;
    if (!WriteContainer(ToFileSystem(path), m_sounds, error)) {
        m_pPrompts->ShowMessage(this, FromFileSystem(error));
        return false;
    }
    // The file and fingerprint change only after a successful write, so a failed save leaves the
    // sounds counted as unsaved.
    m_strLastContainer = path;
    m_nSavedFingerprint = SoundsFingerprint(m_sounds);
    return true;
}

void CPackerDialog::OnSavePack(wxCommandEvent&)
{
    SavePack();
}

void CPackerDialog::OnLoadPack(wxCommandEvent&)
{
    const wxString path = m_pPrompts->ChooseLoadPath(this);
    // An empty path asks nothing; a cancelled or failed save before loading stops the load.
    if (path.empty() || !AskSaveBefore("loading " + wxFileName(path).GetFullName()))
        return;
    // The current sounds go only once the new ones are read.
    SoundList loaded;
    std::string error;
    if (!ReadContainer(ToFileSystem(path), loaded, error)) {
        m_pPrompts->ShowMessage(this, FromFileSystem(error));
        return;
    }
    // The list is cleared before m_sounds is replaced, since its lines point at the old entries.
    m_pList->Clear();
    m_sounds = std::move(loaded);
    for (SoundEntry& sound : m_sounds)
        AddToList(sound);
    ShowPackSize();
    m_pName->ChangeValue("");
    // Nothing is selected after a load, so the name field is emptied and disabled.
    m_pName->Disable();
    m_pSize->ChangeValue("");
    m_pFrec->ChangeValue("");
    m_strLastContainer = path;
    // Freshly loaded sounds count as saved.
    m_nSavedFingerprint = SoundsFingerprint(m_sounds);
}

void CPackerDialog::OnProgrammingPack(wxCommandEvent&)
{
    // The programmer is given a file, so a pack never saved must be saved first; a No or a failed
    // save stops here.
    if (m_strLastContainer.empty()) {
        if (!m_pPrompts->AskYesNo(this, "kestova programs the pack file last saved or loaded, "
                                        "and this pack has not been saved yet.\n\nSave it now?"))
            return;
        if (!SavePack())
            return;
    } else if (!AskSaveChangesFirst()) {
        return;
    }
    StartProgrammer();
}

// kestova reads the file, not the window: changed sounds are saved first, or
// the saved file is sent as it is, as the user says. False for Cancel or a
// failed save.
bool CPackerDialog::AskSaveChangesFirst()
{
    // Unchanged sounds go on without a question.
    if (SoundsFingerprint(m_sounds) == m_nSavedFingerprint)
        return true;
    const wxString name = wxFileName(m_strLastContainer).GetFullName();
    switch (m_pPrompts->AskYesNoCancel(
        this, "The sounds have changed since " + name + " was saved or loaded.\n\n"
              "Save them to " + name + " before programming?\n\n"
              "Yes: save, then program.\nNo: program " + name + " as it was saved.\nCancel: do nothing.")) {
    case PromptAnswer::YES:
        // Yes writes over the same file without asking for a path.
        return WritePack(m_strLastContainer);
    case PromptAnswer::NO:
        return true;
    case PromptAnswer::CANCEL:
        break;
    }
    return false;
}

void CPackerDialog::StartProgrammer()
{
    // An unset PATH is searched as an empty one.
    const char* searchPath = std::getenv("PATH");
    const std::string program = FindProgram(PROGRAMMER, ExecutableDir(), searchPath ? searchPath : "");
    // An empty result means the program was found neither beside harlune nor in PATH.
    if (program.empty()) {
        m_pPrompts->ShowMessage(this, "kestova could not be started: it is neither beside harlune "
                                      "nor in a folder of PATH.");
        return;
    }
    std::string error;
    // The file passed is the one last saved or loaded, not the sounds in the window.
    if (!StartProgram(program, {ToFileSystem(m_strLastContainer)}, error))
        m_pPrompts->ShowMessage(this, FromFileSystem("kestova could not be started (" + program + "): " + error + "."));
}

void CPackerDialog::OnChange(wxCommandEvent&)
{
    if (!Selected())
        return;
    // Selecting the whole name lets typing replace it.
    m_pName->Enable();
    m_pName->SetFocus();
    m_pName->SelectAll();
}

void CPackerDialog::OnPlay(wxCommandEvent&)
{
    const SoundEntry* sound = Selected();
    if (!sound)
        return;
    std::string error;
    // The audio failure is shown once per run; later failures stay silent.
    if (!m_player.Play(*sound, error) && !m_bToldNoAudio) {
        m_bToldNoAudio = true;
        m_pPrompts->ShowMessage(this, "No audio device could be opened, so sounds cannot be played ("
                                          + wxString::FromUTF8(error) + ").");
    }
}

void CPackerDialog::OnStop(wxCommandEvent&)
{
    m_player.Stop();
}

void CPackerDialog::OnAbout(wxCommandEvent&)
{
    m_pPrompts->ShowAbout(this);
}

void CPackerDialog::OnSelChange(wxCommandEvent&)
{
    ShowSelected();
}

// The entry keeps its place in the list. An empty field keeps the old name:
// an empty name would end the container's directory early.
void CPackerDialog::OnNameChange(wxCommandEvent&)
{
    SoundEntry* sound = Selected();
    if (!sound)
        return;
    // Each edit renames the entry at once. The line's text changes in place, so the list is not
    // sorted again.
    std::string name = SoundNameFromText(m_pName->GetValue().utf8_string());
    if (name.empty())
        return;
    sound->name = std::move(name);
    m_pList->SetString(m_pList->GetSelection(), Display(sound->name));
}

void CPackerDialog::OnNameKillFocus(wxFocusEvent& event)
{
    m_pName->Disable();
    // Show the name as stored: the old one for an empty field, '?' for characters it cannot hold.
    if (const SoundEntry* sound = Selected())
        m_pName->ChangeValue(Display(sound->name));
    // Skip lets the default focus handling go on.
    event.Skip();
}

void CPackerDialog::OnClose(wxCloseEvent& event)
{
    // Only a close that can be vetoed asks about saving; a forced close skips the question.
    if (event.CanVeto() && !AskSaveBefore("closing")) {
        event.Veto();
        return;
    }
    // Playback stops before the window is destroyed.
    m_player.Stop();
    Destroy();
}

// Closing and loading another pack replace the sounds: those not yet saved would be lost
// without a word. Yes saves, No goes on, Cancel keeps everything. False for Cancel or a
// failed or cancelled save.
bool CPackerDialog::AskSaveBefore(const wxString& action)
{
    if (SoundsFingerprint(m_sounds) == m_nSavedFingerprint)
        return true;
    const wxString question =
        m_strLastContainer.empty()
            ? "The sounds have not been saved.\n\nSave them before " + action + "?"
            : "The sounds have changed since " + wxFileName(m_strLastContainer).GetFullName() +
                  " was saved or loaded.\n\nSave them before " + action + "?";
    switch (m_pPrompts->AskYesNoCancel(this, question)) {
    case PromptAnswer::YES:
        // With no file yet, Yes asks for a path; otherwise it writes over the last file.
        return m_strLastContainer.empty() ? SavePack() : WritePack(m_strLastContainer);
    case PromptAnswer::NO:
        return true;
    case PromptAnswer::CANCEL:
        break;
    }
    return false;
}
