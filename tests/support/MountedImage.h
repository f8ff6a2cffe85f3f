#pragma once

// A small file system mounted for one test from an image file, to meet the file systems players
// save to: ext4 (whose folders can be made append-only or immutable), FAT through fusefat and
// exFAT through exfat-fuse (FUSE file systems that cannot hold a file's mode, with exFAT's names
// compared without regard to case), NTFS through ntfs-3g (a dual-boot player's Windows drive,
// keeping Windows' attributes); and a folder served through sshfs (which numbers names,
// not files), by OpenSSH's sftp-server run in place of ssh. Mounting needs root (loop devices,
// /dev/fuse); elsewhere, or where a tool is missing, the image says why it is not mounted and the
// test skips.

#include <filesystem>
#include <string>

namespace velloquin {

enum class ImageKind { Ext4, FuseFat, FuseExfat, Ntfs3g, Sshfs };

class MountedImage {
public:
    // The image and its mount point, "mnt", go into scratch.
    MountedImage(ImageKind kind, const std::filesystem::path& scratch);
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;
    ~MountedImage();

    [[nodiscard]] bool mounted() const { return m_why.empty(); }
    [[nodiscard]] const std::string& whyNotMounted() const { return m_why; }
    [[nodiscard]] const std::filesystem::path& folder() const { return m_folder; }

private:
    void mount(ImageKind kind, const std::filesystem::path& image);

    std::filesystem::path m_folder;
    std::string m_loopDevice;  // set where the image was attached by hand
    std::string m_why;
};

// Sets a folder's append-only and immutable flags (FS_APPEND_FL, FS_IMMUTABLE_FL, as chattr +a
// and +i set them) on file systems that keep them; false when refused.
bool SetFolderFlags(const std::string& folder, bool appendOnly, bool immutable);

}  // namespace velloquin
