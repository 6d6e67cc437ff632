#pragma once
// Counts the modal dialogs open now: message boxes, file dialogs and the program's own.

#include <wx/modalhook.h>

class CModalDialogCount final : public wxModalDialogHook {
public:
    CModalDialogCount() { Register(); }
    ~CModalDialogCount() override { Unregister(); }
    CModalDialogCount(const CModalDialogCount&) = delete;
    CModalDialogCount& operator=(const CModalDialogCount&) = delete;

    int GetOpen() const { return m_nOpen; }

protected:
    int Enter(wxDialog*) override
    {
        ++m_nOpen;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --m_nOpen; }

private:
    int m_nOpen = 0;
};
