#pragma once
// The highlighters of the languages the editor colours, and the choice of
// one by a document's file name. Each is one object for the whole program,
// holding no state of its own, so any thread may use it.

#include "textengine/highlighting.h"

#include <QString>

namespace textengine {

// HTML with the CSS of style elements and style attributes, the JavaScript
// of script elements and event attributes, and PHP blocks wherever they
// stand: also what a .php file holds.
const Highlighter &htmlHighlighter();
const Highlighter &cssHighlighter();
// JavaScript; also colours JSON.
const Highlighter &javaScriptHighlighter();

// The highlighter for a document of that name, a path or a bare name; the
// empty name of a document never saved gets HTML's. Null for plain text:
// .txt and any extension not known.
const Highlighter *highlighterForFileName(const QString &fileName);

} // namespace textengine
