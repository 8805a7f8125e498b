#pragma once

// Why a file could not be written, in the person's words, and whether
// trying again can help. A full disk, a name the file system refuses
// (fusefat takes only plain ASCII names, Windows refuses "a:b") or a
// folder without write permission stays so for every picture; only a
// file another program holds open for a moment (a virus scanner, a sync
// client) or a passing input/output error is worth another try.

#include <QString>

#include <cstdint>

namespace corvina::net {

enum class WriteFault : std::uint8_t {
    None,
    DiskFull,      // 磁盘已满
    NameRefused,   // 文件名不被文件系统接受
    NoPermission,  // 没有写入权限
    ReadOnlyDisk,  // 磁盘为只读
    FolderMissing, // 保存文件夹不存在
    NameTooLong,   // 文件名或路径过长
    Busy,          // 文件被其他程序占用
    Io,            // 磁盘读写出错
    Other,         // 写入文件失败, with the system's words
};

// What failed: making the file, writing its bytes, or renaming it over the target.
enum class WriteStage { Create, Write, Rename };

// The cause's words ("磁盘已满", ...); empty for None and Other.
QString WriteFaultText(WriteFault fault);
// "写入文件失败：磁盘已满" (only "写入文件失败" for an unknown cause).
QString WriteFailureText(WriteFault fault);
// Whether another try can end otherwise.
bool RetryCanHelp(WriteFault fault);

// The calling thread's last system error (errno, or GetLastError on
// Windows); read at once after the call that failed.
int LastSystemError();

// The cause of a failed write from the system's error code. folder is the
// folder the file goes into: some file systems give one code for several
// causes (fusefat answers EPERM for a refused name, a full disk and a
// read-only folder alike), and then a look at the folder tells them apart
// (its free space; whether a plain ASCII name can be made there).
WriteFault ClassifyWriteFailure(int systemError, WriteStage stage, const QString& folder);

} // namespace corvina::net
