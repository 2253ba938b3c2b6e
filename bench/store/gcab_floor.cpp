// The floor of a backup through the libraries alone: SQLite's own backup copies the calendar to a
// scratch file, and libgcab writes that file into a cabinet. Nothing else: no check, no flush.
#include <libgcab.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <string>

namespace {

// Copies the main database of source into a fresh file at target. Any earlier target is deleted
// first, and the result of that is ignored because usually there is nothing to delete.
bool sqliteCopy(const std::string& source, const std::string& target) {
    std::remove(target.c_str());
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    bool ok = sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(target.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        // A page count of -1 copies all remaining pages in one step, so only SQLITE_DONE is
        // success; a busy or locked source fails at once, with no retry.
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        if (backup)
            sqlite3_backup_finish(backup);
    }
    // Both closes run on every path: a failed open can still leave a handle to free, and closing a
    // null one does nothing.
    sqlite3_close(to);
    sqlite3_close(from);
    return ok;
}

} // namespace

bool gcabFloor(const std::string& source, const std::string& scratch, const std::string& cabinetPath) {
    if (!sqliteCopy(source, scratch))
        return false;
    GFile* in = g_file_new_for_path(scratch.c_str());
    GCabFile* member = gcab_file_new_with_file("calendar.qvd", in);
    GCabFolder* folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    GCabCabinet* cabinet = gcab_cabinet_new();
    GFile* out = g_file_new_for_path(cabinetPath.c_str());
    GFileOutputStream* stream = g_file_replace(out, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr);
    // The chain stops at the first failure. The close counts too, since g_file_replace may put the
    // new file in place only then.
    const bool ok = stream && gcab_folder_add_file(folder, member, FALSE, nullptr, nullptr) &&
                    gcab_cabinet_add_folder(cabinet, folder, nullptr) &&
                    gcab_cabinet_write_simple(cabinet, G_OUTPUT_STREAM(stream), nullptr, nullptr, nullptr, nullptr) &&
                    g_output_stream_close(G_OUTPUT_STREAM(stream), nullptr, nullptr);
    // g_object_unref does not take null, and the stream is null when the target could not be
    // opened.
    if (stream)
        g_object_unref(stream);
    g_object_unref(out);
    g_object_unref(cabinet);
    g_object_unref(folder);
    g_object_unref(member);
    g_object_unref(in);
    return ok;
}
