#pragma once
// What a screen reader learns of a text view: its text, caret and selection,
// read from the document as asked for, never counted or copied whole per edit.

namespace textengine {

// Makes the accessibility layer describe text views through it; safe to
// call more than once.
void installTextViewAccessibility();

} // namespace textengine
