/*
 * Prepares a file system by running system tools in turn and mounts it on a folder under scratch.
 * Each step reports through a string in which empty means success; the string lands in m_why, so
 * the first failure stops the later steps and becomes the reason a caller can read. The destructor
 * undoes what was set up. SetFolderFlags stands apart and works on a folder through ioctl.
 */
#include "MountedImage.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "RunProgram.h"
#include "Unprivileged.h"

namespace velloquin {

namespace {

// 8 << 20 is 8,388,608 bytes (8 MiB).
constexpr std::uintmax_t kImageBytes = std::uintmax_t{8} << 20;

// Runs a system tool; "" when it succeeded, else what went wrong. out receives its output.
std::string runTool(const std::vector<std::string>& command, std::string* out = nullptr) {
    // RunProgram throws when a tool cannot start, for one because it is not installed. Caught
    // here, that becomes a reason like any other failure, and it does not escape from the
    // destructor, which also runs tools.
    try {
        const std::vector<std::string> args(command.begin() + 1, command.end());
        const ProgramResult result = RunProgram(command.front(), args);
        if (out != nullptr) {
            *out = result.out;
        }
        return result.status == 0 ? "" : command.front() + " failed: " + result.err;
    } catch (const std::runtime_error& error) {
        return command.front() + " cannot start: " + error.what();
    }
}

constexpr const char* kSftpServer = "/usr/lib/openssh/sftp-server";

// Mounts scratch/served on scratch/mnt through sshfs, with sftp-server run in place of ssh, so
// that no ssh server or key is needed; "" when mounted, else why not.
std::string serveThroughSshfs(const std::filesystem::path& scratch) {
    if (!std::filesystem::exists(kSftpServer)) {
        return std::string(kSftpServer) + " is not installed (openssh-sftp-server)";
    }
    const std::filesystem::path served = scratch / "served";
    const std::filesystem::path ssh = scratch / "ssh";
    std::filesystem::create_directory(served);
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run. It passes none of its own arguments on, so the ssh options and host name that
    // sshfs adds have no effect.
    std::ofstream(ssh) << "#!/bin/sh\nexec " << kSftpServer << "\n";
    std::filesystem::permissions(ssh, std::filesystem::perms::owner_all);
    return runTool({"sshfs", "-o", "ssh_command=" + ssh.string(), "localhost:" + served.string(),
                    (scratch / "mnt").string()});
}

}  // namespace

MountedImage::MountedImage(ImageKind kind, const std::filesystem::path& scratch)
    : m_folder(scratch / "mnt") {
    // Returns before anything is created; with m_why set and m_loopDevice empty, the destructor
    // has nothing to undo.
    if (!RunningAsRoot()) {
        m_why = "mounting an image needs root (loop devices, /dev/fuse)";
        return;
    }
    const std::filesystem::path image = scratch / "image";
    // resize_file needs an existing file, so an empty one is made first.
    std::ofstream(image, std::ios::binary).close();
    std::filesystem::resize_file(image, kImageBytes);
    std::filesystem::create_directory(m_folder);
    mount(kind, image);
}

void MountedImage::mount(ImageKind kind, const std::filesystem::path& image) {
    switch (kind) {
        case ImageKind::Ext4:
            m_why = runTool({"mkfs.ext4", "-q", "-F", image});
            if (m_why.empty()) {
                m_why = runTool({"mount", "-o", "loop", image, m_folder});
            }
            break;
        case ImageKind::FuseFat:
            m_why = runTool({"mkfs.fat", image});
            if (m_why.empty()) {
                m_why = runTool({"fusefat", "-o", "rw+", image, m_folder});
            }
            break;
        case ImageKind::FuseExfat:
            // exfat-fuse mounts block devices only.
            m_why = runTool({"mkfs.exfat", image});
            if (m_why.empty()) {
                m_why = runTool({"losetup", "--find", "--show", image}, &m_loopDevice);
                // losetup prints the device with a line end, say "/dev/loop3\n"; left in, it would
                // become part of the name given to the mount and detach commands.
                while (!m_loopDevice.empty() && m_loopDevice.back() == '\n') {
                    m_loopDevice.pop_back();
                }
            }
            if (m_why.empty()) {
                m_why = runTool({"mount.exfat-fuse", m_loopDevice, m_folder});
            }
            break;
        case ImageKind::Ntfs3g:
            m_why = runTool({"mkntfs", "-F", "-f", "-q", image});
            if (m_why.empty()) {
                m_why = runTool({"ntfs-3g", image, m_folder});
            }
            break;
        case ImageKind::Sshfs:
            // The parent of the image path is scratch again; the image itself plays no part here.
            m_why = serveThroughSshfs(image.parent_path());
            break;
    }
}

MountedImage::~MountedImage() {
    // Unmounting comes first, because a loop device stays in use while its file system is mounted.
    // The detach has its own condition, so it also runs when the device was attached but the mount
    // failed.
    if (mounted()) {
        runTool({"umount", m_folder});
    }
    if (!m_loopDevice.empty()) {
        runTool({"losetup", "--detach", m_loopDevice});
    }
}

bool SetFolderFlags(const std::string& folder, bool appendOnly, bool immutable) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set) {
        // Both flags are cleared before the wanted ones are added, so passing false twice lifts
        // them, while the folder's other flags, read above, are kept.
        flags &= ~(FS_APPEND_FL | FS_IMMUTABLE_FL);
        flags |= (appendOnly ? FS_APPEND_FL : 0) | (immutable ? FS_IMMUTABLE_FL : 0);
        set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return set;
}

}  // namespace velloquin
