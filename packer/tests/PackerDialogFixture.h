#pragma once
// The packer dialog in a real window for tests, driven through its controls' events.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <optional>
#include <vector>

#include "PackerDialog.h"
#include "PackerIds.h"
#include "TestFiles.h"

// Answers the dialog's questions from a script and records its messages.
struct ScriptedPrompts : CPackerPrompts {
    wxArrayString wavFiles;
    wxString savePath;
    wxString loadPath;
    bool answerYes = false;
    PromptAnswer answerYesNoCancel = PromptAnswer::CANCEL;
    std::vector<wxString> messages;
    std::vector<wxString> questions;
    int aboutShown = 0;

    wxArrayString ChooseWavFiles(wxWindow*) override { return wavFiles; }
    wxString ChooseSavePath(wxWindow*) override { return savePath; }
    wxString ChooseLoadPath(wxWindow*) override { return loadPath; }
    void ShowMessage(wxWindow*, const wxString& text) override { messages.push_back(text); }
    bool AskYesNo(wxWindow*, const wxString& text) override
    {
        questions.push_back(text);
        return answerYes;
    }
    PromptAnswer AskYesNoCancel(wxWindow*, const wxString& text) override
    {
        questions.push_back(text);
        return answerYesNoCancel;
    }
    void ShowAbout(wxWindow*) override { ++aboutShown; }

    // Conversions: the files, the options given (none: cancelled), whether a
    // rejected file is converted, and the progress update that cancels (-1: none).
    wxArrayString soundFiles;
    std::optional<ConvertOptions> convertOptions;
    int convertOptionsAsked = 0;
    bool convertRejected = false;
    int cancelAtUpdate = -1;
    int progressUpdates = 0;
    std::vector<wxString> progressFiles;

    wxArrayString ChooseSoundFiles(wxWindow*) override { return soundFiles; }
    bool ChooseConvertOptions(wxWindow*, ConvertOptions& options) override
    {
        ++convertOptionsAsked;
        if (convertOptions)
            options = *convertOptions;
        return convertOptions.has_value();
    }
    // The rejection's text is kept among the messages, as the plain message box's is.
    std::vector<wxString> offers;
    bool OfferConversion(wxWindow*, const wxString& text) override
    {
        offers.push_back(text);
        messages.push_back(text);
        return convertRejected;
    }
    struct Progress : CConversionProgress {
        ScriptedPrompts& prompts;
        explicit Progress(ScriptedPrompts& owner) : prompts(owner) {}
        bool Update(uint64_t, uint64_t) override { return prompts.progressUpdates++ != prompts.cancelAtUpdate; }
    };
    std::unique_ptr<CConversionProgress> ShowConversionProgress(wxWindow*, const wxString& file) override
    {
        progressFiles.push_back(file);
        return std::make_unique<Progress>(*this);
    }
};

// A packer dialog shown for one test, with scripted prompts and a temporary folder.
class PackerDialogTest : public testing::Test {
protected:
    void SetUp() override { OpenWindow(); }

    // A new window with new prompts, as a new start of the program has.
    void OpenWindow()
    {
        auto prompts = std::make_unique<ScriptedPrompts>();
        m_pPrompts = prompts.get();
        m_pDialog = new CPackerDialog(nullptr, std::move(prompts));
        m_pDialog->Show();
    }

    void TearDown() override
    {
        m_pDialog->Close(true);
        wxTheApp->ProcessIdle();
    }

    template <class T>
    T* Control(int id) const
    {
        return dynamic_cast<T*>(m_pDialog->FindWindow(id));
    }
    wxListBox* List() const { return Control<wxListBox>(IDC_SOUND_LIST); }
    wxString Field(int id) const { return Control<wxTextCtrl>(id)->GetValue(); }

    void Click(int id) const
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        auto* button = m_pDialog->FindWindow(id);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    // Spins the event loop until done holds, for at most 10 seconds.
    static bool WaitFor(const std::function<bool()>& done)
    {
        const wxLongLong deadline = wxGetLocalTimeMillis() + 10000;
        while (!done() && wxGetLocalTimeMillis() < deadline) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        return done();
    }

    // A real mouse click in the middle of the control, as a user makes it.
    void ClickWithMouse(int id) const
    {
        wxWindow* control = m_pDialog->FindWindow(id);
        m_pDialog->Raise();
        ASSERT_TRUE(WaitFor([control] { return control->IsShownOnScreen(); }));
        const wxRect rect = control->GetScreenRect();
        wxUIActionSimulator mouse;
        mouse.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
        wxTheApp->Yield(true);
        mouse.MouseClick();
    }

    void Select(int index) const
    {
        List()->SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, IDC_SOUND_LIST);
        event.SetInt(index);
        event.SetEventObject(List());
        List()->GetEventHandler()->ProcessEvent(event);
    }

    void LeaveNameField() const
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, IDC_SOUND_NAME);
        event.SetEventObject(Control<wxTextCtrl>(IDC_SOUND_NAME));
        Control<wxTextCtrl>(IDC_SOUND_NAME)->GetEventHandler()->ProcessEvent(event);
    }

    std::vector<wxString> ListNames() const
    {
        std::vector<wxString> names;
        for (unsigned int i = 0; i < List()->GetCount(); ++i)
            names.push_back(List()->GetString(i));
        return names;
    }

    std::vector<std::string> SoundNames() const
    {
        std::vector<std::string> names;
        for (const SoundEntry& sound : m_pDialog->Sounds())
            names.push_back(sound.name);
        return names;
    }

    wxString AddWav(const std::string& name, size_t samples, uint32_t rate = 8000)
    {
        WavLayout layout;
        layout.samples = RampSamples(samples);
        layout.rate = rate;
        WriteBytes(m_dir.File(name), MakeWav(layout));
        return wxString::FromUTF8(m_dir.File(name));
    }

    // As AddWav, for a name in the file system's bytes, which need not be UTF-8.
    wxString AddWavFile(const std::string& name, size_t samples)
    {
        WavLayout layout;
        layout.samples = RampSamples(samples);
        WriteBytes(m_dir.File(name), MakeWav(layout));
        return FromFileSystem(m_dir.File(name));
    }

    // Paths as the file dialog gives them and as the packer hands them on.
    static wxString FromFileSystem(const std::string& path) { return wxString(path.c_str(), *wxConvFileName); }
    static std::string ToFileSystem(const wxString& path) { return std::string(path.fn_str()); }

    void AddFiles(const std::vector<wxString>& files)
    {
        m_pPrompts->wavFiles.assign(files.begin(), files.end());
        Click(IDC_ADD_WAV);
    }

    TempDir m_dir;
    ScriptedPrompts* m_pPrompts = nullptr;
    CPackerDialog* m_pDialog = nullptr;
};
