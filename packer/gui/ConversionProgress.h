#pragma once
// What the packer tells while a sound is converted, and how the user stops it.

#include <cstdint>

class CConversionProgress {
public:
    virtual ~CConversionProgress() = default;

    // Source frames done of total (0 when not known); false once the user asked to stop.
    virtual bool Update(uint64_t done, uint64_t total) = 0;
};
