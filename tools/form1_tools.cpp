// Main-window handlers of the templates and tools: the template menu, the
// browser preview and the About box.

#include "app/tform1.h"

void TForm1::setupTools() {}
void TForm1::createForm3() {}
void TForm1::buildTemplateMenu() {}
void TForm1::Oprogramu1Click() {}
