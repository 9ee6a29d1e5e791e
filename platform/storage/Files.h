#pragma once

#include "base/Result.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Yx {

/// Why a file that its name calls one of `kind`, such as "PLY", cannot be read when it holds something else: "it is
/// not a PLY file".
std::string notAFileOf(std::string_view kind);

/// A text of a file as one line of a message shows it: a line break is written "\\n", a tab "\\t", a carriage return
/// "\\r" and any other control character in hexadecimal, "\\x01".
std::string oneLine(std::string_view text);
/// A word of a file in quotes, as a message shows it: a long one is cut after its first 40 characters, and its control
/// characters are written out as `oneLine` does.
std::string quotedWord(std::string_view word);
/// Why a reader refuses a word where a number belongs, in every reader the same: "\"q\" is not a number".
std::string notANumber(std::string_view word);

/// What every reader says of a file that it refuses, in one form: "in/bad.ply cannot be read: line 9: "q" is not a
/// number." The file is named as the user gave it. The reason is a clause; a leading capital of a sentence's first word
/// is made small, one of a name such as "PLY" stays.
std::string cannotBeRead(const std::filesystem::path& file, std::string_view reason);
/// The same, with the place in the file where the reader found the fault, such as "line 9" or "byte 120".
std::string cannotBeRead(const std::filesystem::path& file, std::string_view place, std::string_view reason);
/// What every writer says of a file that it cannot write, in the same form: "out/a.dxf cannot be written: no space
/// left on device." An empty reason gives the sentence without one.
std::string cannotBeWritten(const std::filesystem::path& file, std::string_view reason);

/// All bytes of a regular file; nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);
/// Why the name leads to no regular file, to follow the name: "was not found", "is a folder", "is a pipe" and so on;
/// empty when it leads to one.
std::string whyNoRegularFile(const std::filesystem::path& file);

/// Where a write of `file` goes: the file that its links lead to, the last of them also when it leads to no file yet.
/// `file` itself when it is no link; nothing for links that go round in a circle. A link's own "." and ".." are taken
/// out of the path, which stays relative where `file` is.
std::optional<std::filesystem::path> followLinks(const std::filesystem::path& file);

/// Writes a temporary file beside `file`, syncs it and renames it, so that at any moment `file` is either the old
/// one or the new one, whole. An old file's permissions are kept, and a link stays a link: the file that it leads to is
/// written, or made where it leads to none. The temporary file
/// is ".NAME.PID.tmp", after the file's name and this process, with NAME cut and a hash of it added where a long name
/// would not leave it room; those that killed processes left of the same file are removed first. The threads of one
/// process take turns with a file.
Result replaceFile(const std::filesystem::path& file, std::span<const std::byte> contents);
/// The same, for a file that is the pieces one after the other.
Result replaceFile(const std::filesystem::path& file, std::span<const std::span<const std::byte>> pieces);

/// A new file for `file` that is written in parts, as `replaceFile` writes one whole: the bytes go into its temporary
/// file, which takes the place of `file` only when `commit` succeeds. Until then, and after any failure or without a
/// commit, `file` stays as it was, and the temporary file is gone when the replacement is. One thread uses it; others
/// that write the same file wait for it to end.
class FileReplacement {
public:
    explicit FileReplacement(const std::filesystem::path& file);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    /// False once anything has failed.
    explicit operator bool() const { return m_failure.empty(); }
    /// Why it failed, in words for the user; empty while it has not.
    const std::string& failure() const { return m_failure; }

    bool write(std::span<const std::byte> bytes);
    /// Puts the whole new file in place, once.
    Result commit();

private:
    class Claim;

    void open();
    void fail(std::string reason);
    void failForErrno();

    const std::filesystem::path m_file;
    std::filesystem::path m_target, m_temporary;
    std::unique_ptr<Claim> m_claim;
    int m_descriptor = -1;
    std::string m_failure;
};

/// Why this thread's latest `replaceFile` failed, in words for the user. Empty if it did not, and once it is taken.
std::string takeWriteFailure();

} // namespace Yx
