// Documents as JSON (the schema is described in docs/document-json.md).
// Writing a document read from text that this writer made gives the same
// text again; every number round-trips exactly.
#pragma once

#include <string>

#include "standin/scene.h"

namespace standin {

std::string WriteDocumentJson(const Node* doc);

// A new document built from the text, or null (with a message naming the
// place of the first problem).
Node* ReadDocumentJson(Arena& arena, const std::string& text, std::string* error);

}  // namespace standin
