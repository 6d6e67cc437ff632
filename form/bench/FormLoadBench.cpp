// Time from navigating the settings form to a page until the page has completed and the form is
// filled, for the example profile's form as HTML and as a web archive. Needs a display.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "compiler/Tags.h"
#include "form/FormEditorDialog.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The document reads the example device.ev, drops every CR and splits the text into tags.
struct ExampleDocument final : IFormDocument {
    std::string strFilePath = (fs::path(EXAMPLES_DIR) / "device.ev").string();
    std::string strText;
    TagList tags = TagList(1);

    ExampleDocument()
    {
        strText = ReadFile(strFilePath);
        std::erase(strText, '\r');
        cmpl_StringToTags(strText, tags);
    }
    std::string& GetFormText() override { return strText; }
    const TagList& GetFormTags() const override { return tags; }
    std::string GetFormFilePath() const override { return strFilePath; }
};

struct NoOwner final : IFormOwner {
    // Apply always reports success and programming does nothing, so the form runs with no editor
    // behind it.
    FormApplyResult ApplyForm() override { return FORM_APPLIED; }
    void ProgramFile(const std::string&) override {}
};

wxFrame* g_pFrame = nullptr;
CFormEditorDialog* g_pForm = nullptr;
ExampleDocument* g_pDoc = nullptr;
NoOwner g_owner;

bool WaitFilled()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each pass waits up to 1 ms for the page, then yields and handles idle work so the form's
    // events run. After 20 seconds it gives up, and the result says whether the page both
    // completed and was filled.
    while (!(g_pForm->IsPageLoaded() && g_pForm->IsFormFilled()) && std::chrono::steady_clock::now() < deadline) {
        g_pForm->WaitForPage(std::chrono::milliseconds(1));
        wxTheApp->Yield();
        wxTheApp->ProcessIdle();
    }
    return g_pForm->IsPageLoaded() && g_pForm->IsFormFilled();
}

void ShowAndFill(benchmark::State& state, const char* page)
{
    const std::string path = (fs::path(EXAMPLES_DIR) / page).string();
    for (auto _ : state) {
        // Showing the loading page untimed first means each timed navigation starts from another
        // page. Only ShowFormFile up to a filled form is measured.
        state.PauseTiming();
        g_pForm->ShowResourcePage(FORM_PAGE_LOADING);
        WaitFilled();
        state.ResumeTiming();
        g_pForm->ShowFormFile(path);
        // On a timeout the benchmark is marked failed and its loop ends.
        if (!WaitFilled()) {
            state.SkipWithError("the page did not complete");
            break;
        }
    }
}

void BM_FormHtmlShownAndFilled(benchmark::State& state) { ShowAndFill(state, "device.html"); }
void BM_FormMhtShownAndFilled(benchmark::State& state) { ShowAndFill(state, "device.mht"); }

// FillForm alone on a completed page.
void BM_FillFormOnly(benchmark::State& state)
{
    // The page is loaded once outside the loop, so each iteration times FillForm alone on a
    // completed page.
    g_pForm->ShowFormFile((fs::path(EXAMPLES_DIR) / "device.html").string());
    WaitFilled();
    for (auto _ : state) {
        g_pForm->FillForm();
    }
}

// What the form would write, read from every bound element: the modified mark's work after an edit.
void BM_CollectFormOnly(benchmark::State& state)
{
    g_pForm->ShowFormFile((fs::path(EXAMPLES_DIR) / "device.html").string());
    WaitFilled();
    for (auto _ : state) {
        g_pForm->CollectForm(false);
    }
}

// UseRealTime reports wall time, which counts the waits in WaitFilled; the iteration counts are
// fixed per benchmark.
BENCHMARK(BM_FormHtmlShownAndFilled)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_FormMhtShownAndFilled)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_FillFormOnly)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_CollectFormOnly)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // wxWidgets is started by hand: the app instance is set first, then wxEntryStart and
    // CallOnInit.
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    wxTheApp->CallOnInit();
    g_pDoc = new ExampleDocument;
    g_pFrame = new wxFrame(nullptr, wxID_ANY, "form", wxPoint(0, 0), wxSize(900, 700));
    g_pForm = new CFormEditorDialog(g_pFrame, g_pDoc, &g_owner);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(g_pForm, 1, wxEXPAND);
    g_pFrame->SetSizer(sizer);
    g_pFrame->Show();
    // The first page starts the web process: measured on its own.
    const auto start = std::chrono::steady_clock::now();
    g_pForm->ShowFormFile((fs::path(EXAMPLES_DIR) / "device.html").string());
    WaitFilled();
    const auto first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    std::printf("first form after start (web process starting): %.0f ms\n", first.count());
    benchmark::RunSpecifiedBenchmarks();
    // The frame, which holds the form, is destroyed first, and idle processing lets its deferred
    // deletion run. The document is deleted only after wx cleanup, since the form holds a pointer
    // to it.
    g_pFrame->Destroy();
    wxTheApp->ProcessIdle();
    wxTheApp->OnExit();
    wxEntryCleanup();
    delete g_pDoc;
    return 0;
}
