#pragma once
// harlune's only window: the sounds in a sorted list, their name, size and
// rate, playback, and writing and reading sound containers.

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <memory>
#include <optional>

#include "PackerPrompts.h"
#include "SoundPlayer.h"
#include "packer/SoundConverter.h"
#include "packer/SoundEntry.h"

class CPackerDialog : public wxDialog {
public:
    explicit CPackerDialog(wxWindow* parent,
                           std::unique_ptr<CPackerPrompts> prompts = std::make_unique<CDesktopPrompts>());

    // The sounds in container order.
    const SoundList& Sounds() const { return m_sounds; }

private:
    void CreateControls();

    void OnAddWav(wxCommandEvent& event);
    void OnDeleteWav(wxCommandEvent& event);
    void OnSavePack(wxCommandEvent& event);
    void OnProgrammingPack(wxCommandEvent& event);
    void OnChange(wxCommandEvent& event);
    void OnLoadPack(wxCommandEvent& event);
    void OnPlay(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnSelChange(wxCommandEvent& event);
    void OnNameChange(wxCommandEvent& event);
    void OnNameKillFocus(wxFocusEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnConvertAdd(wxCommandEvent& event);

    SoundEntry* Selected() const;
    void AddToList(SoundEntry& sound);
    void ShowPackSize();
    void ShowSelected();
    bool SavePack();
    bool WritePack(const wxString& path);
    bool AskSaveChangesFirst();
    bool AskSaveBefore(const wxString& action);
    void StartProgrammer();
    // Converts the file on a worker thread while progress shows, and adds the
    // sound; asks for the options first when there are none yet.
    ConvertStatus ConvertAndAdd(const wxString& path, std::optional<ConvertOptions>& options);

    std::unique_ptr<CPackerPrompts> m_pPrompts;
    CSoundPlayer m_player;
    SoundList m_sounds;
    wxString m_strLastContainer;  // written or read last; what "Programming pack" sends
    size_t m_nSavedFingerprint = 0;  // of the sounds as last written or read
    bool m_bToldNoAudio = false;

    wxListBox* m_pList = nullptr;
    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pSize = nullptr;
    wxTextCtrl* m_pFrec = nullptr;
    wxTextCtrl* m_pPackSize = nullptr;

    wxDECLARE_EVENT_TABLE();
};
