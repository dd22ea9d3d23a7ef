#pragma once
// Spelling of words in one language at a time, through Enchant and its
// Hunspell dictionaries, with the user's own word list on top (kept in a
// file, one word a line, UTF-8) and the words ignored while the program runs.
// Answers are remembered per language, so a word is looked up once.
// Window thread only.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <future>

struct str_enchant_broker;
struct str_enchant_dict;

namespace checks {

class PersonalWords
{
public:
    // Reads the list at path (a missing file is an empty list).
    explicit PersonalWords(QString path);
    const QString &path() const { return m_path; }
    bool contains(const QString &word) const { return m_words.contains(word); }
    // Adds word and writes the list; false, with the reason, when it could not be written.
    bool add(const QString &word, QString &errorText);

private:
    QString m_path;
    QSet<QString> m_words;
    QStringList m_order;
};

class Speller
{
public:
    explicit Speller(const QString &personalListPath);
    ~Speller();
    Speller(const Speller &) = delete;
    Speller &operator=(const Speller &) = delete;

    // The dictionary for a page language ("cs", "en-gb"). Reading one takes
    // tens of milliseconds, so it is read on a thread of its own the first
    // time: meanwhile, and for a language with no dictionary installed,
    // every word is taken as correct. Read dictionaries stay.
    enum class Dictionary { Ready, Loading, Missing };
    Dictionary useLanguage(const QString &language);
    // The same, waiting while the dictionary is read; false when there is none.
    bool setLanguage(const QString &language);
    const QString &language() const { return m_language; }
    // The dictionary's own tag ("cs_CZ"), empty without one.
    const QString &dictionaryTag() const { return m_tag; }
    bool hasDictionary() const { return m_dict != nullptr; }

    bool isCorrect(const QString &word);
    // Whether word's answer is remembered, so isCorrect costs nothing.
    bool isKnown(const QString &word) const;
    QStringList suggestions(const QString &word, int max = 8);

    bool addToPersonal(const QString &word, QString &errorText);
    void ignore(const QString &word);
    PersonalWords &personal() { return m_personal; }

private:
    struct Loaded
    {
        str_enchant_broker *broker = nullptr; // each dictionary has its own
        str_enchant_dict *dict = nullptr;
    };
    QString dictionaryFor(const QString &language);

    str_enchant_broker *m_broker = nullptr; // only to find the dictionaries
    str_enchant_dict *m_dict = nullptr;     // the current language's, when read
    QHash<QString, QString> m_tags;         // language -> dictionary tag
    QHash<QString, Loaded> m_loaded;        // by tag
    QHash<QString, std::shared_future<Loaded>> m_loading;
    QString m_language;
    QString m_tag;
    PersonalWords m_personal;
    QSet<QString> m_ignored;
    // Per dictionary tag: word -> correct.
    QHash<QString, QHash<QString, bool>> m_answers;
};

} // namespace checks
