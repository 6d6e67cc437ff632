/*
 * Parses JSON text into JsonValue trees and writes JSON text through JsonWriter. JsonReader walks
 * the text by recursive descent, building objects as ordered member lists and arrays as item
 * lists, with nesting bounded by JSON_MAX_DEPTH. Strings are kept as UTF-8, with invalid input
 * bytes and unpaired surrogates turned into U+FFFD. JsonWriter appends tokens to one string, and
 * its comma flag places separators so callers only issue keys and values in order; it does not
 * check that objects and arrays are balanced.
 */
#include "lsp/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "compiler/Cp1251.h"

namespace lsp {

namespace {

const JsonValue kNullValue;

}  // namespace

// Linear search; with duplicate keys the first wins. A missing key or a non-object gives a shared
// null value, so lookups chain like params["position"]["line"] without checks.
const JsonValue& JsonValue::operator[](std::string_view key) const {
    if (m_nKind == JSON_OBJECT) {
        for (const auto& [name, value] : m_members) {
            if (name == key) {
                return value;
            }
        }
    }
    return kNullValue;
}

bool JsonValue::Has(std::string_view key) const {
    if (m_nKind == JSON_OBJECT) {
        for (const auto& member : m_members) {
            if (member.first == key) {
                return true;
            }
        }
    }
    return false;
}

JsonValue JsonValue::MakeBool(bool value) {
    JsonValue v;
    v.m_nKind = JSON_BOOL;
    v.m_bValue = value;
    return v;
}

// Integers keep both forms, so they read back as numbers too.
JsonValue JsonValue::MakeInteger(int64_t value) {
    JsonValue v;
    v.m_nKind = JSON_NUMBER;
    v.m_bInteger = true;
    v.m_nInteger = value;
    v.m_dNumber = static_cast<double>(value);
    return v;
}

JsonValue JsonValue::MakeNumber(double value) {
    JsonValue v;
    v.m_nKind = JSON_NUMBER;
    v.m_dNumber = value;
    // A whole value below 9e15 in magnitude is exact in a double and fits int64_t, so it is also
    // readable as an integer: 1000.0 is, 0.5 and 1e20 are not.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15) {
        v.m_bInteger = true;
        v.m_nInteger = static_cast<int64_t>(value);
    }
    return v;
}

JsonValue JsonValue::MakeString(std::string value) {
    JsonValue v;
    v.m_nKind = JSON_STRING;
    v.m_strValue = std::move(value);
    return v;
}

// A recursive-descent reader over one text; the depth bound keeps the stack small.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // Only white space may follow the one value; "1 2" fails.
    bool ReadDocument(JsonValue& value) {
        SkipSpace();
        if (!ReadValue(value, 0)) {
            return false;
        }
        SkipSpace();
        return m_nPos == m_text.size();
    }

private:
    void SkipSpace() {
        while (m_nPos < m_text.size()) {
            const char c = m_text[m_nPos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                break;
            }
            ++m_nPos;
        }
    }

    bool Literal(std::string_view word) {
        if (m_text.substr(m_nPos, word.size()) != word) {
            return false;
        }
        m_nPos += word.size();
        return true;
    }

    // Dispatch is on the first character; anything unmatched goes to ReadNumber, which rejects it
    // when no digit follows. Depth grows only on entering an object or array.
    bool ReadValue(JsonValue& value, int depth) {
        if (m_nPos >= m_text.size()) {
            return false;
        }
        switch (m_text[m_nPos]) {
        case '{':
            return ReadObject(value, depth + 1);
        case '[':
            return ReadArray(value, depth + 1);
        case '"':
            value.m_nKind = JsonValue::JSON_STRING;
            return ReadString(value.m_strValue);
        case 't':
            // The value is set before the literal is checked; on a mismatch the caller gets false
            // along with it.
            value = JsonValue::MakeBool(true);
            return Literal("true");
        case 'f':
            value = JsonValue::MakeBool(false);
            return Literal("false");
        case 'n':
            value = JsonValue();
            return Literal("null");
        default:
            return ReadNumber(value);
        }
    }

    bool ReadObject(JsonValue& value, int depth) {
        // Depth is 1 at the outermost container, so nesting one level deeper than JSON_MAX_DEPTH
        // fails before anything is read.
        if (depth > JSON_MAX_DEPTH) {
            return false;
        }
        value.m_nKind = JsonValue::JSON_OBJECT;
        ++m_nPos;
        SkipSpace();
        if (m_nPos < m_text.size() && m_text[m_nPos] == '}') {
            ++m_nPos;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (m_nPos >= m_text.size() || m_text[m_nPos] != '"') {
                return false;
            }
            // The member is added before its key is read, so duplicate keys are kept in order;
            // after a comma a key is required, so a trailing comma fails.
            auto& member = value.m_members.emplace_back();
            if (!ReadString(member.first)) {
                return false;
            }
            SkipSpace();
            if (m_nPos >= m_text.size() || m_text[m_nPos] != ':') {
                return false;
            }
            ++m_nPos;
            SkipSpace();
            if (!ReadValue(member.second, depth)) {
                return false;
            }
            SkipSpace();
            if (m_nPos >= m_text.size()) {
                return false;
            }
            if (m_text[m_nPos] == '}') {
                ++m_nPos;
                return true;
            }
            if (m_text[m_nPos] != ',') {
                return false;
            }
            ++m_nPos;
        }
    }

    bool ReadArray(JsonValue& value, int depth) {
        if (depth > JSON_MAX_DEPTH) {
            return false;
        }
        value.m_nKind = JsonValue::JSON_ARRAY;
        ++m_nPos;
        SkipSpace();
        if (m_nPos < m_text.size() && m_text[m_nPos] == ']') {
            ++m_nPos;
            return true;
        }
        for (;;) {
            SkipSpace();
            // A trailing comma fails here: ']' reaches ReadNumber and is rejected.
            if (!ReadValue(value.m_items.emplace_back(), depth)) {
                return false;
            }
            SkipSpace();
            if (m_nPos >= m_text.size()) {
                return false;
            }
            if (m_text[m_nPos] == ']') {
                ++m_nPos;
                return true;
            }
            if (m_text[m_nPos] != ',') {
                return false;
            }
            ++m_nPos;
        }
    }

    bool ReadHex4(unsigned& unit) {
        // Advances past each digit it reads, even when one is not hex.
        if (m_text.size() - m_nPos < 4) {
            return false;
        }
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_nPos++];
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                unit |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                unit |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    bool ReadString(std::string& out) {
        // Appends to out after the opening quote; callers pass an empty string.
        ++m_nPos;
        for (;;) {
            if (m_nPos >= m_text.size()) {
                return false;
            }
            const auto c = static_cast<unsigned char>(m_text[m_nPos]);
            if (c == '"') {
                ++m_nPos;
                return true;
            }
            // Raw control characters are rejected; they must arrive escaped.
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (!ReadEscape(out)) {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                // A run of plain ASCII in one append.
                size_t end = m_nPos + 1;
                while (end < m_text.size()) {
                    const auto d = static_cast<unsigned char>(m_text[end]);
                    if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\') {
                        break;
                    }
                    ++end;
                }
                out.append(m_text.substr(m_nPos, end - m_nPos));
                m_nPos = end;
                continue;
            }
            const size_t start = m_nPos;
            // DecodeUtf8 advances m_nPos past one sequence; a valid one is copied as its original
            // bytes, an invalid one becomes U+FFFD.
            const char32_t code = cp1251::DecodeUtf8(m_text.data(), m_text.size(), m_nPos);
            if (code == 0xFFFD) {
                AppendUtf8(out, 0xFFFD);
            } else {
                out.append(m_text.substr(start, m_nPos - start));
            }
        }
    }

    bool ReadEscape(std::string& out) {
        ++m_nPos;
        if (m_nPos >= m_text.size()) {
            return false;
        }
        const char e = m_text[m_nPos++];
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += e;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        unsigned unit = 0;
        if (!ReadHex4(unit)) {
            return false;
        }
        char32_t code = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (m_text.substr(m_nPos, 2) == "\\u") {
                const size_t save = m_nPos;
                m_nPos += 2;
                if (!ReadHex4(low)) {
                    return false;
                }
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else {
                    m_nPos = save;
                    code = 0xFFFD;
                }
            } else {
                code = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
        return true;
    }

    bool ReadNumber(JsonValue& value) {
        const size_t start = m_nPos;
        if (m_nPos < m_text.size() && m_text[m_nPos] == '-') {
            ++m_nPos;
        }
        const auto digits = [&] {
            const size_t from = m_nPos;
            while (m_nPos < m_text.size() && m_text[m_nPos] >= '0' && m_text[m_nPos] <= '9') {
                ++m_nPos;
            }
            return m_nPos - from;
        };
        const size_t intStart = m_nPos;
        const size_t intDigits = digits();
        // At least one integer digit and no leading zero: "0" and "-0" pass, "01" and "-" fail.
        if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == '0')) {
            return false;
        }
        bool integral = true;
        if (m_nPos < m_text.size() && m_text[m_nPos] == '.') {
            ++m_nPos;
            integral = false;
            if (digits() == 0) {
                return false;
            }
        }
        if (m_nPos < m_text.size() && (m_text[m_nPos] == 'e' || m_text[m_nPos] == 'E')) {
            ++m_nPos;
            integral = false;
            if (m_nPos < m_text.size() && (m_text[m_nPos] == '+' || m_text[m_nPos] == '-')) {
                ++m_nPos;
            }
            if (digits() == 0) {
                return false;
            }
        }
        const std::string number(m_text.substr(start, m_nPos - start));
        // Up to 18 digits always fit int64_t, so strtoll is exact; longer integers and any
        // fraction or exponent go through strtod, where MakeNumber can still mark a whole result
        // such as 1e3 as integer 1000.
        if (integral && intDigits <= 18) {
            value = JsonValue::MakeInteger(std::strtoll(number.c_str(), nullptr, 10));
        } else {
            value = JsonValue::MakeNumber(std::strtod(number.c_str(), nullptr));
        }
        return true;
    }

    std::string_view m_text;
    size_t m_nPos = 0;
};

bool ParseJson(std::string_view text, JsonValue& value) {
    // Reset first so nothing from a previous value survives; on failure value holds only what was
    // read before the error.
    value = JsonValue();
    JsonReader reader(text);
    return reader.ReadDocument(value);
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Bytes needing no escape are copied in runs starting at plain; bytes 0x80 and up pass
        // through, so UTF-8 stays as is.
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) {
            continue;
        }
        out.append(utf8.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            break;
        }
    }
    out.append(utf8.substr(plain));
    out += '"';
}

// m_bNeedComma is true after a finished value in the current container; a comma then precedes the
// next key or value.
void JsonWriter::BeforeValue() {
    if (m_bNeedComma) {
        m_strText += ',';
    }
    m_bNeedComma = true;
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    m_strText += '{';
    // Cleared so the first member or item of a new container has no leading comma.
    m_bNeedComma = false;
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    m_strText += '}';
    // A closed container counts as a finished value in its parent.
    m_bNeedComma = true;
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    m_strText += '[';
    m_bNeedComma = false;
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    m_strText += ']';
    m_bNeedComma = true;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    BeforeValue();
    AppendJsonString(m_strText, key);
    m_strText += ':';
    // Cleared so the value after a key gets no comma: Key("a").Integer(1).Key("b") writes
    // "a":1,"b":.
    m_bNeedComma = false;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
    BeforeValue();
    AppendJsonString(m_strText, utf8);
    return *this;
}

JsonWriter& JsonWriter::Integer(int64_t value) {
    BeforeValue();
    m_strText += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    m_strText += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    m_strText += "null";
    return *this;
}

JsonWriter& JsonWriter::Raw(std::string_view json) {
    BeforeValue();
    m_strText += json;
    return *this;
}

JsonWriter& JsonWriter::Value(const JsonValue& value) {
    switch (value.GetKind()) {
    case JsonValue::JSON_NULL:
        return Null();
    case JsonValue::JSON_BOOL:
        return Bool(value.Bool());
    case JsonValue::JSON_NUMBER:
        if (value.IsInteger()) {
            return Integer(value.Integer());
        } else {
            char buffer[40];
            // %.17g keeps enough digits to read the double back unchanged; NaN and infinities,
            // which JSON cannot hold, are written as 0.
            std::snprintf(buffer, sizeof buffer, "%.17g", std::isfinite(value.Number()) ? value.Number() : 0.0);
            return Raw(buffer);
        }
    case JsonValue::JSON_STRING:
        return String(value.String());
    case JsonValue::JSON_ARRAY:
        BeginArray();
        // Nested values recurse through the same calls, so the comma rules hold at every level.
        for (const JsonValue& item : value.Items()) {
            Value(item);
        }
        return EndArray();
    case JsonValue::JSON_OBJECT:
        BeginObject();
        for (const auto& [key, member] : value.Members()) {
            Key(key);
            Value(member);
        }
        return EndObject();
    }
    // Reached for any kind the switch does not list, which is written as null.
    return Null();
}

}  // namespace lsp
