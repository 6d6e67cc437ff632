// Cost of checking WAV files, laying out and reading containers, and naming sounds.

#include <benchmark/benchmark.h>

#include "packer/SoundContainer.h"
#include "packer/SoundName.h"
#include "packer/WavReader.h"

namespace {

// Fixed header bytes, then the sample count stored low byte first, then that many bytes of 0x80.
// Arg(16000 * 30) gives 480,000 samples.
std::vector<uint8_t> Wav(uint32_t samples)
{
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0,
                                1, 0, 8, 0, 'd', 'a', 't', 'a'};
    for (int i = 0; i < 4; ++i)
        wav.push_back(static_cast<uint8_t>(samples >> (8 * i)));
    wav.resize(wav.size() + samples, 0x80);
    return wav;
}

SoundList Sounds(int count, uint32_t samples)
{
    SoundList sounds;
    for (int i = 0; i < count; ++i)
        sounds.push_back({"sound" + std::to_string(i), RATE_CODE_8K, std::vector<uint8_t>(samples, 0x80)});
    return sounds;
}

void BM_CheckWav(benchmark::State& state)
{
    const std::vector<uint8_t> wav = Wav(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        SoundEntry entry;
        std::string message;
        // DoNotOptimize and ClobberMemory keep the check, and the samples it fills, from being
        // optimized away.
        benchmark::DoNotOptimize(CheckWavBytes(wav, entry, message));
        benchmark::DoNotOptimize(entry.samples.data());
        benchmark::ClobberMemory();
    }
    // Throughput counts the whole file, header included.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(wav.size()));
}
BENCHMARK(BM_CheckWav)->Arg(8000)->Arg(16000 * 30);

void BM_BuildContainer(benchmark::State& state)
{
    // One or 100 sounds of 16,000 samples each. Throughput is taken from ContainerSize of the
    // list, not from the bytes vector.
    const SoundList sounds = Sounds(static_cast<int>(state.range(0)), 16000);
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        std::string error;
        benchmark::DoNotOptimize(BuildContainer(sounds, bytes, error));
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ContainerSize(sounds)));
}
BENCHMARK(BM_BuildContainer)->Arg(1)->Arg(100);

void BM_ParseContainer(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // Built once, outside the timed loop, so only parsing is measured. sounds.back() relies on the
    // parse yielding at least one sound.
    BuildContainer(Sounds(static_cast<int>(state.range(0)), 16000), bytes, error);
    for (auto _ : state) {
        SoundList sounds;
        benchmark::DoNotOptimize(ParseContainer(bytes, sounds, error));
        benchmark::DoNotOptimize(sounds.back().samples.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseContainer)->Arg(1)->Arg(100);

void BM_SoundNameFromTitle(benchmark::State& state)
{
    const std::string title = "\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA door bell.wav";
    for (auto _ : state)
        benchmark::DoNotOptimize(SoundNameFromTitle(title));
}
BENCHMARK(BM_SoundNameFromTitle);

}  // namespace
