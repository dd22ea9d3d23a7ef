/*
 * Composes tab captions and the caret text from the values handed in, without state; numbers are
 * printed as given, so the caller settles their base.
 */
#include "platform/captions.h"

#include "platform/paths.h"

namespace captions {

QString newDocument(int counter)
{
    return newDocumentName() + QString::number(counter);
}

QString newDocumentName()
{
    return QStringLiteral("Nový");
}

QString forPath(const QString &path)
{
    return paths::fileNamePart(path);
}

QString caretPosition(int column, int line)
{
    return QString::number(column) + QStringLiteral(" : ") + QString::number(line);
}

} // namespace captions
