/*
 * Turns one --device string of comma-separated key=value items into a DeviceConfig.
 * ParseDeviceSettings splits the items and hands each key and value to ParseSetting, which
 * dispatches by key; numbers go through ParseNumber, which checks the value against the range of
 * the target field's type, and fault modes are looked up in FAULT_NAMES with an optional ":K"
 * block number. Keys that are not given keep the config's prior values, and a repeated key
 * overwrites the earlier one.
 */
#include "devsim/DeviceConfig.h"

#include <charconv>
#include <limits>

namespace devsim {
namespace {

// A fault as written on the command line.
struct FaultName {
    const char* pszName;
    FaultMode nMode;
    // When set, the name must be followed by ":K", which fills nFaultBlock.
    bool bTakesBlock;
};

constexpr FaultName FAULT_NAMES[] = {
    {"none", FAULT_NONE, false},
    {"silent", FAULT_SILENT, false},
    {"stop-after", FAULT_STOP_AFTER, true},
    {"verify-error", FAULT_VERIFY_ERROR, false},
    {"close-error", FAULT_CLOSE_ERROR, false},
    {"unsupported", FAULT_UNSUPPORTED, false},
    {"block-failed", FAULT_BLOCK_FAILED, true},
    {"bad-frame", FAULT_BAD_FRAME, false},
    {"stray-stx", FAULT_STRAY_STX, false},
    {"partial-frame", FAULT_PARTIAL_FRAME, false},
    {"odd-status", FAULT_ODD_STATUS, false},
    {"stray-next", FAULT_STRAY_NEXT, false},
    {"short-status", FAULT_SHORT_STATUS, false},
    {"block-error", FAULT_BLOCK_ERROR, true},
    {"early-done", FAULT_EARLY_DONE, true},
};

template <typename T>
bool ParseNumber(std::string_view text, T& value)
{
    // Parsed as uint64_t and then range-checked, so "address=256" is refused instead of wrapping
    // to 0; a leading '-' or '+' is refused by from_chars itself.
    uint64_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
        number > std::numeric_limits<T>::max())
        return false;
    value = static_cast<T>(number);
    return true;
}

bool ParseFault(std::string_view text, DeviceConfig& config)
{
    // Without a colon, find returns npos and the whole text is the name.
    std::string_view name = text.substr(0, text.find(':'));
    for (const FaultName& fault : FAULT_NAMES) {
        if (name != fault.pszName)
            continue;
        // The mode is stored before the suffix is checked, so a false return still leaves it set;
        // the caller reports an error in that case.
        config.nFault = fault.nMode;
        if (!fault.bTakesBlock)
            return name.size() == text.size();
        // "stop-after" fails the length test and "stop-after:" fails because ParseNumber refuses
        // empty text; "stop-after:3" sets nFaultBlock to 3.
        return name.size() < text.size() &&
               ParseNumber(text.substr(name.size() + 1), config.nFaultBlock);
    }
    return false;
}

// "main/psnd" gives {"main", "psnd"}; empty text gives one empty name and "a//b" keeps an empty
// middle name.
std::vector<std::string> SplitNames(std::string_view text)
{
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        size_t slash = text.find('/', start);
        names.emplace_back(text.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return names;
        start = slash + 1;
    }
}

bool ParseSetting(std::string_view key, std::string_view value, DeviceConfig& config)
{
    if (key == "address")
        return ParseNumber(value, config.nAddress);
    if (key == "name") {
        // Only the first '=' splits an item, so a name may contain '=' but never ',', which ends
        // the item.
        config.strName = value;
        return true;
    }
    if (key == "block")
        return ParseNumber(value, config.nBlockSize);
    if (key == "speed")
        return ParseNumber(value, config.nSpeedFlag);
    if (key == "capacity")
        return ParseNumber(value, config.nCapacity);
    if (key == "verify")
        return ParseNumber(value, config.nVerifyMs);
    if (key == "accept") {
        config.acceptedNames = SplitNames(value);
        return true;
    }
    if (key == "fault")
        return ParseFault(value, config);
    if (key == "delay")
        return ParseNumber(value, config.nReplyDelayMs);
    if (key == "gap")
        return ParseNumber(value, config.nGapMs);
    return false;
}

}  // namespace

bool ParseDeviceSettings(std::string_view settings, DeviceConfig& config, std::string& error)
{
    size_t start = 0;
    // Empty settings succeed and leave the config untouched; a trailing comma ends the loop, while
    // an empty item elsewhere has no '=' and fails.
    while (start < settings.size()) {
        size_t comma = settings.find(',', start);
        std::string_view item = settings.substr(start, comma - start);
        size_t equals = item.find('=');
        if (equals == std::string_view::npos ||
            !ParseSetting(item.substr(0, equals), item.substr(equals + 1), config)) {
            // The message quotes the offending item, e.g. bad device setting "block=x".
            error = "bad device setting \"" + std::string(item) + "\"";
            return false;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return true;
}

}  // namespace devsim
