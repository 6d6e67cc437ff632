#pragma once
// The colour question the colour edit asks its parent for each run of text it paints.

#include <cstdint>

// A colour as 0x00BBGGRR.
constexpr int32_t MakeColorRef(int r, int g, int b)
{
    return static_cast<int32_t>((b << 16) | (g << 8) | r);
}

constexpr int GetRValue(int32_t cr) { return cr & 0xFF; }
constexpr int GetGValue(int32_t cr) { return (cr >> 8) & 0xFF; }
constexpr int GetBValue(int32_t cr) { return (cr >> 16) & 0xFF; }

inline constexpr int32_t COLOR_BLACK = MakeColorRef(0, 0, 0);
inline constexpr int32_t COLOR_WHITE = MakeColorRef(255, 255, 255);

// nPos is asked about; the parent answers the other three fields.
struct TextColorQuery {
    int32_t nPos = 0;
    int32_t nRunLength = 1;
    int32_t crText = COLOR_BLACK;
    int32_t crBack = COLOR_WHITE;
};

// Answers colour queries; the colour edit's parent implements it.
class ITextColorSource {
public:
    virtual void GetTextColor(TextColorQuery& query) = 0;

protected:
    ~ITextColorSource() = default;
};
