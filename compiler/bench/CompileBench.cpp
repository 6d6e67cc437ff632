// Lexer and full compile on a profile of the editor's maximum size (262,144
// bytes), written in the style of the bundled example.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "compiler/Compile.h"
#include "compiler/Cp1251.h"

namespace {

// 262,144 bytes is 256 KiB.
constexpr size_t kProfileBytes = 262144;

// One zone's group, parameters, commands and event; every name carries the zone number so blocks
// never clash.
std::string Block(int i) {
    const std::string n = std::to_string(i);
    return "/*! Параметры зоны " + n + " */\n"
           "##G \"Зона " + n + "\"\n"
           "/*! Громкость зоны " + n + ", 0-7 */\n"
           "VOLUME_" + n + " { 5 }\n"
           "/*! Время открытия замка зоны " + n + ", мс */\n"
           "LOCK_TIME_" + n + " { 3000 }\n"
           "/*! Начало ночного режима зоны " + n + ": часы, минуты */\n"
           "NIGHT_FROM_" + n + " { #M 22 30 }\n"
           "/* Открыть дверь зоны " + n + ". */\n"
           "OPEN_DOOR_" + n + " { UNLOCK LOCK_TIME_" + n + " PLAY SND_OPEN }\n"
           "\n"
           "// Событие " + n + ": кнопка вызова зоны " + n + ".\n"
           "#S " + n + "\n"
           "ring_" + n + ":\n"
           "    NIGHT_FROM_" + n + " NIGHT_TO IN_TIME\n"
           "    #I NIGHT_VOLUME #e VOLUME_" + n + " #i SET_VOLUME\n"
           "    PLAY SND_RING WAIT 1000\n"
           "    BUTTON " + n + " #I GOTO answered_" + n + " #i\n"
           "    RING_COUNT - 1 #I GOTO ring_" + n + " #e PLAY SND_ERROR #i\n"
           "    ENTRY ENTRY_autoincr_ \"Квартира " + n + "\" " + std::to_string(100 + i) + "\n"
           "#.\n"
           "answered_" + n + ":\n"
           "    OPEN_DOOR_" + n + "\n"
           "#.\n\n";
}

// The profile as the editor holds it: code page 1251, LF line ends, exactly kProfileBytes long.
const std::string& Profile() {
    // Built once, on the first call, and shared by both benchmarks.
    static const std::string text = [] {
        std::string utf8 =
            "// Панели вызова серии Д: все зоны одного дома.\n"
            "##T \"panel-d12\"\n##A 2\n##V 1024\n##M 2\n##m 59\n##L 65536\n##N 2\n\n"
            "/*! Команды панели */\n##G \"Команды\"\n"
            "LED { 16 } PLAY { 17 } WAIT { 18 } UNLOCK { 19 } SET_VOLUME { 20 }\n"
            "GOTO { 21 } IN_TIME { 22 } BUTTON { 23 } ENTRY { 24 }\n"
            "/*! Звуки */\n##G \"Звуки\"\n"
            "SND_HELLO { 0 } SND_RING { 1 } SND_OPEN { 2 } SND_ERROR { 3 }\n"
            "/*! Общие параметры */\n##G \"Общие\"\n"
            "NIGHT_VOLUME { 2 } RING_COUNT { 3 } NIGHT_TO { #M 7 0 } ENTRY_autoincr_ {1}\n\n";
        // Written as UTF-8 and converted, so each Cyrillic letter takes one byte of the budget.
        std::string text = Utf8ToCp1251(utf8);
        for (int i = 0;; ++i) {
            const std::string block = Utf8ToCp1251(Block(i));
            if (text.size() + block.size() + 4 > kProfileBytes) {
                break;
            }
            text += block;
        }
        // Pads to the exact size with a comment of spaces, e.g. 262,000 bytes of blocks get 140
        // spaces.
        text += "/*" + std::string(kProfileBytes - text.size() - 4, ' ') + "*/";
        return text;
    }();
    return text;
}

void BM_StringToTags_Retokenize(benchmark::State& state) {
    const std::string& text = Profile();
    if (text.size() != kProfileBytes) {
        state.SkipWithError("the generated profile has the wrong size");
        return;
    }
    TagList tags;
    // The first call outside the loop fills the list, so the timed calls measure retokenizing into
    // a list that already has its size.
    cmpl_StringToTags(text, tags);
    for (auto _ : state) {
        cmpl_StringToTags(text, tags);
        benchmark::DoNotOptimize(tags.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    size_t count = 0;
    // Counts only up to the end tag, since the list can hold entries past it.
    while (tags[count].nKind != TAG_END) {
        ++count;
    }
    state.counters["tags"] = static_cast<double>(count);
}
BENCHMARK(BM_StringToTags_Retokenize)->Unit(benchmark::kMillisecond);

void BM_CompileProfile(benchmark::State& state) {
    const std::string& text = Profile();
    // mkdtemp replaces the XXXXXX in place, which needs the string's own writable buffer.
    std::string folder = (std::filesystem::temp_directory_path() / "belvane-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temp folder");
        return;
    }
    const std::string path = folder + "/house.ev";
    CompileResult result;
    for (auto _ : state) {
        // Removes the previous output so each pass writes the compiled profile anew.
        cmpl_RemoveCompiledProfile(path);
        result = cmpl_CompileText(text, path);
        if (!cmpl_WriteCompiledProfile(path, result)) {
            // The last message is taken as the reason the write failed, converted to UTF-8 for the
            // report.
            state.SkipWithError(Cp1251ToUtf8(result.messages.back().strText).c_str());
            break;
        }
    }
    // Counters come from the result of the final pass.
    state.counters["code_bytes"] = static_cast<double>(result.code.size());
    state.counters["macros"] = static_cast<double>(result.macros.size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CompileProfile)->Unit(benchmark::kMillisecond);

}  // namespace
