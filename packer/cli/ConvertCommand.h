#pragma once
// harlune-cli's conversions: the convert command, and pack --convert.

#include <string>
#include <vector>

#include "packer/SoundConverter.h"
#include "packer/SoundEntry.h"

// convert IN OUT.wav [--rate 8000|16000] [--no-normalize]; args follow "convert".
// Exits 0 when written, 1 when IN cannot be converted, 2 for usage or a failed write.
int RunConvert(const std::vector<std::string>& args);

struct PackConversion {
    bool bEnabled = false;
    ConvertOptions options;
};

// Takes "--convert" or "--convert=RATE" out of pack's arguments. False, with
// error set, for a rate other than 8000 or 16000.
bool TakePackConversion(std::vector<std::string>& args, PackConversion& conversion, std::string& error);

// One file to pack: as it stands when the WAV checks accept it; otherwise,
// with conversion on, converted (and "converted FILE" printed). On failure
// message holds the check's text, or the conversion's reason.
bool ReadPackInput(const std::string& path, const PackConversion& conversion, SoundEntry& sound,
                   std::string& message);
