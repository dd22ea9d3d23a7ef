#pragma once
// Hands a file or an address to the program the desktop associates with it
// (the web browser, the mail program, ...). No shell is involved.

class QUrl;

namespace opener {

// Opens url with its associated program; true when the request was handed on.
// Where the window system offers no such service (a headless session), xdg-open
// is started directly on Linux.
bool open(const QUrl &url);

} // namespace opener
