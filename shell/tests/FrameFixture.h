#pragma once
// A Belvane main window with its document manager, for tests that go through its commands.

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "shell/BelvaneDoc.h"
#include "shell/BelvaneDocManager.h"
#include "shell/BelvaneView.h"
#include "shell/MainFrame.h"
#include "shell/ShellPrompts.h"

struct FrameFixture : testing::Test {
    CTempFolder folder;
    CScriptedPrompts prompts;
    std::filesystem::path oldFolder = std::filesystem::current_path();
    CBelvaneDocManager* pManager;
    // Null once the window is gone (closed by a test and deleted in an idle pass).
    wxWeakRef<CMainFrame> pFrame;

    // With keepHistory, the recent files are kept in the test's own folder.
    explicit FrameFixture(bool bKeepHistory = false)
        : pManager(new CBelvaneDocManager(bKeepHistory ? folder.Path("config/Belvane.conf") : std::string()))
    {
        SetShellPrompts(&prompts);
        pFrame = new CMainFrame(pManager);
        wxTheApp->SetTopWindow(pFrame);
        pFrame->Show();
    }
    ~FrameFixture() override
    {
        if (pFrame && !wxPendingDelete.Member(pFrame)) {
            pManager->CloseDocuments(true);
            // Gone before its manager, so that no later key reaches its menus.
            pFrame->Hide();
            pFrame->Destroy();
        }
        wxTheApp->ProcessIdle();
        wxTheApp->SetTopWindow(nullptr);
        delete pManager;
        SetShellPrompts(nullptr);
        std::filesystem::current_path(oldFolder);
    }

    // Writes a profile into the test's folder and opens it as File → Open does.
    CBelvaneView* Open(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder.Path(name);
        WriteBytes(path, bytes);
        if (!pManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT)) {
            return nullptr;
        }
        return dynamic_cast<CBelvaneView*>(pManager->GetCurrentView());
    }

    // Sends a menu command to the main window, as choosing it does.
    void Command(int nId)
    {
        wxCommandEvent command(wxEVT_MENU, nId);
        command.SetEventObject(pFrame);
        pFrame->ProcessWindowEvent(command);
    }

    // Whether the framework enables a command of the main window now.
    bool IsEnabled(int nId)
    {
        wxUpdateUIEvent update(nId);
        update.SetEventObject(pFrame);
        pFrame->ProcessWindowEvent(update);
        return update.GetSetEnabled() && update.GetEnabled();
    }

    // Clicks into a window of the main window with the real mouse, as a user does before typing.
    void ClickInto(wxWindow& window)
    {
        pFrame->Raise();
        wxUIActionSimulator simulator;
        simulator.MouseMove(window.ClientToScreen(wxPoint(2, 2)));
        simulator.MouseClick();
        RunPending();
    }

    // The file name of the profile whose tab is in front.
    std::string ActiveFileName() const
    {
        auto* const pChild = wxDynamicCast(pFrame->GetActiveChild(), wxDocMDIChildFrame);
        const auto* const pDoc = pChild ? dynamic_cast<CBelvaneDoc*>(pChild->GetDocument()) : nullptr;
        return pDoc ? std::filesystem::path(pDoc->m_strFilePath).filename().string() : "";
    }

    template <typename Done>
    static bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(15))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            wxTheApp->Yield(true);
            wxTheApp->ProcessIdle();
            wxMilliSleep(5);
        }
        return done();
    }
    // Lets simulated keys and clicks arrive.
    static void RunPending()
    {
        for (int i = 0; i < 20; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
    }
    static void Pump(std::chrono::milliseconds duration)
    {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        PumpUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, duration * 2);
    }
};
