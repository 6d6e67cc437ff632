#pragma once
// What the code editor needs of the profile document; the view implements it.

#include <string>

#include "compiler/Compile.h"
#include "compiler/Tags.h"

class ICodeDocument {
public:
    // Full path of the profile; empty when never saved. Its folder resolves includes.
    virtual const std::string& GetFilePath() const = 0;
    // The text the editor loads (code page 1251, LF line ends).
    virtual const std::string& GetText() const = 0;
    // The document's tags and code: each check refills them from the edit's text.
    virtual TagList& GetTags() = 0;
    virtual CodeBuffer& GetCode() = 0;
    // The edit's text has changed.
    virtual void TextEdited() = 0;

protected:
    ~ICodeDocument() = default;
};
