// harlune-cli: packs WAV files into a sound container, lists and unpacks one.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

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
    std::fputs("usage: harlune-cli pack [--skip-bad] OUT.psnd WAV...\n"
               "       harlune-cli list PACK.psnd\n"
               "       harlune-cli unpack PACK.psnd DIR\n",
               stderr);
    return EXIT_IO_OR_USAGE;
}

// Text as one line of output: control characters (a tab or line break in a
// sound's name) and the backslash itself are written as escapes.
std::string Printable(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "harlune-cli: %s\n", Printable(message).c_str());
    return EXIT_IO_OR_USAGE;
}

struct PackOptions {
    bool bSkipBad = false;  // pack the accepted files even when others fail
};

// Nothing is written while any file fails, unless asked to pack the rest; the
// container is written through a temporary file, so a failure never damages
// an earlier one.
int Pack(const std::string& out, const std::vector<std::string>& wavs, const PackOptions& options)
{
    SoundList sounds;
    int status = EXIT_ALL_ACCEPTED;
    for (const std::string& wav : wavs) {
        SoundEntry sound;
        std::string message;
        const WavFileResult result = ReadWavFileResult(wav, sound, message);
        if (result == WavFileResult::ACCEPTED) {
            sounds.push_back(std::move(sound));
            continue;
        }
        // A check's text says nothing of the file; the other messages name it.
        if (IsWavCheckMessage(message))
            std::fprintf(stderr, "%s: %s\n", Printable(wav).c_str(), message.c_str());
        else
            std::fprintf(stderr, "%s\n", Printable(message).c_str());
        status = std::max(status, result == WavFileResult::UNREADABLE ? EXIT_IO_OR_USAGE : EXIT_SOME_REJECTED);
    }
    const size_t failed = wavs.size() - sounds.size();
    if (failed > 0 && !options.bSkipBad) {
        Fail(out + " not written: " + std::to_string(failed) + " of " + std::to_string(wavs.size()) +
             " files cannot be packed (--skip-bad packs the rest)");
        return status;
    }
    if (sounds.empty()) {
        Fail(out + " not written: none of the files can be packed");
        return status;
    }
    std::string error;
    if (!WriteContainer(out, sounds, error))
        return Fail(error);
    return status;
}

// pack [--skip-bad] [--] OUT WAV...
int PackCommand(const std::vector<std::string>& args)
{
    PackOptions options;
    size_t first = 0;
    for (; first < args.size() && args[first].starts_with("--"); ++first) {
        if (args[first] == "--") {
            ++first;
            break;
        }
        if (args[first] != "--skip-bad")
            return Usage();
        options.bSkipBad = true;
    }
    if (args.size() - first < 2)
        return Usage();
    return Pack(args[first], {args.begin() + static_cast<ptrdiff_t>(first) + 1, args.end()}, options);
}

// Reads a container: 0 when read, 1 when damaged, 2 when it cannot be read.
int Load(const std::string& path, SoundList& sounds)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, reason))
        return Fail("cannot read \"" + path + "\": " + reason);
    if (!ParseContainer(bytes, sounds, reason)) {
        std::fprintf(stderr, "%s: the sound container is damaged: %s\n", Printable(path).c_str(), reason.c_str());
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
        std::printf("%d\t%s\t%u\t%u\n", index++, Printable(Utf8FromCp1251(sound.name)).c_str(),
                    unsigned{sound.rateCode}, sound.size());
    std::printf("Pack file size: %llu\n", static_cast<unsigned long long>(ContainerSize(sounds)));
    return EXIT_ALL_ACCEPTED;
}

// A file name for the sound: its name with '/' and control characters
// replaced, and "-N" added for the Nth try.
std::string WavFileName(const SoundEntry& sound, int copy)
{
    std::string base = Utf8FromCp1251(sound.name);
    for (char& c : base)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    return copy > 1 ? base + "-" + std::to_string(copy) + ".wav" : base + ".wav";
}

// Writes the sound as a new file in dir, never over a file already there.
// Returns the path written, or empty with error set.
std::string WriteNewWav(const SoundEntry& sound, const std::string& dir, std::string& error)
{
    constexpr int MAX_COPIES = 1000;
    const std::vector<uint8_t> image = BuildPlaybackImage(sound);
    for (int copy = 1; copy <= MAX_COPIES; ++copy) {
        const std::string file = (std::filesystem::path(dir) / WavFileName(sound, copy)).string();
        bool exists = false;
        std::string reason;
        if (WriteNewFileBytes(file, image, reason, exists))
            return file;
        if (!exists) {
            error = "cannot write \"" + file + "\": " + reason;
            return {};
        }
    }
    error = "no free file name for \"" + WavFileName(sound, 1) + "\" in \"" + dir + "\"";
    return {};
}

// Prints "index, name, file" for each sound written.
int Unpack(const std::string& path, const std::string& dir)
{
    SoundList sounds;
    if (const int status = Load(path, sounds); status != EXIT_ALL_ACCEPTED)
        return status;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return Fail("cannot create \"" + dir + "\": " + ec.message());
    int index = 1;
    for (const SoundEntry& sound : sounds) {
        std::string error;
        const std::string file = WriteNewWav(sound, dir, error);
        if (file.empty())
            return Fail(error);
        std::printf("%d\t%s\t%s\n", index++, Printable(Utf8FromCp1251(sound.name)).c_str(),
                    Printable(file).c_str());
    }
    return EXIT_ALL_ACCEPTED;
}

int Run(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "pack")
        return PackCommand({args.begin() + 1, args.end()});
    if (args.size() == 2 && args[0] == "list")
        return List(args[1]);
    if (args.size() == 3 && args[0] == "unpack")
        return Unpack(args[1], args[2]);
    return Usage();
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run({argv + 1, argv + argc});
    } catch (const std::bad_alloc&) {
        return Fail("there is not enough memory");
    }
}
