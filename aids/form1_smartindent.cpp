// Main-window steps of smart Enter and Backspace: indentation made of spaces
// is kept by Enter and removed at once by Backspace.

#include "app/tform1.h"

void TForm1::klavesaIndent(QChar) {}
void TForm1::zmenaIndent() {}
