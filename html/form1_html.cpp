// Main-window handlers of the HTML element assistance: the element database,
// the tag pick list and the element dialog.

#include "app/tform1.h"

void TForm1::setupHtml() {}
void TForm1::createForm2() {}
void TForm1::openElementDatabase() {}
void TForm1::klavesaPickList(QChar) {}
bool TForm1::setElementDialogField(int, const QString &) { return false; }
