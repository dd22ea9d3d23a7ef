#pragma once
// Hands a file or an address to the program the desktop associates with it
// (the web browser, the mail program, ...). No shell is involved.

#include <functional>

class QUrl;

namespace opener {

// Opens url with its associated program. False when no program could be
// started at all. Where xdg-open is there (Linux), it is what opens url, and
// failed (when given) is called once it ends saying it could not (it found
// no browser, say): that is known only later, from the event loop.
bool open(const QUrl &url, std::function<void()> failed = {});

} // namespace opener
