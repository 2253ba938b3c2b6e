// Build-time tool: makes an empty database file from one or more schema files.
//   qv_makedb <output> <schema.sql>...
// The file is written beside the output and renamed into place, so a failed run leaves no half file.
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output> <schema.sql>...\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".part";
    std::remove(tmp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: cannot create %s\n", argv[0], tmp.c_str());
        return 1;
    }
    int status = 0;
    for (int i = 2; i < argc && status == 0; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            status = 1;
            break;
        }
        std::stringstream sql;
        sql << in.rdbuf();
        char* error = nullptr;
        if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[i], error ? error : "failed");
            sqlite3_free(error);
            status = 1;
        }
    }
    if (status == 0 && sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK)
        status = 1;
    sqlite3_close(db);
    if (status == 0 && std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out.c_str());
        status = 1;
    }
    if (status != 0)
        std::remove(tmp.c_str());
    return status;
}
