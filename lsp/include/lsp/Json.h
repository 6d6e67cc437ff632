#pragma once
// JSON as the protocol carries it: a reader into a small value tree, and a writer
// that builds the text of an answer directly.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lsp {

// One JSON value. Strings hold well-formed UTF-8: the reader replaces malformed
// sequences and lone surrogates by U+FFFD.
class JsonValue {
public:
    enum Kind { JSON_NULL, JSON_BOOL, JSON_NUMBER, JSON_STRING, JSON_ARRAY, JSON_OBJECT };

    Kind GetKind() const { return m_nKind; }
    bool IsNull() const { return m_nKind == JSON_NULL; }
    bool IsBool() const { return m_nKind == JSON_BOOL; }
    bool IsNumber() const { return m_nKind == JSON_NUMBER; }
    bool IsInteger() const { return m_nKind == JSON_NUMBER && m_bInteger; }
    bool IsString() const { return m_nKind == JSON_STRING; }
    bool IsArray() const { return m_nKind == JSON_ARRAY; }
    bool IsObject() const { return m_nKind == JSON_OBJECT; }

    bool Bool() const { return m_bValue; }
    double Number() const { return m_dNumber; }
    int64_t Integer() const { return m_nInteger; }
    const std::string& String() const { return m_strValue; }
    const std::vector<JsonValue>& Items() const { return m_items; }
    const std::vector<std::pair<std::string, JsonValue>>& Members() const { return m_members; }

    // The member named key of an object; a null value when there is none or this is no object.
    const JsonValue& operator[](std::string_view key) const;
    bool Has(std::string_view key) const;

    static JsonValue MakeNull() { return JsonValue(); }
    static JsonValue MakeBool(bool value);
    static JsonValue MakeInteger(int64_t value);
    static JsonValue MakeNumber(double value);
    static JsonValue MakeString(std::string value);

private:
    friend class JsonReader;

    Kind m_nKind = JSON_NULL;
    bool m_bValue = false;
    bool m_bInteger = false;
    double m_dNumber = 0;
    int64_t m_nInteger = 0;
    std::string m_strValue;
    std::vector<JsonValue> m_items;
    std::vector<std::pair<std::string, JsonValue>> m_members;
};

// Deepest nesting of arrays and objects the reader accepts.
inline constexpr int JSON_MAX_DEPTH = 64;

// Reads one JSON text (surrounding white space allowed). False for anything else:
// bad syntax, nesting deeper than JSON_MAX_DEPTH, trailing characters.
bool ParseJson(std::string_view text, JsonValue& value);

// Builds JSON text. The caller pairs Begin and End; commas and colons are its own.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view utf8);
    JsonWriter& Integer(int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    JsonWriter& Value(const JsonValue& value);
    // Text that is JSON already, such as another writer's.
    JsonWriter& Raw(std::string_view json);

    const std::string& Text() const { return m_strText; }
    std::string Take() { return std::move(m_strText); }

private:
    void BeforeValue();

    std::string m_strText;
    bool m_bNeedComma = false;
};

// Appends s as a JSON string literal (quotes included).
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace lsp
