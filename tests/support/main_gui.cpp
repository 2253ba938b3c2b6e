/*
 * Runs the linked tests under a QApplication, which widgets need.
 */
#include "ThreadsEnd.h"

#include <QApplication>

int main(int argc, char** argv) {
    return qv::test::runAllTests<QApplication>(argc, argv);
}
