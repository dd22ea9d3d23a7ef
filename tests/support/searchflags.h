#pragma once
// Search options written in a test table as letters: "c" match case, "w"
// whole words, "r" regular expression.

#include "textengine/search.h"

#include <QString>

inline textengine::SearchOptions searchOptions(const QString &flags)
{
    textengine::SearchOptions o;
    o.matchCase = flags.contains(u'c');
    o.wholeWords = flags.contains(u'w');
    o.regularExpression = flags.contains(u'r');
    return o;
}
