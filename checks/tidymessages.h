#pragma once
// Czech texts of the HTML checker's findings, by the checker's message key.
// %1, %2, ... stand for the message's arguments in the checker's order.

#include <QString>

namespace checks {

// The Czech text for key, or an empty string when there is none.
QString czechTidyFormat(const char *key);

} // namespace checks
