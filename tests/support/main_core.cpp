/*
 * Runs the linked tests under a QCoreApplication, without widgets.
 */
#include "ThreadsEnd.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    return qv::test::runAllTests<QCoreApplication>(argc, argv);
}
