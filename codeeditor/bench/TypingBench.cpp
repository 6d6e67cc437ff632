// One typed character in a full colour edit: the edit and its line index, re-tokenizing into the
// document's tags, and one paint of a 50-line view with its colour queries. Needs a display.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/wx.h>

#include "codeeditor/ColorEdit.h"
#include "codeeditor/ColorEditEvents.h"
#include "compiler/Cp1251.h"
#include "codeeditor/TextHighlighter.h"
#include "compiler/Compile.h"

namespace {

constexpr int kViewLines = 50;
constexpr int kViewColumns = 100;

// A profile that compiles: macros, references, events and comments, padded with blanks to nLength bytes.
std::string MakeProfile(size_t nLength)
{
    std::string text = "##V 64\n";
    for (int i = 0;; ++i) {
        const std::string n = std::to_string(i);
        std::string block = Utf8ToCp1251("/*! Значение номер ") + n + " */\n";
        block += "VALUE_" + n + " { " + n + " + 300 }\n";
        block += "LABEL_" + n + ":\n";
        block += "#S " + std::to_string(i % 64) + " VALUE_" + n + " + LABEL_" + n + " \"text " + n + "\" #.\n";
        block += "\t#I VALUE_" + n + " #e 2 #i // " + Utf8ToCp1251("проверка") + "\n";
        if (text.size() + block.size() > nLength) {
            break;
        }
        text += block;
    }
    text.resize(nLength, ' ');
    return text;
}

// A full edit in a frame that answers its colour queries like the code editor dialog.
class CTypingScene final : public wxFrame {
public:
    CTypingScene() : wxFrame(nullptr, wxID_ANY, "bench")
    {
        m_pEdit = new CColorEdit;
        m_pEdit->Create(this, 1002, wxPoint(0, 0), wxSize(100, 100), wxBORDER_NONE, 100, "Courier New");
        const CColorEditModel& model = m_pEdit->GetModel();
        m_pEdit->SetSize(kViewColumns * model.GetCharWidth(), (kViewLines - 1) * model.GetLineHeight() + 1);
        Bind(UWM_TEXT_CHANGED, [this](wxCommandEvent&) {
            cmpl_StringToTags(m_pEdit->GetText(), m_tags);
            m_visibleTags = TagsBeforeEnd(m_tags);
        });
        Bind(UWM_GET_TEXT_COLOR, [this](CTextColorEvent& event) {
            GetTextColor(m_visibleTags, m_macros, m_references, event.GetQuery());
        });

        const std::string profile = MakeProfile(COLOREDIT_MAX_TEXT - 1);
        CompileResult checked = cmpl_CompileText(profile, "");
        m_macros = std::move(checked.macros);
        m_references = std::move(checked.references);
        m_tags = std::move(checked.tags);
        m_pEdit->SetText(profile, false);
        m_bitmap.Create(m_pEdit->GetClientSize());
    }

    CColorEdit& Edit() { return *m_pEdit; }
    // Both tables filled: the colour queries look names up as they do for a checked profile.
    bool HasTables() const { return !m_macros.empty() && !m_references.empty(); }
    TagList& Tags() { return m_tags; }

    void PaintView()
    {
        wxMemoryDC dc(m_bitmap);
        m_pEdit->Paint(dc, wxRect(m_pEdit->GetClientSize()));
    }

    // Puts the caret in the middle of the text and the view around it.
    void PlaceCaret()
    {
        const CColorEditModel& model = m_pEdit->GetModel();
        const int nMiddle = model.LineColumnToOffset(model.GetLineCount() / 2, 3);
        m_pEdit->SetSelection(nMiddle, nMiddle, true, false);
    }

private:
    CColorEdit* m_pEdit = nullptr;
    TagList m_tags = TagList(1);
    std::span<const Tag> m_visibleTags;
    MacroTable m_macros;
    ReferenceTable m_references;
    wxBitmap m_bitmap;
};

CTypingScene& Scene()
{
    static CTypingScene* const pScene = new CTypingScene;
    return *pScene;
}

// Takes the typed character out again, outside the timing.
void Untype(CColorEdit& edit)
{
    CColorEditModel& model = edit.GetModel();
    model.SetSelection(model.GetCaretPos() - 1, model.GetCaretPos(), false, false);
    model.ReplaceSelection("", false, false);
}

void BM_TypeOneCharacterAtTheLimit(benchmark::State& state)
{
    CTypingScene& scene = Scene();
    CColorEditModel& model = scene.Edit().GetModel();
    if (!scene.HasTables()) {
        state.SkipWithError("the benchmark profile does not compile");
        return;
    }
    scene.PlaceCaret();
    for (auto _ : state) {
        model.OnChar('x', false);
        scene.PaintView();
        state.PauseTiming();
        if (model.GetTextLength() != COLOREDIT_MAX_TEXT) {
            state.SkipWithError("the text is not at the limit");
        }
        Untype(scene.Edit());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeOneCharacterAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(60)
    ->ReportAggregatesOnly(true);

void BM_ReplaceSelectionAndLineIndex(benchmark::State& state)
{
    CColorEditModel model;
    model.SetText(MakeProfile(COLOREDIT_MAX_TEXT - 1));
    const int nMiddle = model.GetTextLength() / 2;
    for (auto _ : state) {
        model.SetSelection(nMiddle, nMiddle, false, false);
        model.ReplaceSelection("x", false, false);
        model.SetSelection(nMiddle, nMiddle + 1, false, false);
        model.ReplaceSelection("", false, false);
    }
    state.SetLabel("two edits per iteration");
}
BENCHMARK(BM_ReplaceSelectionAndLineIndex)->Unit(benchmark::kMicrosecond);

void BM_TokenizeFullText(benchmark::State& state)
{
    const std::string text = MakeProfile(COLOREDIT_MAX_TEXT);
    TagList tags;
    for (auto _ : state) {
        cmpl_StringToTags(text, tags);
        benchmark::DoNotOptimize(tags.data());
    }
}
BENCHMARK(BM_TokenizeFullText)->Unit(benchmark::kMicrosecond);

void BM_PaintFiftyLines(benchmark::State& state)
{
    CTypingScene& scene = Scene();
    scene.PlaceCaret();
    for (auto _ : state) {
        scene.PaintView();
    }
}
BENCHMARK(BM_PaintFiftyLines)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // A failed framework assertion ends the run instead of waiting in a dialog for a click.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "wx assertion failed at %s:%d: %s %s\n", file.utf8_str().data(), line,
                     cond.utf8_str().data(), msg.utf8_str().data());
        std::abort();
    });
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "this benchmark paints a window and needs a display (xvfb-run)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
