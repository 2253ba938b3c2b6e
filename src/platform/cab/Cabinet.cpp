/*
 * Packs one file into a cabinet, lists a cabinet's members, takes out its only member and checks a
 * cabinet's structure. Packing, listing and extraction go through libgcab, while the check reads
 * the bytes itself and never decompresses them. Both packing and extraction build their result in
 * the target's folder and give it the final name only once it is complete. They differ at that
 * last step: a new cabinet never replaces an existing file, whereas an extracted file does.
 * Problems come back as a return value with a text, not as exceptions of this code's own.
 */
#include "platform/cab/Cabinet.h"

#include <libgcab.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::cab {
namespace {

// Owns one reference and gives it up at the end of the scope; null is allowed. Copying is ruled
// out because two holders would release the same reference twice. Pointers that are merely
// borrowed from a library call must not be put in here.
template <typename T> struct GObjectRef {
    T* p = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* object) : p(object) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef() {
        if (p)
            g_object_unref(p);
    }
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Starts at null, as GLib demands of an error slot. Once a call has filled it, it must not be
// handed to another call.
struct ErrorHolder {
    GError* e = nullptr;
    ~ErrorHolder() {
        if (e)
            g_error_free(e);
    }
    // Works without an error too: the result is then just the given text.
    std::string text(const char* what) const {
        return std::string(what) + (e && e->message ? std::string(": ") + e->message : std::string());
    }
};

// "/a/b.cab" gives "/a", "b.cab" gives "." and "/b.cab" gives "/"; without the case for the root,
// the last would give an empty path.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads errno when called, so nothing that may change it can come between the failed call and this
// one.
std::string errnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// A used-up quota and a file over the size limit count as no room, just like a full disk.
Failure failureOf(int e) {
    switch (e) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Failure::NoRoom;
    case EACCES:
    case EPERM:
    case EROFS:
        return Failure::ReadOnly;
    case ENOENT:
    case ENOTDIR:
        return Failure::Missing;
    default:
        return Failure::InputOutput;
    }
}

// The codes have a meaning only within their domain; the same number from another domain is a
// different error, so those all become InputOutput.
Failure failureOf(const GError* e) {
    if (!e || e->domain != G_IO_ERROR)
        return Failure::InputOutput;
    switch (e->code) {
    case G_IO_ERROR_NO_SPACE:
        return Failure::NoRoom;
    case G_IO_ERROR_PERMISSION_DENIED:
    case G_IO_ERROR_READ_ONLY:
        return Failure::ReadOnly;
    case G_IO_ERROR_NOT_FOUND:
        return Failure::Missing;
    default:
        return Failure::InputOutput;
    }
}

// Moves from to to unless to exists; both in one folder, so the move is atomic.
bool renameNoReplace(const std::string& from, const std::string& to) {
    // The kernel checks the target name and moves the file in one step, so no other file can slip
    // in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only the answers that mean "not supported here" lead on to the next way. An existing target
    // (EEXIST) ends the attempt with errno kept for the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // Nor hard links (FAT, exFAT, many FUSE file systems): the name is taken first by an empty file
    // of our own, which only then is replaced, so a file that another made meanwhile is never hit.
    const int placeholder = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (placeholder < 0)
        return false;
    ::close(placeholder);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // The unlink may overwrite errno, and the caller builds its message from the failed rename.
    const int e = errno;
    ::unlink(to.c_str());
    errno = e;
    return false;
}

// A fresh read-only descriptor is enough, since fsync flushes the file's data no matter which
// descriptor wrote it.
bool syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Flushing the folder makes the new name itself last through a power cut. A failure is not
// reported, because the file is already in place by then.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct ProgressData {
    const Progress* progress;
};

// Negative sizes become 0, since the conversion to unsigned would turn -1 into a huge number. Both
// a null pointer and an empty function are accepted as no progress wanted.
void onProgress(goffset current, goffset total, gpointer data) {
    const auto* p = static_cast<ProgressData*>(data);
    if (p->progress && *p->progress)
        (*p->progress)(std::uint64_t(current < 0 ? 0 : current), std::uint64_t(total < 0 ? 0 : total));
}

// A loaded cabinet; its input stream stays open for the extraction.
struct Loaded {
    GObjectRef<GCabCabinet> cabinet;
    GObjectRef<GFileInputStream> stream;
};

// Expects an empty holder: the pointers are set directly, so a reference already in it would be
// lost. On failure the holder may be partly filled, and its destructor cleans up.
bool load(const std::string& cabPath, Loaded& loaded, std::string& error) {
    GObjectRef<GFile> file(g_file_new_for_path(cabPath.c_str()));
    ErrorHolder err;
    loaded.stream.p = g_file_read(file.get(), nullptr, &err.e);
    if (!loaded.stream) {
        error = err.text("Cannot read the cabinet");
        return false;
    }
    loaded.cabinet.p = gcab_cabinet_new();
    if (!gcab_cabinet_load(loaded.cabinet.get(), G_INPUT_STREAM(loaded.stream.get()), nullptr, &err.e)) {
        error = err.text("Not a readable cabinet");
        return false;
    }
    return true;
}

// The pointers are borrowed from the cabinet and are valid only as long as it lives. The list's
// nodes belong to the caller and are freed, the files in them are not.
std::vector<GCabFile*> filesOf(GCabCabinet* cabinet) {
    std::vector<GCabFile*> files;
    GPtrArray* folders = gcab_cabinet_get_folders(cabinet);
    for (guint i = 0; folders && i < folders->len; ++i) {
        GSList* list = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(folders, i)));
        for (GSList* l = list; l; l = l->next)
            files.push_back(GCAB_FILE(l->data));
        g_slist_free(list);
    }
    return files;
}

// Called by the library for each member before it is written. The path stored in the cabinet is
// replaced by the given name, and TRUE lets the extraction go on.
gboolean renameMember(GCabFile* file, gpointer name) {
    gcab_file_set_extract_name(file, static_cast<const char*>(name));
    return TRUE;
}

} // namespace

bool writeSingleFileCabinet(const std::string& cabPath, const std::string& memberName, const std::string& sourcePath,
                            std::string& error, const Progress& progress, const Check& check, Failure* failure) {
    Failure unasked = Failure::None;
    // Later steps can set the reason without asking whether the caller wanted it.
    Failure& why = failure ? *failure : unasked;
    why = Failure::None;
    struct stat st {};
    if (::stat(sourcePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = failureOf(errno);
        error = errnoText("Cannot read", sourcePath);
        return false;
    }
    const std::string folder = folderOf(cabPath);
    // An unnamed file in the folder: a crash leaves nothing behind, and the cabinet gets its name
    // only once complete. File systems without unnamed files get a scratch name that the program
    // sweeps later.
    std::string scratch;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        scratch = folder + "/." + baseOf(cabPath) + ".XXXXXX";
        // The six X are filled in within the string itself, so scratch then holds the real name,
        // for "/a/b.cab" something like "/a/.b.cab." and six characters. From here on, a non-empty
        // scratch also tells that the file has a name to move or remove.
        fd = ::mkstemp(scratch.data());
        if (fd < 0) {
            why = failureOf(errno);
            error = errnoText("Cannot create a file in", folder);
            return false;
        }
        ::fchmod(fd, 0600);
    }

    // Becomes true only after the last step below has succeeded. The inner scope releases the
    // library's objects and the stream before the file is named.
    bool ok = false;
    {
        GObjectRef<GFile> source(g_file_new_for_path(sourcePath.c_str()));
        GObjectRef<GCabFile> member(gcab_file_new_with_file(memberName.c_str(), source.get()));
        GObjectRef<GCabFolder> cabFolder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
        GObjectRef<GCabCabinet> cabinet(gcab_cabinet_new());
        ErrorHolder err;
        if (!gcab_folder_add_file(cabFolder.get(), member.get(), FALSE, nullptr, &err.e)) {
            why = failureOf(err.e);
            error = err.text("Cannot add the file to the cabinet");
        } else {
            // The member carries the source's modification time, not the time of packing.
            GDateTime* modified = g_date_time_new_from_unix_local(st.st_mtime);
            gcab_file_set_date_time(member.get(), modified);
            g_date_time_unref(modified);
            if (!gcab_cabinet_add_folder(cabinet.get(), cabFolder.get(), &err.e)) {
                why = failureOf(err.e);
                error = err.text("Cannot build the cabinet");
            } else {
                // Straight into the file we made, through a stream of its own on it (through /proc
                // for an unnamed one). The writer seeks back to patch the header once the data is
                // out, so the stream must be the file itself: a buffer between them loses the bytes
                // it still holds when the seek passes by it.
                const std::string self = scratch.empty() ? "/proc/self/fd/" + std::to_string(fd) : scratch;
                GObjectRef<GFile> target(g_file_new_for_path(self.c_str()));
                GObjectRef<GFileIOStream> file(g_file_open_readwrite(target.get(), nullptr, &err.e));
                GOutputStream* out = file ? g_io_stream_get_output_stream(G_IO_STREAM(file.get())) : nullptr;
                ProgressData data{&progress};
                // The order is fixed: write, close, flush, check. Closing brings out late write
                // errors and hands over what the stream still holds, so the flush after it covers
                // the whole cabinet.
                if (!out) {
                    why = failureOf(err.e);
                    error = err.text("Cannot write the cabinet");
                } else if (!gcab_cabinet_write(cabinet.get(), out, nullptr, onProgress, &data, nullptr, &err.e)) {
                    why = failureOf(err.e);
                    error = err.text("Cannot write the cabinet");
                } else if (!g_io_stream_close(G_IO_STREAM(file.get()), nullptr, &err.e)) {
                    why = failureOf(err.e);
                    error = err.text("Cannot finish the cabinet");
                } else if (::fsync(fd) != 0) {
                    why = failureOf(errno);
                    error = errnoText("Cannot flush the cabinet for", cabPath);
                } else if (check) {
                    // The check reads the finished file before it has its final name, so a
                    // rejected cabinet never appears under cabPath. The check supplies the error
                    // text itself.
                    why = check(self, error);
                    ok = why == Failure::None;
                } else {
                    ok = true;
                }
            }
        }
    }
    if (ok) {
        if (scratch.empty()) {
            // A link fails on an existing name, so nothing is ever replaced.
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW makes the new name point to
            // the open file instead of to that link.
            ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, cabPath.c_str(), AT_SYMLINK_FOLLOW) == 0;
        } else {
            ok = renameNoReplace(scratch, cabPath);
        }
        if (!ok) {
            // errno still comes from the failed naming step, as nothing runs in between.
            why = failureOf(errno);
            error = errnoText("Cannot name the cabinet", cabPath);
        }
    }
    ::close(fd);
    // An unnamed file vanishes with its last descriptor, so only a scratch file has to be removed.
    if (!ok) {
        if (!scratch.empty())
            ::unlink(scratch.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

namespace {

// A file read by position; a read that comes short means the file ends there.
class PositionReader {
public:
    explicit PositionReader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        // The size is taken once, on opening. It stays 0 if it can't be found out, and every read
        // of at least one byte then fails.
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
            m_size = std::uint64_t(st.st_size);
    }
    ~PositionReader() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    PositionReader(const PositionReader&) = delete;
    PositionReader& operator=(const PositionReader&) = delete;
    bool ok() const { return m_fd >= 0; }
    std::uint64_t size() const { return m_size; }
    bool read(std::uint64_t at, void* to, std::size_t n) const {
        // Compared by subtraction because at + n could overflow. With 100 bytes, a read of 20 at
        // 90 fails, since only 10 are left.
        if (at > m_size || n > m_size - at)
            return false;
        auto* p = static_cast<unsigned char*>(to);
        // pread may deliver less than asked for, so it is repeated until all n bytes are there; an
        // error or an early end gives false.
        while (n > 0) {
            const ssize_t got = ::pread(m_fd, p, n, off_t(at));
            if (got <= 0)
                return false;
            p += got;
            at += std::uint64_t(got);
            n -= std::size_t(got);
        }
        return true;
    }

private:
    int m_fd;
    std::uint64_t m_size = 0;
};

std::uint32_t le32(const unsigned char* p) {
    // The bytes 78 56 34 12 give 0x12345678. Each is widened before the shift, so a high top byte
    // can't run into the sign bit of an int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// The cabinet format's block checksum: little-endian words folded by XOR, the odd tail bytes taken
// high first.
std::uint32_t blockChecksum(const unsigned char* p, std::size_t n, std::uint32_t seed) {
    // The seed lets one sum run over separate pieces: inspect sums the packed data first and
    // passes the result on for the four bytes of block sizes.
    std::uint32_t sum = seed;
    for (std::size_t words = n / 4; words > 0; --words, p += 4)
        sum ^= le32(p);
    // The tail bytes 01 02 03 give 0x010203, where a little-endian reading would give 0x030201.
    std::uint32_t tail = 0;
    switch (n % 4) {
    case 3:
        tail |= std::uint32_t(*p++) << 16;
        [[fallthrough]];
    case 2:
        tail |= std::uint32_t(*p++) << 8;
        [[fallthrough]];
    case 1:
        tail |= std::uint32_t(*p++);
        break;
    default:
        break;
    }
    return sum ^ tail;
}

// Skips a zero-terminated name; false when the file ends inside it.
bool skipName(const PositionReader& in, std::uint64_t& at) {
    // Starts as non-zero so that the loop is entered. At most 256 bytes are read, the zero
    // included; a name without a zero in that span also gives false. On success at stands just
    // behind the zero.
    unsigned char c = 1;
    for (int i = 0; i < 256 && c != 0; ++i, ++at)
        if (!in.read(at, &c, 1))
            return false;
    return c == 0;
}

} // namespace

// Goes through header, file list, folder list and data blocks in turn and returns the first
// problem found. The limit is applied to each member's stated size and to the total each folder's
// blocks say they unpack to. Since nothing is decompressed, a Sound verdict says that the
// structure and the checksums that could be tested hold, not that the data will unpack.
Verdict inspect(const std::string& cabPath, std::uint64_t maxMemberBytes, std::string& detail) {
    PositionReader in(cabPath);
    if (!in.ok()) {
        detail = errnoText("Cannot read", cabPath);
        return Verdict::Unreadable;
    }
    unsigned char h[36];
    // The signature is read on its own first, so a short file that begins with it counts as
    // truncated, and any other as no cabinet.
    if (!in.read(0, h, 4) || std::memcmp(h, "MSCF", 4) != 0) {
        detail = "no cabinet header";
        return Verdict::NotCabinet;
    }
    const auto truncated = [&](const std::string& where) {
        detail = "the file ends inside " + where + " (" + std::to_string(in.size()) + " bytes)";
        return Verdict::Truncated;
    };
    if (!in.read(0, h, sizeof h))
        return truncated("the header");
    const std::uint32_t cabinetBytes = le32(h + 8);
    const std::uint32_t filesAt = le32(h + 16);
    const unsigned folders = le16(h + 26), files = le16(h + 28), flags = le16(h + 30);
    // Only a file shorter than stated is refused; extra bytes behind the cabinet are accepted.
    if (in.size() < cabinetBytes) {
        detail = "the header gives " + std::to_string(cabinetBytes) + " bytes, the file has " +
                 std::to_string(in.size());
        return Verdict::Truncated;
    }
    std::uint64_t at = sizeof h;
    unsigned folderReserve = 0, dataReserve = 0;
    // The optional reserve sizes move everything behind them. With 20 reserved header bytes, at
    // goes from 36 to 36 + 4 + 20 = 60, and the other two sizes widen each folder entry and each
    // block header.
    if (flags & 0x4) {
        unsigned char r[4];
        if (!in.read(at, r, sizeof r))
            return truncated("the header");
        at += sizeof r + le16(r);
        folderReserve = r[2];
        dataReserve = r[3];
    }
    // Each of these flags, for a previous and a next cabinet, adds two names ahead of the folder
    // list. They are skipped so that at ends up on the first folder entry.
    for (unsigned mask : {0x1u, 0x2u})
        if ((flags & mask) && !(skipName(in, at) && skipName(in, at)))
            return truncated("the header");

    // The file list is found through its own offset from the header, so at keeps its place at the
    // folder list.
    std::uint64_t fileAt = filesAt;
    for (unsigned i = 0; i < files; ++i) {
        unsigned char f[16];
        if (!in.read(fileAt, f, sizeof f))
            return truncated("the list of files");
        if (le32(f) > maxMemberBytes) {
            detail = "a member of " + std::to_string(le32(f)) + " bytes";
            return Verdict::TooLarge;
        }
        fileAt += sizeof f;
        if (!skipName(in, fileAt))
            return truncated("the list of files");
    }

    std::vector<unsigned char> block;
    for (unsigned i = 0; i < folders; ++i, at += 8 + folderReserve) {
        unsigned char f[8];
        if (!in.read(at, f, sizeof f))
            return truncated("the list of folders");
        // Held in 64 bits, so that adding block sizes to a high offset can't wrap round to the
        // start of the file.
        std::uint64_t dataAt = le32(f);
        std::uint64_t unpacked = 0;
        for (unsigned b = 0, blocks = le16(f + 4); b < blocks; ++b) {
            unsigned char d[8];
            if (!in.read(dataAt, d, sizeof d))
                return truncated("data block " + std::to_string(b));
            const std::uint32_t sum = le32(d);
            const std::size_t packed = le16(d + 4);
            // The total is tested before the block's data is read. With a limit of 40000, two
            // blocks of 32768 each stop at the second, when the total reaches 65536.
            unpacked += le16(d + 6);
            if (unpacked > maxMemberBytes) {
                detail = "folder " + std::to_string(i) + " unpacks to more than " + std::to_string(maxMemberBytes) +
                         " bytes";
                return Verdict::TooLarge;
            }
            dataAt += sizeof d + dataReserve;
            // The packed size is a 16-bit value, so the shared buffer never needs more than 65535
            // bytes.
            block.resize(packed);
            if (!in.read(dataAt, block.data(), packed))
                return truncated("data block " + std::to_string(b));
            // No sum stored (0), or one over reserved bytes we do not know how to weigh: nothing to check.
            if (sum != 0 && dataReserve == 0 && blockChecksum(d + 4, 4, blockChecksum(block.data(), packed, 0)) != sum) {
                detail = "data block " + std::to_string(b) + " of folder " + std::to_string(i) + " has a wrong checksum";
                return Verdict::Checksum;
            }
            dataAt += packed;
        }
    }
    return Verdict::Sound;
}

bool listMembers(const std::string& cabPath, std::vector<std::string>& names, std::string& error) {
    // Emptied first, so a cabinet that can't be loaded leaves no names from an earlier call.
    names.clear();
    Loaded loaded;
    if (!load(cabPath, loaded, error))
        return false;
    for (GCabFile* f : filesOf(loaded.cabinet.get())) {
        const char* name = gcab_file_get_name(f);
        // A member without a name still adds an empty entry, which keeps the count right.
        names.emplace_back(name ? name : "");
    }
    return true;
}

bool extractOnlyMember(const std::string& cabPath, const std::string& targetPath, std::string& error, bool* diskFull,
                       bool flush) {
    bool unasked = false;
    bool& noRoom = diskFull ? *diskFull : unasked;
    noRoom = false;
    auto full = [](int e) { return e == ENOSPC || e == EDQUOT; };
    Loaded loaded;
    if (!load(cabPath, loaded, error))
        return false;
    // With more members, renameMember would give all of them the same file name.
    if (filesOf(loaded.cabinet.get()).size() != 1) {
        error = "The cabinet does not hold exactly one file";
        return false;
    }
    // A fresh private folder of ours; the member is written there under our own name only.
    std::string folder = folderOf(targetPath) + "/.extract-XXXXXX";
    // The folder lies beside the target, so the final rename stays within one file system.
    if (!::mkdtemp(folder.data())) {
        noRoom = full(errno);
        error = errnoText("Cannot create a folder in", folderOf(targetPath));
        return false;
    }
    static char kMember[] = "member";
    const std::string extracted = folder + "/" + kMember;
    // Set only after extraction, access rights, the flush if asked for, and the rename. The flush
    // comes before the rename, so the target name does not get to stand for data that is not yet
    // on the disk.
    bool ok = false;
    {
        GObjectRef<GFile> dir(g_file_new_for_path(folder.c_str()));
        ErrorHolder err;
        if (!gcab_cabinet_extract_simple(loaded.cabinet.get(), dir.get(), renameMember, kMember, nullptr, &err.e)) {
            noRoom = g_error_matches(err.e, G_IO_ERROR, G_IO_ERROR_NO_SPACE);
            error = err.text("Cannot extract the cabinet");
        } else if (::chmod(extracted.c_str(), 0600) != 0 || (flush && !syncFile(extracted))) {
            noRoom = full(errno);
            error = errnoText("Cannot read back", extracted);
        } else if (::rename(extracted.c_str(), targetPath.c_str()) != 0) {
            // The rename replaces an existing target in one step; if it fails, the old file is
            // still there.
            error = errnoText("Cannot move the extracted file to", targetPath);
        } else {
            ok = true;
        }
    }
    ::unlink(extracted.c_str());
    ::rmdir(folder.c_str());
    // The cleanup above runs in both cases. After a success the member has moved away, so the
    // unlink finds nothing and the empty folder is removed.
    return ok;
}

} // namespace qv::cab
