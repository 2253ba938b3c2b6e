// db_holder <file> : opens the file exclusively, prints "ready", and keeps it until stdin closes.
// db_holder <file> writes : then writes batches of 20 rows to its Calendar table for ever, each in
// a transaction, saying "begun <n>" inside and "committed <n>" after each, until it is killed.
#include "platform/db/Database.h"

#include <cstdio>
#include <cstring>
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
    if (argc > 2 && std::strcmp(argv[2], "writes") == 0) {
        qv::db::Query insert(db, QStringLiteral("INSERT INTO Calendar (Title, Description) VALUES (?, ?)"));
        for (int batch = 0;; ++batch) {
            db.beginTransaction();
            for (int i = 0; i < 20; ++i) {
                insert.reset();
                insert.bindText(1, QStringLiteral("batch %1").arg(batch));
                insert.bindBlob(2, QByteArray(3000 + 97 * i, char('a' + batch % 26)));
                insert.exec();
                if (i == 10) {
                    std::printf("begun %d\n", batch);
                    std::fflush(stdout);
                }
            }
            db.commit();
            std::printf("committed %d\n", batch);
            std::fflush(stdout);
        }
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
