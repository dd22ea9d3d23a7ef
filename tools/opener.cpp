#include "tools/opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace opener {

bool open(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return true;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The argument is a URL (file:, mailto:, https:), never taken for an option.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
#else
    return false;
#endif
}

} // namespace opener
