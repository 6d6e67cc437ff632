// Time from opening a profile until its settings form is shown, filled and takes input, the
// half-second wait before the first editor is chosen included. Needs a display.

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

namespace {

namespace fs = std::filesystem;

CBelvaneDocManager* g_pManager = nullptr;
// Of the last open: milliseconds until the first editor was chosen, and until the form was ready.
double g_dChosenMs = 0;
double g_dReadyMs = 0;
double g_dCreatedMs = 0;  // until the view was created and had the profile's text

// Opens the example profile and waits for its form; false on time-out.
bool OpenUntilFormReady()
{
    const std::string path = (fs::path(EXAMPLES_DIR) / "device.ev").string();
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
