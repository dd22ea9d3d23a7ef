#pragma once
// PHP blocks of a page stood in for, so that a check of the page's HTML sees
// no PHP and still finds every character at its own offset: each block's
// characters become spaces (line breaks stay), or letters where the block
// writes something into text or into an attribute value, so that the HTML
// around it reads as it will when PHP has run (a paragraph whose content is
// echoed is not empty, a link whose address is echoed has one).

#include <QString>

namespace checks {

QString maskPhp(const QString &page);

} // namespace checks
