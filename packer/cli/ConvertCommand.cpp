#include "ConvertCommand.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "packer/PlaybackImage.h"
#include "packer/WavReader.h"

namespace {

constexpr int EXIT_CONVERTED = 0;
constexpr int EXIT_NOT_CONVERTED = 1;
constexpr int EXIT_IO_OR_USAGE = 2;

int Usage()
{
    std::fputs("usage: harlune-cli convert IN OUT.wav [--rate 8000|16000] [--no-normalize]\n", stderr);
    return EXIT_IO_OR_USAGE;
}

bool ParseRate(const std::string& text, uint32_t& rate)
{
    if (text != "8000" && text != "16000")
        return false;
    rate = static_cast<uint32_t>(std::stoul(text));
    return true;
}

// Writes through a temporary file beside path, so that a failed write leaves
// whatever was there before.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    int failure = written == bytes.size() ? 0 : errno;
    // mkstemp makes the file private; give it the mode a new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0 && !failure)
        failure = errno;
    if (close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && std::rename(temp.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure) {
        std::remove(temp.c_str());
        error = std::strerror(failure ? failure : EIO);
        return false;
    }
    return true;
}

// Percentages on a terminal, so that a long file shows it is moving.
ConvertProgress TerminalProgress()
{
    if (!isatty(STDERR_FILENO))
        return {};
    return [last = -1](uint64_t done, uint64_t total) mutable {
        if (total == 0)
            return true;
        const int percent = static_cast<int>(done * 100 / total);
        if (percent != last) {
            last = percent;
            std::fprintf(stderr, "\rconverting: %3d%%", percent);
            if (done >= total)
                std::fputs("\r                \r", stderr);
        }
        return true;
    };
}

}  // namespace

int RunConvert(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    ConvertOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--no-normalize") {
            options.bNormalize = false;
        } else if (arg == "--rate" || arg.starts_with("--rate=")) {
            const std::string value = arg == "--rate" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(7);
            if (!ParseRate(value, options.nRate)) {
                std::fprintf(stderr, "harlune-cli: the rate must be 8000 or 16000, not \"%s\"\n", value.c_str());
                return EXIT_IO_OR_USAGE;
            }
        } else if (arg.starts_with("--") && arg.size() > 2) {
            std::fprintf(stderr, "harlune-cli: unknown option \"%s\"\n", arg.c_str());
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        return Usage();

    SoundEntry sound;
    std::string message;
    const ConvertStatus status = ConvertSoundFile(files[0], options, sound, message, TerminalProgress());
    if (status != CONVERT_DONE) {
        std::fprintf(stderr, "harlune-cli: %s\n", message.c_str());
        return EXIT_NOT_CONVERTED;
    }
    std::string error;
    if (!WriteFileReplacing(files[1], BuildPlaybackImage(sound), error)) {
        std::fprintf(stderr, "harlune-cli: cannot write \"%s\": %s\n", files[1].c_str(), error.c_str());
        return EXIT_IO_OR_USAGE;
    }
    return EXIT_CONVERTED;
}

bool TakePackConversion(std::vector<std::string>& args, PackConversion& conversion, std::string& error)
{
    for (auto arg = args.begin(); arg != args.end();) {
        if (*arg == "--convert" || arg->starts_with("--convert=")) {
            conversion.bEnabled = true;
            if (*arg != "--convert" && !ParseRate(arg->substr(10), conversion.options.nRate)) {
                error = "the rate of --convert must be 8000 or 16000, not \"" + arg->substr(10) + "\"";
                return false;
            }
            arg = args.erase(arg);
        } else {
            ++arg;
        }
    }
    return true;
}

bool ReadPackInput(const std::string& path, const PackConversion& conversion, SoundEntry& sound,
                   std::string& message)
{
    if (ReadWavFile(path, sound, message))
        return true;
    if (!conversion.bEnabled || !ConversionMayHelp(message))
        return false;
    if (ConvertSoundFile(path, conversion.options, sound, message, TerminalProgress()) != CONVERT_DONE)
        return false;
    std::printf("converted %s\n", path.c_str());
    return true;
}
