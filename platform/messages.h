#pragma once
// The program's message boxes: a type (error, information, confirmation) that
// sets icon and Czech title, a Czech text and a button set.

#include <QString>

class QWidget;

namespace messages {

enum class Answer { Yes, No, Cancel };

void error(QWidget *parent, const QString &text);
void information(QWidget *parent, const QString &text);
// Yes and No; true for Yes. Esc or closing the box counts as No.
bool confirmYesNo(QWidget *parent, const QString &text);
// Yes, No and Cancel; Esc or closing the box counts as Cancel.
Answer confirmYesNoCancel(QWidget *parent, const QString &text);

// The general error report: the system's text for the operation that failed,
// in an error box.
void reportSystemError(QWidget *parent, const QString &systemText);

} // namespace messages
