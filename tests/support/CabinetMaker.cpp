/*
 * Builds the cabinet in memory from name and content pairs, then writes it over whatever is at the
 * path; ok carries the first failure through to the result.
 */
#include "CabinetMaker.h"

#include <libgcab.h>

namespace qv::test {

bool makeCabinet(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    GCabCabinet* cabinet = gcab_cabinet_new();
    GCabFolder* folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    bool ok = true;
    for (const auto& [name, content] : members) {
        GBytes* bytes = g_bytes_new(content.data(), content.size());
        GCabFile* file = gcab_file_new_with_bytes(name.c_str(), bytes);
        // After a failure the remaining members are no longer added, but their objects are still
        // made and released.
        ok = ok && gcab_folder_add_file(folder, file, FALSE, nullptr, nullptr);
        g_object_unref(file);
        g_bytes_unref(bytes);
    }
    ok = ok && gcab_cabinet_add_folder(cabinet, folder, nullptr);
    GFile* target = g_file_new_for_path(path.c_str());
    GFileOutputStream* out =
        ok ? g_file_replace(target, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr) : nullptr;
    // Closing counts towards the result, because buffered data can still fail to reach the disk
    // there.
    ok = out && gcab_cabinet_write_simple(cabinet, G_OUTPUT_STREAM(out), nullptr, nullptr, nullptr, nullptr) &&
         g_output_stream_close(G_OUTPUT_STREAM(out), nullptr, nullptr);
    if (out)
        g_object_unref(out);
    g_object_unref(target);
    g_object_unref(folder);
    g_object_unref(cabinet);
    return ok;
}

} // namespace qv::test
