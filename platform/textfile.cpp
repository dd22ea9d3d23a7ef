#include "platform/textfile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

// First, simple version: replaced by the full one (one-pass codecs, safe save).
namespace textfile {

LineBreak platformLineBreak()
{
#ifdef Q_OS_WIN
    return LineBreak::CrLf;
#else
    return LineBreak::Lf;
#endif
}

Decoded decode(const QByteArray &bytes)
{
    Decoded d;
    d.format.lineBreak = platformLineBreak();
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    d.rawText = text;
    return d;
}

bool readFile(const QString &path, QByteArray &bytes, QString &errorText)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        errorText = f.errorString();
        return false;
    }
    bytes = f.readAll();
    return true;
}

bool encode(const QString &rawText, const Format &, QByteArray &bytes, QString &)
{
    QString t = rawText;
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    bytes = t.toUtf8();
    return true;
}

bool saveFile(const QString &path, const QByteArray &bytes, QString &errorText)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        errorText = f.errorString();
        return false;
    }
    return true;
}

} // namespace textfile
