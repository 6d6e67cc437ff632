// The background check of the code editor dialog: compile, tree refresh and message list, on the
// example profile and on a profile of the editor's maximum size with many macros in many groups.
// Needs a display (xvfb-run).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "codeeditor/CodeEditorDialog.h"
#include "compiler/Cp1251.h"

namespace {

// Equals COLOREDIT_MAX_TEXT, so the large profile fills the edit to its limit.
constexpr size_t kProfileBytes = 262144;
constexpr int kGroups = 32;
// With kGroups this gives 32 × 24 = 768 macros.
constexpr int kMacrosPerGroup = 24;

// Reads the file as raw bytes, with no line-end translation, so the text reaches the dialog as it
// is on disk.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 768 macros with descriptions in 32 groups, then events that use them, up to 262,144 bytes.
std::string LargeProfile()
{
    std::string utf8 =
        "##T \"panel-d12\"\n##A 2\n##V 1024\n##L 65536\n##N 2\n\n"
        "/*! Команды панели */\n##G \"Команды\"\n"
        "LED { 16 } PLAY { 17 } WAIT { 18 } BUTTON { 23 } GOTO { 21 }\n\n";
    for (int g = 0; g < kGroups; ++g) {
        const std::string group = std::to_string(g);
        utf8 += "/*! Параметры зоны " + group + " */\n##G \"Зона " + group + "\"\n";
        for (int m = 0; m < kMacrosPerGroup; ++m) {
            const std::string name = "P" + group + "_" + std::to_string(m);
            utf8 += "/*! Параметр " + std::to_string(m) + " зоны " + group + " */\n" + name + " { " +
                    std::to_string(m) + " }\n";
        }
    }
    // Only the macro part has Cyrillic text, so it is converted here; the event lines below are
    // ASCII and are appended after the conversion.
    std::string text = Utf8ToCp1251(utf8);
    for (int i = 0; i < 500; ++i) {
        const std::string n = std::to_string(i);
        std::string event = "\n#S " + n + "\nloop_" + n + ":\n";
        for (int k = 0; k < 6; ++k) {
            // Each event uses six macros spread over the groups; for example, i = 3 and k = 2 give
            // g = 5 and m = (21 + 2) % 24 = 23, so P5_23.
            const int g = (i + k) % kGroups;
            const int m = (i * 7 + k) % kMacrosPerGroup;
            event += "    P" + std::to_string(g) + "_" + std::to_string(m) + " LED WAIT 100\n";
        }
        event += "    BUTTON " + n + " #I GOTO loop_" + n + " #i\n#.\n";
        if (text.size() + event.size() + 4 > kProfileBytes) {
            break;
        }
        text += event;
    }
    // The padding comment is 2 + (kProfileBytes − size − 4) + 2 bytes, which brings the text to
    // exactly kProfileBytes.
    text += "/*" + std::string(kProfileBytes - text.size() - 4, ' ') + "*/";
    return text;
}

// The document the dialog shows.
struct Document final : ICodeDocument {
    std::string strFilePath;
    std::string strText;
    TagList tags = TagList(1);
    CodeBuffer code;

    const std::string& GetFilePath() const override { return strFilePath; }
    const std::string& GetText() const override { return strText; }
    TagList& GetTags() override { return tags; }
    CodeBuffer& GetCode() override { return code; }
    // The benchmarks do not depend on being told of edits.
    void TextEdited() override {}
};

// One dialog in a frame on a profile copied into a temporary folder.
struct Editor {
    std::filesystem::path folder;
    Document doc;
    // The frame is made when the member is initialised, before the constructor body creates the
    // dialog on it.
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 800));
    CCodeEditorDialog* pDialog = nullptr;

    Editor(const std::string& text, const std::filesystem::path& exampleFolder)
    {
        // mkdtemp overwrites the XXXXXX in this buffer, so the pattern must be a writable array.
        char pattern[] = "/tmp/belvane-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        if (!exampleFolder.empty()) {
            // The copied example files sit next to device.ev, so includes are resolved relative to
            // the document path.
            std::filesystem::copy(exampleFolder, folder, std::filesystem::copy_options::recursive);
        }
        doc.strFilePath = (folder / "device.ev").string();
        doc.strText = text;
        pDialog = new CCodeEditorDialog(&doc);
        pDialog->Create(pFrame);
        pDialog->SetSize(pFrame->GetClientSize());
        pFrame->Show();
        // Must follow Create, because it loads the text into the edit that Create makes.
        pDialog->LoadDocumentText();
        // Pending window events are handled here, so they are not counted in the first timed
        // iteration.
        wxTheApp->Yield();
    }
    ~Editor()
    {
        pFrame->Destroy();
        // Lets the deferred frame destruction finish before the folder is removed.
        wxTheApp->Yield();
        std::filesystem::remove_all(folder);
    }
};

void Report(benchmark::State& state, Editor& editor)
{
    state.counters["macros"] = static_cast<double>(editor.pDialog->GetMacros().size());
    state.counters["groups"] = static_cast<double>(editor.pDialog->GetTreeContent().arrGroups.size());
    state.counters["messages"] = static_cast<double>(editor.pDialog->GetMessages().size());
}

// A check after an edit that changes nothing in the tree.
void BM_CheckProfile_Example(benchmark::State& state)
{
    const std::filesystem::path example = std::filesystem::path(BELVANE_EXAMPLE_PROFILE).parent_path();
    Editor editor(ReadFile(BELVANE_EXAMPLE_PROFILE), example);
    // The text is not edited between checks, so every iteration checks the same text.
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.pDialog->CheckProfile());
    }
    Report(state, editor);
}

void BM_CheckProfile_Large(benchmark::State& state)
{
    // LargeProfile is called again below, so this call only checks the size.
    if (LargeProfile().size() != kProfileBytes) {
        state.SkipWithError("the generated profile has the wrong size");
        return;
    }
    Editor editor(LargeProfile(), {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.pDialog->CheckProfile());
    }
    Report(state, editor);
}

// Each check renames one macro, so a node goes and another comes in its sorted place.
void BM_CheckProfile_LargeRename(benchmark::State& state)
{
    Editor editor(LargeProfile(), {});
    CColorEdit& edit = editor.pDialog->GetEdit();
    // The first match is the definition of P5_3 in group 5, because the macros come before the
    // events; the trailing space keeps the match to that whole name.
    const int nAt = static_cast<int>(std::string(edit.GetText()).find("P5_3 "));
    bool bRenamed = false;
    for (auto _ : state) {
        state.PauseTiming();
        edit.SetSelection(nAt, nAt + 4, false, false);
        // Alternates between Q5_3 and P5_3, each time recording undo, so the edit never drifts
        // over many iterations.
        edit.ReplaceSelection(bRenamed ? "P5_3" : "Q5_3", false, true);
        bRenamed = !bRenamed;
        state.ResumeTiming();
        benchmark::DoNotOptimize(editor.pDialog->CheckProfile());
    }
    Report(state, editor);
}

// The first check after opening: every node is made.
void BM_CheckProfile_LargeFirstFill(benchmark::State& state)
{
    const std::string text = LargeProfile();
    Editor editor(text, {});
    CColorEdit& edit = editor.pDialog->GetEdit();
    for (auto _ : state) {
        state.PauseTiming();
        // Checking an empty text first empties the tree, so the timed check must build every node
        // again.
        edit.SetText("");
        editor.pDialog->CheckProfile();
        edit.SetText(text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(editor.pDialog->CheckProfile());
    }
    Report(state, editor);
}

BENCHMARK(BM_CheckProfile_Example)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckProfile_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckProfile_LargeRename)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckProfile_LargeFirstFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The app instance has to be set before wxEntryStart initialises the toolkit.
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "the benchmark needs a display (xvfb-run)\n");
        return 1;
    }
    // The benchmarks run without the event loop, so OnInit is called here directly.
    wxTheApp->CallOnInit();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // OnExit runs before wxEntryCleanup, while the toolkit is still up.
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
