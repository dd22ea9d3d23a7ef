#include "editing/gotoline.h"

#include "platform/messagetexts.h"

#include <algorithm>

namespace gotoline {

LineNumberInput parseLineNumber(const QString &input, qsizetype lineCount)
{
    LineNumberInput result;
    const QString text = input.trimmed();
    // An empty document still has its one line.
    const qsizetype lastLine = std::max<qsizetype>(1, lineCount);
    if (text.isEmpty()) {
        result.error = texts::EnterLineNumber;
        return result;
    }
    // A minus sign is not a digit, but "-5" is a number out of range all the same.
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    bool digits = text.size() > digitsFrom;
    for (qsizetype i = digitsFrom; i < text.size() && digits; ++i)
        digits = text.at(i) >= u'0' && text.at(i) <= u'9';
    if (!digits) {
        result.error = texts::notALineNumber(text, lastLine);
        return result;
    }
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < 1 || n > lineCount) {
        // A number too long for any integer is out of range too.
        result.error = texts::lineNumberRange(lastLine);
        return result;
    }
    result.line = qsizetype(n);
    return result;
}

} // namespace gotoline
