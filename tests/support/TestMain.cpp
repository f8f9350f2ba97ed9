/*
 * Starts a test program on a QApplication, so its tests can use widgets.
 */
#include "TestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return runTestProgram<QApplication>(argc, argv);
}
