// Stands in for the encoder's Windows executable under Wine: installed where the
// encoder command line points, it runs the Linux encoder (/usr/bin/lame) with the
// same arguments, Windows paths among them turned into the Unix paths the Linux
// program can open, and passes its exit code back. Test machines only.
//
// How Wine runs a Unix program, as measured with Wine 8: CreateProcessW on the
// executable starts it but hands back no process to wait for (the launcher would end
// before the encoder). ntdll's __wine_unix_spawnvp with `wait` set waits for it and
// answers its exit code (or an NTSTATUS above 0xC0000000 when it cannot start).
//
// The Linux encoder dies with the launcher: a run that is cancelled ends the launcher
// (TerminateProcess), and an encoder left running would be an orphan still writing its
// output. util-linux's setpriv sets the parent-death signal (SIGKILL) before it
// executes the encoder; the launcher's thread that spawns it is its parent.
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Wine's own conversion of a Windows path to a Unix one (kernel32): bytes that the
// caller frees with HeapFree.
using unix_file_name_fn = char*(CDECL*)(const wchar_t*);
using unix_spawn_fn = LONG(CDECL*)(char* const* argv, int wait);
// The reverse: a Unix path as a Windows one, freed with HeapFree.
using dos_file_name_fn = wchar_t*(CDECL*)(const char*);

constexpr char kEncoder[] = "/usr/bin/lame";
constexpr char kSetpriv[] = "/usr/bin/setpriv";

bool unix_file_exists(dos_file_name_fn to_dos, const char* path) {
    wchar_t* dos = to_dos ? to_dos(path) : nullptr;
    if (!dos) return false;
    const bool exists = GetFileAttributesW(dos) != INVALID_FILE_ATTRIBUTES;
    HeapFree(GetProcessHeap(), 0, dos);
    return exists;
}

template <class Fn>
Fn wine_export(const wchar_t* module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

bool is_windows_path(const std::wstring& arg) {
    return (arg.size() >= 3 && arg[1] == L':' && (arg[2] == L'\\' || arg[2] == L'/')) || arg.rfind(L"\\\\", 0) == 0;
}

std::string to_utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    auto to_unix = wine_export<unix_file_name_fn>(L"kernel32.dll", "wine_get_unix_file_name");
    auto spawn = wine_export<unix_spawn_fn>(L"ntdll.dll", "__wine_unix_spawnvp");
    if (!to_unix || !spawn) return 126;  // not under Wine: there is no Linux encoder to run

    auto to_dos = wine_export<dos_file_name_fn>(L"kernel32.dll", "wine_get_dos_file_name");
    std::vector<std::string> args;
    if (unix_file_exists(to_dos, kSetpriv)) args = {kSetpriv, "--pdeathsig", "KILL"};
    args.emplace_back(kEncoder);
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        char* unix_path = is_windows_path(arg) ? to_unix(arg.c_str()) : nullptr;
        if (unix_path) {
            args.emplace_back(unix_path);
            HeapFree(GetProcessHeap(), 0, unix_path);
        } else {
            args.push_back(to_utf8(arg));
        }
    }
    std::vector<char*> unix_argv;
    for (std::string& arg : args) unix_argv.push_back(&arg[0]);
    unix_argv.push_back(nullptr);
    LONG status = spawn(unix_argv.data(), 1);
    return static_cast<ULONG>(status) >= 0xC0000000u ? 127 : static_cast<int>(status);
}
