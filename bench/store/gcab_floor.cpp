// libgcab writing one file into a cabinet and nothing else: the floor of a backup.
#include <libgcab.h>

#include <string>

bool gcabFloor(const std::string& source, const std::string& cabinetPath) {
    GFile* in = g_file_new_for_path(source.c_str());
    GCabFile* member = gcab_file_new_with_file("calendar.qvd", in);
    GCabFolder* folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    GCabCabinet* cabinet = gcab_cabinet_new();
    GFile* out = g_file_new_for_path(cabinetPath.c_str());
    GFileOutputStream* stream = g_file_replace(out, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr);
    const bool ok = stream && gcab_folder_add_file(folder, member, FALSE, nullptr, nullptr) &&
                    gcab_cabinet_add_folder(cabinet, folder, nullptr) &&
                    gcab_cabinet_write_simple(cabinet, G_OUTPUT_STREAM(stream), nullptr, nullptr, nullptr, nullptr) &&
                    g_output_stream_close(G_OUTPUT_STREAM(stream), nullptr, nullptr);
    if (stream)
        g_object_unref(stream);
    g_object_unref(out);
    g_object_unref(cabinet);
    g_object_unref(folder);
    g_object_unref(member);
    g_object_unref(in);
    return ok;
}
