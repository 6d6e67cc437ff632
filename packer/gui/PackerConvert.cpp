// The packer's conversions: "Convert and add...", and converting a WAV file
// the checks rejected.

#include <wx/filename.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "PackerDialog.h"

namespace {

// How often the progress is shown and the window handles its events while a
// conversion runs.
constexpr std::chrono::milliseconds PROGRESS_INTERVAL{40};

// What the worker thread and the window share during one conversion.
struct ConversionState {
    // The mutex guards only bFinished, which the condition variable waits on; the counters and the
    // cancel flag are atomics read and written without it.
    std::mutex mutex;
    std::condition_variable finished;
    bool bFinished = false;
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> bCancel{false};
};

}  // namespace

// options starts empty, so the user is asked once, at the first file, and that answer serves the
// rest. A cancel at the options or during a conversion skips the remaining files.
void CPackerDialog::OnConvertAdd(wxCommandEvent&)
{
    std::optional<ConvertOptions> options;
    for (const wxString& path : m_pPrompts->ChooseSoundFiles(this))
        if (ConvertAndAdd(path, options) == CONVERT_CANCELLED)
            break;
}

ConvertStatus CPackerDialog::ConvertAndAdd(const wxString& path, std::optional<ConvertOptions>& options)
{
    // options stays filled after the first call, so a caller passing the same object is not asked
    // again.
    if (!options) {
        ConvertOptions chosen;
        chosen.nRate = 16000;
        if (!m_pPrompts->ChooseConvertOptions(this, chosen))
            return CONVERT_CANCELLED;
        options = chosen;
    }

    ConversionState state;
    SoundEntry sound;
    ConvertReport report;
    std::string message;
    ConvertStatus status = CONVERT_FAILED;
    const std::string file(path.fn_str());
    const ConvertOptions chosen = *options;
    // The worker writes status, sound, message and report through references; the window reads
    // them only after join.
    std::thread worker([&] {
        status = ConvertSoundFile(file, chosen, sound, message, [&state](uint64_t done, uint64_t total) {
            state.done = done;
            state.total = total;
            // Returning false asks the converter to stop.
            return !state.bCancel;
        }, &report);
        // bFinished is set under the lock, so the loop below cannot miss the notification between
        // its check and its wait.
        std::lock_guard lock(state.mutex);
        state.bFinished = true;
        state.finished.notify_one();
    });

    const std::unique_ptr<CConversionProgress> progress =
        m_pPrompts->ShowConversionProgress(this, wxFileName(path).GetFullName());
    std::unique_lock lock(state.mutex);
    // The lock is dropped while the progress is updated, so the window can handle its events. The
    // loop wakes every 40 ms or as soon as the worker finishes.
    while (!state.bFinished) {
        lock.unlock();
        // Once cancel is asked, the progress is no longer updated, but the loop still waits for
        // the worker to return.
        if (!state.bCancel && !progress->Update(state.done, state.total))
            state.bCancel = true;
        lock.lock();
        state.finished.wait_for(lock, PROGRESS_INTERVAL, [&state] { return state.bFinished; });
    }
    lock.unlock();
    worker.join();

    if (status == CONVERT_DONE) {
        m_sounds.push_back(std::move(sound));
        AddToList(m_sounds.back());
        ShowPackSize();
        if (report.bSilenced)
            m_pPrompts->ShowMessage(this, wxString(SilencedWarning(file, report.rateCode).c_str(), *wxConvFileName));
    } else if (status != CONVERT_CANCELLED) {
        m_pPrompts->ShowMessage(this, wxString(message.c_str(), *wxConvFileName));
    }
    return status;
}
