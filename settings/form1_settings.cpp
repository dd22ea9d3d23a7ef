// Main-window handlers of the settings and navigation: the settings file, the
// Options dialog, the recent files and the left file panel.

#include "app/tform1.h"

void TForm1::setupSettings() {}
void TForm1::createForm5() {}
void TForm1::LoadSettings() {}
void TForm1::restoreLeftPanel() {}
void TForm1::reopenDocuments() {}
void TForm1::readSmartEnter() {}
void TForm1::HistoryAdd(const QString &) {}
void TForm1::appendToReopenList(const QString &) {}
void TForm1::resetReopenList() {}
void TForm1::refreshFileList() {}
void TForm1::applyFileMask() {}
void TForm1::FormClose() {}
