// Must not compile: the core library takes no window-system header.
#include <QtWidgets/QWidget>
