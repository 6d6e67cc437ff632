// harlune-cli: packs WAV files into a sound container, lists and unpacks one.

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "ConvertCommand.h"
#include "packer/FileBytes.h"
#include "packer/PlaybackImage.h"
#include "packer/SoundContainer.h"
#include "packer/SoundName.h"
#include "packer/WavReader.h"

namespace {

constexpr int EXIT_ALL_ACCEPTED = 0;
constexpr int EXIT_SOME_REJECTED = 1;
constexpr int EXIT_IO_OR_USAGE = 2;

int Usage()
{
    std::fputs("usage: harlune-cli pack [--convert[=8000|16000]] OUT.psnd WAV...\n"
               "       harlune-cli convert IN OUT.wav [--rate 8000|16000] [--no-normalize]\n"
               "       harlune-cli list PACK.psnd\n"
               "       harlune-cli unpack PACK.psnd DIR\n",
               stderr);
    return EXIT_IO_OR_USAGE;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "harlune-cli: %s\n", message.c_str());
    return EXIT_IO_OR_USAGE;
}

int Pack(const std::string& out, const std::vector<std::string>& wavs, const PackConversion& conversion)
{
    SoundList sounds;
    int status = EXIT_ALL_ACCEPTED;
    for (const std::string& wav : wavs) {
        SoundEntry sound;
        std::string message;
        if (ReadPackInput(wav, conversion, sound, message)) {
            sounds.push_back(std::move(sound));
        } else {
            std::fprintf(stderr, "%s: %s\n", wav.c_str(), message.c_str());
            status = EXIT_SOME_REJECTED;
        }
    }
    std::string error;
    if (!WriteContainer(out, sounds, error))
        return Fail(error);
    return status;
}

// Reads a container: 0 when read, 1 when damaged, 2 when it cannot be read.
int Load(const std::string& path, SoundList& sounds)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, reason))
        return Fail("cannot read \"" + path + "\": " + reason);
    if (!ParseContainer(bytes, sounds, reason)) {
        std::fprintf(stderr, "%s: the sound container is damaged: %s\n", path.c_str(), reason.c_str());
        return EXIT_SOME_REJECTED;
    }
    return EXIT_ALL_ACCEPTED;
}

int List(const std::string& path)
{
    SoundList sounds;
    if (const int status = Load(path, sounds); status != EXIT_ALL_ACCEPTED)
        return status;
    int index = 1;
    for (const SoundEntry& sound : sounds)
        std::printf("%d\t%s\t%u\t%u\n", index++, Utf8FromCp1251(sound.name).c_str(),
                    unsigned{sound.rateCode}, sound.size());
    std::printf("Pack file size: %llu\n", static_cast<unsigned long long>(ContainerSize(sounds)));
    return EXIT_ALL_ACCEPTED;
}

// A file name for the sound inside dir: its name with '/' replaced, made unique
// among the files this run wrote.
std::string WavFileName(const SoundEntry& sound, std::set<std::string>& used)
{
    std::string base = Utf8FromCp1251(sound.name);
    for (char& c : base)
        if (c == '/')
            c = '_';
    std::string name = base + ".wav";
    for (int copy = 2; !used.insert(name).second; ++copy)
        name = base + "-" + std::to_string(copy) + ".wav";
    return name;
}

int Unpack(const std::string& path, const std::string& dir)
{
    SoundList sounds;
    if (const int status = Load(path, sounds); status != EXIT_ALL_ACCEPTED)
        return status;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return Fail("cannot create \"" + dir + "\": " + ec.message());
    std::set<std::string> used;
    for (const SoundEntry& sound : sounds) {
        const std::string file = (std::filesystem::path(dir) / WavFileName(sound, used)).string();
        std::string reason;
        if (!WriteFileBytes(file, BuildPlaybackImage(sound), reason))
            return Fail("cannot write \"" + file + "\": " + reason);
        std::printf("%s\n", file.c_str());
    }
    return EXIT_ALL_ACCEPTED;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "convert")
        return RunConvert({args.begin() + 1, args.end()});
    PackConversion conversion;
    std::string error;
    if (!args.empty() && args[0] == "pack" && !TakePackConversion(args, conversion, error))
        return Fail(error);
    if (args.size() >= 3 && args[0] == "pack")
        return Pack(args[1], {args.begin() + 2, args.end()}, conversion);
    if (args.size() == 2 && args[0] == "list")
        return List(args[1]);
    if (args.size() == 3 && args[0] == "unpack")
        return Unpack(args[1], args[2]);
    return Usage();
}
