// db_holder <file> : opens the file exclusively, prints "ready", and keeps it until stdin closes.
#include "platform/db/Database.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    qv::db::Connection db;
    try {
        db.open(QString::fromLocal8Bit(argv[1]), qv::db::OpenMode::Exclusive);
    } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
