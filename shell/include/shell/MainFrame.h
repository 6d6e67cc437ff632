#pragma once
// CMainFrame: Belvane's MDI main window with its menus, toolbar, status bar and the find command.

#include <functional>
#include <string>
#include <vector>

#include <wx/docmdi.h>
#include <wx/fdrepdlg.h>
#include <wx/timer.h>

#include "shell/ModalDialogCount.h"
#include "shell/ProfileView.h"

class CBelvaneView;
class CColorEdit;

// Menu 128 (no profile open) and menu 129 (a profile open).
wxMenuBar* CreateMenu128();
wxMenuBar* CreateMenu129();

class CMainFrame : public wxDocMDIParentFrame {
public:
    explicit CMainFrame(wxDocManager* pManager);
    ~CMainFrame() override;

    // Selects the next match in the active profile's code; reports a failure in the status line with a beep.
    bool FindInActiveView(const wxString& text, bool bMatchCase, bool bWholeWord, bool bDownwards);

    // Opens the profiles a later start handed over and brings the window to the front. While a
    // question is open they wait for its answer: a tab that came up under a message box would
    // hide the profile the box asks about.
    void OpenHandedOver(const std::vector<std::string>& files);

    // Sounds the warning beep; tests count them instead.
    void SetBeeper(std::function<void()> beep) { m_beep = std::move(beep); }
    wxFindReplaceDialog* GetFindDialog() const { return m_pFindDialog; }
    const wxString& GetFindText() const { return m_strFindText; }

private:
    IProfileView* GetActiveProfileView() const;
    CBelvaneView* GetActiveBelvaneView() const;
    CColorEdit* GetActiveColorEdit() const;
    bool IsCodeActive() const;
    void CreateBars();
    void UpdateIndicators();

    void OnEditCommand(wxCommandEvent& event);
    void OnUpdateCodeCommand(wxUpdateUIEvent& event);
    void OnUpdateViewCommand(wxUpdateUIEvent& event);
    void OnFind(wxCommandEvent& event);
    void OnFindNext(wxCommandEvent& event);
    void OnFindPrevious(wxCommandEvent& event);
    void OnFindDialog(wxFindDialogEvent& event);
    void OnFindDialogClose(wxFindDialogEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnViewBar(wxCommandEvent& event);
    void OnUpdateViewBar(wxUpdateUIEvent& event);
    void OnNextPane(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnClose(wxCloseEvent& event);

    wxFindReplaceDialog* m_pFindDialog = nullptr;
    wxFindReplaceData m_findData;
    wxString m_strFindText;
    bool m_bMatchCase = false;
    bool m_bWholeWord = false;
    std::function<void()> m_beep;
    int m_nIndicators = -1;
    wxTimer m_closeLater;
    CModalDialogCount m_modalDialogs;
    std::vector<std::string> m_handedOver;
    wxTimer m_openLater;
};

// The About box of Belvane (template 100), shown modally.
void ShowAboutBox(wxWindow* pParent);
// The program icon at a size in pixels.
wxBitmap BelvaneIcon(int nSize);
