#pragma once
// The language of the interface: Czech whatever the system's locale, in the
// program's own texts and in Qt's (standard buttons, file dialogs, key names).

class QObject;

namespace uilanguage {

// Installs Qt's Czech translations, with the texts they lack added, and makes
// Czech the default locale (numbers, dates and file types of the dialogs).
// The translators are children of parent. Returns false when Qt's Czech
// translations are not installed (the added texts are installed all the same).
bool install(QObject *parent);

} // namespace uilanguage
