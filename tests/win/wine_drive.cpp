#include "wine_drive.h"

#include <winioctl.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "frame/handles_win.h"
#include "frame/utf16_win.h"

namespace {

// The mount manager's request to define or remove a drive letter, as Wine 8 lays it
// out: the Linux path of the mount point follows the structure.
constexpr DWORD kDefineUnixDrive = CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
struct unix_drive_request {
    ULONG size;
    ULONG type;
    ULONG fs_type;
    DWORD serial;
    ULONGLONG unix_dev;
    WCHAR letter;
    USHORT mount_point_offset;
    USHORT device_offset;
    USHORT label_offset;
};

// The Linux path of a Windows path, through Wine's own conversion.
std::string linux_path(const std::wstring& path) {
    using convert_fn = char*(CDECL*)(const wchar_t*);
    auto convert = reinterpret_cast<convert_fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* converted = convert ? convert(path.c_str()) : nullptr;
    if (!converted) throw std::runtime_error("no Linux path for " + wide_to_utf8(path));
    std::string out = converted;
    HeapFree(GetProcessHeap(), 0, converted);
    return out;
}

void define(wchar_t letter, const std::string& mount_point, UINT type) {
    file_handle_t manager(CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!manager) throw std::runtime_error("Wine's mount manager is not there");
    std::vector<char> buffer(sizeof(unix_drive_request) + mount_point.size() + 1);
    unix_drive_request request{};
    request.size = static_cast<ULONG>(type ? buffer.size() : sizeof request);
    request.type = type;
    request.letter = static_cast<WCHAR>(towlower(letter));
    if (type) {
        request.mount_point_offset = sizeof request;
        std::memcpy(buffer.data() + sizeof request, mount_point.c_str(), mount_point.size() + 1);
    }
    std::memcpy(buffer.data(), &request, sizeof request);
    DWORD returned = 0;
    if (!DeviceIoControl(manager.get(), kDefineUnixDrive, buffer.data(), request.size, nullptr, 0, &returned, nullptr))
        throw std::runtime_error("the mount manager refused drive " + wide_to_utf8(std::wstring(1, letter)));
}

// A request without mount point and of unknown type removes the letter.
void remove(wchar_t letter) { define(letter, "", DRIVE_UNKNOWN); }

}  // namespace

wine_drive::wine_drive(wchar_t letter, const std::wstring& folder, UINT type) : m_letter(letter) {
    define(letter, linux_path(folder), type);
    if (GetDriveTypeW(root().c_str()) != type) {
        remove(letter);
        throw std::runtime_error("drive " + wide_to_utf8(root()) + " did not take its type");
    }
}

wine_drive::~wine_drive() {
    try {
        remove(m_letter);
    } catch (const std::exception&) {
        // Nothing more to do: the drive stays until the prefix is made again.
    }
}
