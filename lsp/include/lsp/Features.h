#pragma once
// The answers to the client's questions about a document, each written as the
// result of its request.

#include "lsp/Json.h"
#include "lsp/Workspace.h"

namespace lsp {

// The legend of the semantic tokens: one type per class of TagClass, in its order.
const char* const* SemanticTokenTypes();

// Each writes its result into out; false when the parameters are unusable.
bool WriteHover(Workspace& workspace, Document& document, const JsonValue& params, JsonWriter& out);
bool WriteDefinition(Workspace& workspace, Document& document, const JsonValue& params, JsonWriter& out);
bool WriteReferences(Workspace& workspace, Document& document, const JsonValue& params, JsonWriter& out);
bool WriteDocumentSymbols(Workspace& workspace, Document& document, JsonWriter& out);
bool WriteCompletion(Workspace& workspace, Document& document, const JsonValue& params, JsonWriter& out);
bool WriteSemanticTokens(Workspace& workspace, Document& document, JsonWriter& out);

// Protocol values read from parameters.
bool ReadPosition(const JsonValue& value, Position& position);
bool ReadRange(const JsonValue& value, Range& range);
void WriteRange(JsonWriter& out, const Range& range);
void WriteLocation(JsonWriter& out, const std::string& uri, const Range& range);

}  // namespace lsp
