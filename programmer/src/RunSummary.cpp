/*
 * Formats the results of a run: a tab-separated table of per-device outcomes and a JSON list of
 * found devices, and reduces device answers to one per address.
 */
#include "programmer/RunSummary.h"

#include <algorithm>
#include <cstdio>

namespace kestova {
namespace {

const char* StatusText(DeviceStatus status)
{
    switch (status) {
    case DEVICE_OK:
        return "ok";
    case DEVICE_FAILED:
        return "failed";
    // DEVICE_SKIPPED falls through to the text after the switch, which also covers any value
    // outside the enum.
    case DEVICE_SKIPPED:
        break;
    }
    return "skipped";
}

// A field that cannot break the table's columns or rows.
std::string TableField(const std::string& text)
{
    if (text.empty())
        return "-";
    std::string field = text;
    for (char& c : field) {
        // Control characters, tab and newline included, become spaces, so a field cannot add a
        // column or row.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return field;
}

std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::vector<FoundDevice> DevicesByAddress(std::span<const FoundDevice> answers)
{
    std::vector<FoundDevice> devices(answers.begin(), answers.end());
    // stable_sort keeps answers from one address in arrival order, so unique keeps the first of
    // them.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const FoundDevice& a, const FoundDevice& b) { return a.nAddress < b.nAddress; });
    auto same = [](const FoundDevice& a, const FoundDevice& b) { return a.nAddress == b.nAddress; };
    devices.erase(std::unique(devices.begin(), devices.end(), same), devices.end());
    return devices;
}

std::string FormatSummaryTable(std::span<const DeviceResult> results)
{
    std::string table = "address\tname\tstatus\tresult\tbytes\tseconds\n";
    for (const DeviceResult& r : results) {
        char seconds[32];
        // Seconds print with two decimals, 3.456 becoming 3.46.
        std::snprintf(seconds, sizeof seconds, "%.2f", r.dSeconds);
        table += std::to_string(r.nAddress) + '\t' + TableField(r.strName) + '\t' + StatusText(r.nStatus) +
                 '\t' + TableField(r.strResult) + '\t' + std::to_string(r.nBytesSent) + '\t' + seconds + '\n';
    }
    return table;
}

std::string FormatDevicesJson(std::span<const FoundDevice> devices)
{
    std::string json = "[";
    for (size_t i = 0; i < devices.size(); ++i) {
        // Entries after the first are preceded by a comma, a newline and a space.
        json += i ? ",\n " : "";
        json += "{\"address\": " + std::to_string(devices[i].nAddress) +
                ", \"name\": " + JsonString(devices[i].strName) + "}";
    }
    json += "]\n";
    return json;
}

}  // namespace kestova
