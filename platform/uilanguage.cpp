#include "platform/uilanguage.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts of Qt that its Czech catalogue does not translate, seen in this
// program's menus and file dialogs.
class MissingTexts : public QTranslator
{
public:
    explicit MissingTexts(QObject *parent) : QTranslator(parent)
    {
        auto add = [this](const char *context, const char *source, const char *czech) {
            m_texts.insert(key(QLatin1String(context), QLatin1String(source)),
                           QString::fromUtf8(czech));
        };
        // Key names: the Enter key is written on the keyboard as "Enter".
        add("QShortcut", "Return", "Enter");
        // File types in the file dialogs' type column.
        add("QAbstractFileIconProvider", "Folder", "Složka");
        add("QAbstractFileIconProvider", "File", "Soubor");
        add("QAbstractFileIconProvider", "%1 File", "Soubor %1");
        add("QAbstractFileIconProvider", "Drive", "Jednotka");
        add("QAbstractFileIconProvider", "Shortcut", "Zástupce");
        add("QAbstractFileIconProvider", "Alias", "Zástupce");
        add("QAbstractFileIconProvider", "Unknown", "Neznámý");
    }

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (!context || !sourceText)
            return QString();
        return m_texts.value(key(QLatin1String(context), QLatin1String(sourceText)));
    }

private:
    static QString key(QLatin1String context, QLatin1String source)
    {
        return context + QLatin1Char('\x1f') + source;
    }

    QHash<QString, QString> m_texts;
};

} // namespace

namespace uilanguage {

bool install(QObject *parent)
{
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    auto *qtTexts = new QTranslator(parent);
    const bool loaded =
        qtTexts->load(QLocale(QLocale::Czech), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(qtTexts);
    // Installed last, so asked first; it answers only for the texts it holds.
    QCoreApplication::installTranslator(new MissingTexts(parent));
    return loaded;
}

} // namespace uilanguage
