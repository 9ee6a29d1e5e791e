/*
 * Supplies the test program's entry point through a macro from the support code.
 */
#include "support/QtMain.h"

YX_QT_TEST_MAIN()
