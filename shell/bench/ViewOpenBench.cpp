// Time from opening a profile until its settings form is shown, filled and takes input, the
// half-second wait before the first editor is chosen included; and the time of a save and of an
// apply in the form after a change, with the page answering and with a page that has stopped
// answering. Needs a display.

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "shell/BelvaneDocManager.h"
#include "shell/MainFrame.h"
#include "shell/BelvaneView.h"
#include "shell/ShellPrompts.h"

namespace {

namespace fs = std::filesystem;

CBelvaneDocManager* g_pManager = nullptr;
// Of the last open: milliseconds until the first editor was chosen, and until the form was ready.
double g_dChosenMs = 0;
double g_dReadyMs = 0;
double g_dCreatedMs = 0;  // until the view was created and had the profile's text

// Answers every question at once, so that nothing waits for a person.
struct SilentPrompts final : IShellPrompts {
    PromptAnswer MessageBox(const std::string&, PromptButtons, PromptIcon) override
    {
        ++nAsked;
        return ANSWER_OK;
    }
    std::string AskSavePath(const std::string&) override { return {}; }
    void SetStatusText(const std::string&) override {}
    int nAsked = 0;
};

// Opens a profile (the example by default) and waits for its form; false on time-out.
bool OpenUntilFormReady(std::string path = (fs::path(EXAMPLES_DIR) / "device.ev").string())
{
    const auto start = std::chrono::steady_clock::now();
    if (!g_pManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT)) {
        return false;
    }
    g_dCreatedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto* const pView = dynamic_cast<CBelvaneView*>(g_pManager->GetCurrentView());
    if (!pView) {
        return false;
    }
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    const auto ready = [&] {
        return pView->GetDialog()->GetMode() == MODE_FORM && form.IsPageLoaded() && form.IsFormFilled() &&
               form.IsEnabled() && pView->GetDialog()->IsEnabled();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool bChosen = false;
    while (!ready() && std::chrono::steady_clock::now() < deadline) {
        form.WaitForPage(std::chrono::milliseconds(1));
        wxTheApp->Yield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        // As the program's own loop would: idle between events, not spinning against the web process.
        wxMilliSleep(1);
        if (!bChosen && pView->GetDialog()->GetMode() != MODE_NONE) {
            bChosen = true;
            g_dChosenMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
    g_dReadyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ready();
}

void BM_ProfileOpenedUntilFormReady(benchmark::State& state)
{
    for (auto _ : state) {
        if (!OpenUntilFormReady()) {
            state.SkipWithError("the form did not become ready");
            break;
        }
        state.PauseTiming();
        state.counters["created_ms"] += g_dCreatedMs / static_cast<double>(state.max_iterations);
        state.counters["chosen_ms"] += g_dChosenMs / static_cast<double>(state.max_iterations);
        state.counters["form_after_choice_ms"] += (g_dReadyMs - g_dChosenMs) / static_cast<double>(state.max_iterations);
        g_pManager->CloseDocuments(true);
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ProfileOpenedUntilFormReady)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The example in a folder of its own, opened in its form, one value changed by the user; with
// state.range(0) the page then stops answering. Timed: Save (from the command to its answer), then
// an apply. Counted: the engine's time-outs of that page load.
void BM_FormSaveAndApply(benchmark::State& state)
{
    const bool bStopped = state.range(0) != 0;
    const fs::path folder = fs::temp_directory_path() / "form_save_bench";
    SilentPrompts prompts;
    SetShellPrompts(&prompts);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* name : {"device.ev", "common.ev", "sounds.ev", "device.mht", "device-panel.png"}) {
            fs::copy_file(fs::path(EXAMPLES_DIR) / name, folder / name);
        }
        if (!OpenUntilFormReady((folder / "device.ev").string())) {
            state.SkipWithError("the form did not become ready");
            break;
        }
        auto* const pView = dynamic_cast<CBelvaneView*>(g_pManager->GetCurrentView());
        CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
        // A stopped page stops right after the change, before the form has looked at it: the save
        // is the first to wait for it.
        form.RunScript(std::string("var e = document.getElementById('LOCK_TIME'); e.focus(); e.select();"
                                   "document.execCommand('insertText', false, '4500');") +
                       (bStopped ? "setTimeout(function() { while (1) {} }, 0);" : "") + "1");
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(bStopped ? 20 : 400);
        while (std::chrono::steady_clock::now() < settle) {
            wxTheApp->Yield();
            wxMilliSleep(5);
        }
        const uint64_t nTimeouts = form.GetTimeoutCount();
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        wxCommandEvent save(wxEVT_MENU, wxID_SAVE);
        g_pManager->ProcessEvent(save);
        const double dSaveMs = MsSince(start);
        start = std::chrono::steady_clock::now();
        pView->ApplyForm();
        const double dApplyMs = MsSince(start);

        state.PauseTiming();
        const auto n = static_cast<double>(state.max_iterations);
        state.counters["save_ms"] += dSaveMs / n;
        state.counters["apply_ms"] += dApplyMs / n;
        state.counters["timeouts_per_load"] += static_cast<double>(form.GetTimeoutCount() - nTimeouts) / n;
        g_pManager->CloseDocuments(true);
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    SetShellPrompts(nullptr);
    fs::remove_all(folder);
}

BENCHMARK(BM_FormSaveAndApply)->ArgName("stopped_page")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
    ->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    wxTheApp->CallOnInit();
    const std::filesystem::path settings = std::filesystem::temp_directory_path() / "view_open_bench.conf";
    g_pManager = new CBelvaneDocManager(settings.string());
    auto* const pFrame = new CMainFrame(g_pManager);
    wxTheApp->SetTopWindow(pFrame);
    pFrame->Show();
    // The first open also starts the web process: measured on its own.
    const auto start = std::chrono::steady_clock::now();
    const bool bReady = OpenUntilFormReady();
    const auto first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    std::printf("first profile opened until its form is ready (web process starting): %.0f ms%s\n", first.count(),
                bReady ? "" : " (time-out)");
    g_pManager->CloseDocuments(true);
    benchmark::RunSpecifiedBenchmarks();
    pFrame->Destroy();
    wxTheApp->ProcessIdle();
    wxTheApp->SetTopWindow(nullptr);
    delete g_pManager;
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
