/*
 * Starts a test program on a QCoreApplication, which has no widget support.
 */
#include "TestMain.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    return runTestProgram<QCoreApplication>(argc, argv);
}
