#pragma once

// Microsoft Cabinet files of one member (the backups), on libgcab. Qt-free: GLib's headers and
// Qt's do not mix in one source file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::cab {

// Bytes done and bytes in all, while a cabinet is written or read.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Why writing a cabinet failed, as far as it decides what the user is told.
enum class Failure {
    None,
    NoRoom,      // the disk (or the user's quota) is full
    ReadOnly,    // no permission to write there, or a read-only file system
    Missing,     // the folder is gone
    InputOutput, // any other failure to read or write
    Check,       // written, but it did not read back as it must
};

// Looks at a cabinet written in full before it gets its name: readablePath opens it. Failure::None
// lets it be named; anything else drops it, with the reason in error.
using Check = std::function<Failure(const std::string& readablePath, std::string& error)>;

// Writes the file at sourcePath, MSZIP-compressed, as the only member memberName of a new cabinet
// at cabPath. The cabinet appears complete and checked or not at all (it is written as an unnamed
// file in its folder and named at the end; where the file system has no unnamed files, under a
// hidden scratch name beside it), and an existing file at cabPath is never replaced. False with a
// reason in error (and its kind in failure) when anything fails.
bool writeSingleFileCabinet(const std::string& cabPath, const std::string& memberName, const std::string& sourcePath,
                            std::string& error, const Progress& progress = {}, const Check& check = {},
                            Failure* failure = nullptr);

// The members' names as stored, in the cabinet's order.
bool listMembers(const std::string& cabPath, std::vector<std::string>& names, std::string& error);

// What a look at a cabinet's own structure finds before anything is extracted.
enum class Verdict {
    Sound,
    Unreadable, // the file cannot be read at all
    NotCabinet, // no cabinet header
    Truncated,  // shorter than its header says, or a block runs past the end
    Checksum,   // a data block's checksum does not match its bytes
    TooLarge,   // a member (or a folder's data) would unpack to more than the bound
};

// Reads the header, the file entries and every data block's checksum. detail says what was found,
// for the log.
Verdict inspect(const std::string& cabPath, std::uint64_t maxMemberBytes, std::string& detail);

// Extracts the cabinet's only member to targetPath. The member's own name never becomes a path:
// the bytes go to targetPath, whose folder must exist. A cabinet with another number of members
// is refused unopened. diskFull, when given, says whether the failure was a lack of room where the
// member goes rather than the cabinet's fault. flush makes the result durable before it is named;
// a copy only looked at and removed needs no flush.
bool extractOnlyMember(const std::string& cabPath, const std::string& targetPath, std::string& error,
                       bool* diskFull = nullptr, bool flush = true);

} // namespace qv::cab
