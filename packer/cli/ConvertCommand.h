#pragma once
// harlune-cli's conversions: the convert command, and pack --convert.

#include <string>
#include <vector>

#include "packer/SoundConverter.h"
#include "packer/SoundEntry.h"

// convert IN OUT.wav [--rate 8000|16000] [--no-normalize]; args follow "convert".
// Exits 0 when written (with a warning when a sound converts to silence), 1 when
// IN cannot be converted, 2 for usage, an unreadable IN or a failed write.
int RunConvert(const std::vector<std::string>& args);

struct PackConversion {
    bool bEnabled = false;
    ConvertOptions options;
};

// Reads pack's option "--convert" or "--convert=RATE" into conversion. False
// for any other argument, and with error set for a rate other than 8000 or 16000.
bool ReadPackConversion(const std::string& arg, PackConversion& conversion, std::string& error);

// Converts a file to pack that the WAV checks rejected, printing "converted
// FILE". On failure message gives the reason, naming the file.
bool ConvertPackInput(const std::string& path, const PackConversion& conversion, SoundEntry& sound,
                      std::string& message);
