#pragma once
// Plays one sound at a time from its playback image, asynchronously, with SDL.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "packer/SoundEntry.h"

class CSoundPlayer {
public:
    CSoundPlayer() = default;
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Stops what plays, builds the sound's playback image and starts it
    // without waiting. False, with error set, when no audio device opens.
    bool Play(const SoundEntry& sound, std::string& error);

    // Cuts the sound that plays, if any, and releases its image.
    void Stop();

private:
    bool OpenDevice(uint32_t rate, std::string& error);
    void CloseDevice();

    bool m_bAudioStarted = false;
    SDL_AudioDeviceID m_nDevice = 0;
    uint32_t m_nRate = 0;
    std::vector<uint8_t> m_image;
};
