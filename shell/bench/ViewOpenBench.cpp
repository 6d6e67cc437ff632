// Time from opening a profile until its settings form is shown, filled and takes input, the
// half-second wait before the first editor is chosen included. Needs a display.

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/init.h>

#include "shell/BelvaneFrame.h"
#include "shell/BelvaneView.h"

namespace {

namespace fs = std::filesystem;

wxDocManager* g_pManager = nullptr;

// Opens the example profile and waits for its form; false on time-out.
bool OpenUntilFormReady()
{
    const std::string path = (fs::path(EXAMPLES_DIR) / "device.ev").string();
    if (!g_pManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT)) {
        return false;
    }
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
    while (!ready() && std::chrono::steady_clock::now() < deadline) {
        form.WaitForPage(std::chrono::milliseconds(1));
        wxTheApp->Yield();
        wxTheApp->ProcessIdle();
    }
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
    g_pManager = new wxDocManager(0, false);
    g_pManager->Initialize();
    AddProfileTemplate(g_pManager);
    auto* const pFrame = new CBelvaneFrame(g_pManager, "Belvane");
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
