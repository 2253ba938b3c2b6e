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

// Writes the file at sourcePath, MSZIP-compressed, as the only member memberName of a new cabinet
// at cabPath. The cabinet appears complete or not at all (it is written as an unnamed file in its
// folder and named at the end; where the file system has no unnamed files, under a hidden scratch
// name beside it), and an existing file at cabPath is never replaced. False with a reason in error
// when anything fails.
bool writeSingleFileCabinet(const std::string& cabPath, const std::string& memberName, const std::string& sourcePath,
                            std::string& error, const Progress& progress = {});

// The members' names as stored, in the cabinet's order.
bool listMembers(const std::string& cabPath, std::vector<std::string>& names, std::string& error);

// Extracts the cabinet's only member to targetPath. The member's own name never becomes a path:
// the bytes go to targetPath, whose folder must exist. A cabinet with another number of members
// is refused unopened.
bool extractOnlyMember(const std::string& cabPath, const std::string& targetPath, std::string& error);

} // namespace qv::cab
