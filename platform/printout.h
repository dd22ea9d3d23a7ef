#pragma once
// A document put on paper (or into a PDF file) as the editor shows it: its
// colours on a white page, its line numbers when they are shown, its font
// and tab width. Lines wider than the page wrap onto the next rows, so that
// nothing is cut off; a wrapped line is numbered once. Each page has a header
// with the document's name and "Strana 2 z 5".

#include "textengine/highlighting.h"
#include "textengine/textdocument.h"

#include <QFont>
#include <QString>

class QPagedPaintDevice;

struct PrintSetup
{
    QString title;    // the file name, or the tab's name for a new document
    QFont font;       // the editor's font; its point size is kept on paper
    int tabWidth = 8; // in columns
    bool lineNumbers = false;
    // The document's colouring; null prints plain text.
    const textengine::Highlighter *highlighter = nullptr;
};

// Prints text on device's pages from the first; returns the number of pages
// (at least one, also for an empty text), 0 when the device cannot be painted on.
int printText(const textengine::TextDocument &text, const PrintSetup &setup,
              QPagedPaintDevice *device);
