// Main-window handlers of the editing aids: the colour picker, the quick
// inserts and the date and time dialog.

#include "app/tform1.h"

void TForm1::setupAids() {}
void TForm1::createForm4() {}
void TForm1::buildColorPicker() {}
void TForm1::openColorPickerForField(int) {}
