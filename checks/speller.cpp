/*
 * Turns a page language into an Enchant dictionary tag, reads that dictionary on another thread
 * and answers words from it. useLanguage or setLanguage has to come first: they set m_tag and
 * m_dict, which the word methods use, and while m_dict is null every word passes. A dictionary
 * being read sits in m_loading and moves to m_loaded at the first useLanguage call after it is
 * ready. PersonalWords keeps its list both in memory and in a file that is rewritten whole at each
 * new word.
 */
#include "checks/speller.h"

#include "platform/textfile.h"

#include <enchant.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace checks {

PersonalWords::PersonalWords(QString path) : m_path(std::move(path))
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (!line.isEmpty() && !m_words.contains(line)) {
            m_words.insert(line);
            m_order.append(line);
        }
    }
}

bool PersonalWords::add(const QString &word, QString &errorText)
{
    if (m_words.contains(word))
        return true;
    // The longer list is built as a copy and taken over only once it is saved, so a failed write
    // leaves memory and file in agreement.
    QStringList order = m_order;
    order.append(word);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!textfile::saveFile(m_path, (order.join(u'\n') + u'\n').toUtf8(), errorText))
        return false;
    m_order = order;
    m_words.insert(word);
    return true;
}

Speller::Speller(const QString &personalListPath)
    : m_broker(enchant_broker_init()), m_personal(personalListPath)
{
}

Speller::~Speller()
{
    // get() waits for a dictionary still being read, so that its handles can be freed here too. A
    // dictionary has to be freed before the broker it came from.
    for (auto it = m_loading.begin(); it != m_loading.end(); ++it)
        m_loaded.insert(it.key(), it->get());
    for (const Loaded &l : std::as_const(m_loaded)) {
        if (l.dict)
            enchant_broker_free_dict(l.broker, l.dict);
        enchant_broker_free(l.broker);
    }
    enchant_broker_free(m_broker);
}

QString Speller::dictionaryFor(const QString &language)
{
    // Candidates go from the most exact to the loosest. "en-au" tries en_AU, en_US, en_GB, en_EN
    // and en; "cs" tries cs_CS and cs, and then the search by the prefix "cs_" can find cs_CZ.
    const QStringList parts = language.split(u'-');
    const QString lang = parts.value(0).toLower();
    QStringList candidates;
    if (parts.size() > 1)
        candidates << lang + u'_' + parts.at(1).toUpper();
    if (lang == u"en")
        candidates << QStringLiteral("en_US") << QStringLiteral("en_GB");
    candidates << lang + u'_' + lang.toUpper() << lang;
    for (const QString &c : std::as_const(candidates))
        if (enchant_broker_dict_exists(m_broker, c.toUtf8().constData()))
            return c;
    // Any dictionary of the language.
    struct Found
    {
        QString prefix;
        QString tag;
    } found{lang + u'_', {}};
    // Enchant takes a plain C callback, so the lambda captures nothing and gets found through the
    // data pointer. The first tag that fits is kept.
    enchant_broker_list_dicts(
        m_broker,
        [](const char *tag, const char *, const char *, const char *, void *data) {
            auto *f = static_cast<Found *>(data);
            const QString t = QString::fromUtf8(tag);
            if (f->tag.isEmpty() && t.startsWith(f->prefix))
                f->tag = t;
        },
        &found);
    return found.tag;
}

Speller::Dictionary Speller::useLanguage(const QString &language)
{
    m_language = language;
    // An empty tag is remembered as well, so a language without a dictionary is searched for once.
    auto tag = m_tags.constFind(language);
    if (tag == m_tags.constEnd())
        tag = m_tags.insert(language, dictionaryFor(language));
    m_tag = *tag;
    m_dict = nullptr;
    if (m_tag.isEmpty())
        return Dictionary::Missing;
    if (const auto it = m_loading.find(m_tag); it != m_loading.end()) {
        // A wait of zero seconds only asks whether the thread is done.
        if (it->wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return Dictionary::Loading;
        m_loaded.insert(m_tag, it->get());
        m_loading.erase(it);
    }
    if (const auto it = m_loaded.constFind(m_tag); it != m_loaded.constEnd()) {
        m_dict = it->dict;
        // A dictionary that could not be opened stays in m_loaded as null, so it reports Missing
        // from then on and is not read again.
        return m_dict ? Dictionary::Ready : Dictionary::Missing;
    }
    const QByteArray name = m_tag.toUtf8();
    // The thread gets a copy of the name and a broker of its own, so it does not touch m_broker,
    // which this thread may be using.
    m_loading.insert(m_tag, std::async(std::launch::async, [name] {
                                Loaded l;
                                l.broker = enchant_broker_init();
                                l.dict = enchant_broker_request_dict(l.broker, name.constData());
                                return l;
                            }).share());
    return Dictionary::Loading;
}

bool Speller::setLanguage(const QString &language)
{
    Dictionary d = useLanguage(language);
    // useLanguage has set m_tag to the entry being read. The second call moves the finished
    // dictionary to m_loaded and sets m_dict.
    while (d == Dictionary::Loading) {
        m_loading.value(m_tag).wait();
        d = useLanguage(language);
    }
    return d == Dictionary::Ready;
}

bool Speller::isKnown(const QString &word) const
{
    return !m_dict || m_ignored.contains(word) || m_personal.contains(word) ||
           m_answers.value(m_tag).contains(word);
}

bool Speller::isCorrect(const QString &word)
{
    // These lists are asked before the remembered answers, so a word added or ignored after it was
    // found wrong passes at once.
    if (!m_dict || m_ignored.contains(word) || m_personal.contains(word))
        return true;
    QHash<QString, bool> &answers = m_answers[m_tag];
    const auto it = answers.constFind(word);
    if (it != answers.constEnd())
        return *it;
    const QByteArray utf8 = word.toUtf8();
    // Enchant returns 0 for a word it finds; any other result counts as wrong.
    const bool correct = enchant_dict_check(m_dict, utf8.constData(), utf8.size()) == 0;
    answers.insert(word, correct);
    return correct;
}

QStringList Speller::suggestions(const QString &word, int max)
{
    QStringList out;
    if (!m_dict)
        return out;
    const QByteArray utf8 = word.toUtf8();
    size_t count = 0;
    char **list = enchant_dict_suggest(m_dict, utf8.constData(), utf8.size(), &count);
    // max limits only what is copied; the whole list still goes back to Enchant below.
    for (size_t i = 0; i < count && out.size() < max; ++i)
        out.append(QString::fromUtf8(list[i]));
    if (list)
        enchant_dict_free_string_list(m_dict, list);
    return out;
}

bool Speller::addToPersonal(const QString &word, QString &errorText)
{
    return m_personal.add(word, errorText);
}

void Speller::ignore(const QString &word)
{
    m_ignored.insert(word);
}

} // namespace checks
