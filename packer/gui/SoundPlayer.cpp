/*
 * Plays a sound through one SDL audio device opened for unsigned 8-bit mono at the sound's rate,
 * and reopens the device only when the rate changes. Play stops what was playing, builds the
 * sound's WAV image, queues its samples and unpauses the device. Stop pauses the device, clears
 * the queue and frees the image. The SDL audio subsystem starts on first use and is shut down with
 * the player.
 */
#include "SoundPlayer.h"

#include <new>

#include "packer/PlaybackImage.h"

namespace {

// About 64 ms at 8 kHz: "Stop" cuts the sound within one buffer.
constexpr Uint16 BUFFER_SAMPLES = 512;

}  // namespace

CSoundPlayer::~CSoundPlayer()
{
    CloseDevice();
    // Quits the subsystem only if this player started it, balancing its one SDL_InitSubSystem
    // call.
    if (m_bAudioStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool CSoundPlayer::Play(const SoundEntry& sound, std::string& error)
{
    Stop();
    const uint32_t rate = PlaybackRate(sound.rateCode);
    if (!OpenDevice(rate, error))
        return false;
    try {
        m_image = BuildPlaybackImage(sound);
    } catch (const std::bad_alloc&) {
        error = "there is not enough memory for its playback image";
        return false;
    }
    // An empty sound queues nothing and leaves the device paused, yet counts as played.
    if (sound.size() == 0)
        return true;
    // Only the samples are queued, starting after the 44-byte header, because the device was
    // opened with their format.
    if (SDL_QueueAudio(m_nDevice, m_image.data() + PLAYBACK_HEADER_SIZE, sound.size()) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(m_nDevice, 0);
    return true;
}

void CSoundPlayer::Stop()
{
    // The device stops before the image it plays from is released.
    if (m_nDevice != 0) {
        SDL_PauseAudioDevice(m_nDevice, 1);
        SDL_ClearQueuedAudio(m_nDevice);
    }
    m_image.clear();
    m_image.shrink_to_fit();
}

bool CSoundPlayer::OpenDevice(uint32_t rate, std::string& error)
{
    // Two sounds at the same rate in a row, such as 8000 Hz each, reuse the open device.
    if (m_nDevice != 0 && m_nRate == rate)
        return true;
    CloseDevice();
    if (!m_bAudioStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        m_bAudioStarted = true;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_U8;
    wanted.channels = 1;
    wanted.samples = BUFFER_SAMPLES;
    // With no obtained spec, SDL converts to whatever format the hardware needs.
    m_nDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (m_nDevice == 0) {
        error = SDL_GetError();
        return false;
    }
    m_nRate = rate;
    return true;
}

void CSoundPlayer::CloseDevice()
{
    Stop();
    if (m_nDevice != 0)
        SDL_CloseAudioDevice(m_nDevice);
    m_nDevice = 0;
    m_nRate = 0;
}
