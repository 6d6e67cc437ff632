/*
 * Implements harlune-cli's convert command and the --convert option of pack on top of
 * ConvertSoundStream and ConvertSoundFile. RunConvert parses its options, writes a placeholder
 * playback header, and streams converted samples into the output through a sink. It then rewrites
 * the header at offset 0 with the rate and sample count from the report and commits the file.
 * Write failures are tracked apart from conversion failures, so each gets its own message and exit
 * code. TerminalProgress gives both paths a percentage callback, and a sound that converts to
 * silence only adds a warning.
 */
#include "ConvertCommand.h"

#include <unistd.h>

#include <cstdio>

#include "packer/FileBytes.h"
#include "packer/PlaybackImage.h"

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
    // Only these two exact strings get through, so stoul below cannot throw or produce any other
    // value.
    if (text != "8000" && text != "16000")
        return false;
    rate = static_cast<uint32_t>(std::stoul(text));
    return true;
}

// Percentages on a terminal, so that a long file shows it is moving.
ConvertProgress TerminalProgress()
{
    // When stderr is not a terminal the callback is empty, so no progress text gets into
    // redirected output.
    if (!isatty(STDERR_FILENO))
        return {};
    // last starts at -1, so the first call always prints. After that a line is printed only when
    // the whole percentage changes: 1,234 of 10,000 prints 12% once. Reaching the total blanks the
    // line with spaces, a total of 0 prints nothing, and the callback always returns true.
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
            // A bare --rate takes the next argument, and with none left the value is "", which
            // ParseRate rejects. --rate=X takes what follows the seven characters of "--rate=".
            const std::string value = arg == "--rate" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(7);
            if (!ParseRate(value, options.nRate)) {
                std::fprintf(stderr, "harlune-cli: the rate must be 8000 or 16000, not \"%s\"\n", value.c_str());
                return EXIT_IO_OR_USAGE;
            }
        } else if (arg.starts_with("--") && arg.size() > 2) {
            std::fprintf(stderr, "harlune-cli: unknown option \"%s\"\n", arg.c_str());
            return Usage();
        } else {
            // A bare "--" is only two characters long, so it ends up here as a file name.
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        return Usage();

    // The result goes straight to the file, whatever its length: the header's
    // sizes are written once they are known.
    CReplacingFile out;
    std::string error;
    // This header, with rate code 8K and 0 samples, only reserves its bytes. It is rewritten at
    // offset 0 once the report gives the real rate and count.
    if (!out.Open(files[1], error) || !out.Write(BuildPlaybackHeader(RATE_CODE_8K, 0), error)) {
        std::fprintf(stderr, "harlune-cli: cannot write \"%s\": %s\n", files[1].c_str(), error.c_str());
        return EXIT_IO_OR_USAGE;
    }
    bool bWriteFailed = false;
    // Records a failed write so that it is reported as a write error with exit 2, even though the
    // conversion then also returns a failure.
    const ConvertSink sink = [&](std::span<const uint8_t> samples, std::string& message) {
        if (out.Write(samples, message))
            return true;
        bWriteFailed = true;
        return false;
    };
    ConvertReport report;
    std::string message;
    const ConvertStatus status = ConvertSoundStream(files[0], options, sink, report, message, TerminalProgress());
    // The header is rewritten and the file committed only after a complete conversion. A failure
    // there is reported the same way as a failed sample write.
    if (status == CONVERT_DONE && !bWriteFailed &&
        (!out.WriteAt(0, BuildPlaybackHeader(report.rateCode, static_cast<uint32_t>(report.nSamples)), message) ||
         !out.Commit(message)))
        bWriteFailed = true;
    if (bWriteFailed) {
        std::fprintf(stderr, "harlune-cli: cannot write \"%s\": %s\n", files[1].c_str(), message.c_str());
        return EXIT_IO_OR_USAGE;
    }
    if (status != CONVERT_DONE) {
        std::fprintf(stderr, "harlune-cli: %s\n", message.c_str());
        // Unreadable input exits with 2; any other failed status exits with 1.
        return status == CONVERT_UNREADABLE ? EXIT_IO_OR_USAGE : EXIT_NOT_CONVERTED;
    }
    if (report.bSilenced)
        std::fprintf(stderr, "harlune-cli: warning: %s\n", SilencedWarning(files[0], report.rateCode).c_str());
    return EXIT_CONVERTED;
}

bool ReadPackConversion(const std::string& arg, PackConversion& conversion, std::string& error)
{
    if (arg != "--convert" && !arg.starts_with("--convert="))
        return false;
    // substr(10) is the text after "--convert=". A plain --convert keeps whatever rate options
    // already holds.
    if (arg != "--convert" && !ParseRate(arg.substr(10), conversion.options.nRate)) {
        error = "the rate of --convert must be 8000 or 16000, not \"" + arg.substr(10) + "\"";
        return false;
    }
    conversion.bEnabled = true;
    return true;
}

bool ConvertPackInput(const std::string& path, const PackConversion& conversion, SoundEntry& sound,
                      std::string& message)
{
    ConvertReport report;
    if (ConvertSoundFile(path, conversion.options, sound, message, TerminalProgress(), &report) != CONVERT_DONE)
        return false;
    // The progress text goes to stderr, while this line goes to stdout.
    std::printf("converted %s\n", path.c_str());
    if (report.bSilenced)
        std::fprintf(stderr, "harlune-cli: warning: %s\n", SilencedWarning(path, report.rateCode).c_str());
    return true;
}
