// The window-answer probe, run as the benchmark runs it (another process), against a
// window of this process whose thread stops answering for a known time: the probe must
// report that wait, and end by itself when the window goes away.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr wchar_t kClassName[] = L"WindowAnswerProbeTestWindow";
constexpr UINT kBlock = WM_APP + 1;
constexpr DWORD kBlockMilliseconds = 700;

std::atomic<int> g_probes_seen{0};

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_NULL: ++g_probes_seen; return 0;
    case kBlock: Sleep(kBlockMilliseconds); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

// A hidden top-level window with its own thread and message loop.
class window_thread {
public:
    window_thread() {
        HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, created] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = window_procedure;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kClassName;
            RegisterClassW(&wc);
            m_window = CreateWindowW(kClassName, L"probe target", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                     wc.hInstance, nullptr);
            SetEvent(created);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        });
        WaitForSingleObject(created, INFINITE);
        CloseHandle(created);
    }
    ~window_thread() {
        PostMessageW(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
    }
    HWND window() const { return m_window; }

private:
    std::thread m_thread;
    HWND m_window = nullptr;
};

std::wstring probe_path() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + L"window_answer_probe.exe";
}

// Runs the probe with `arguments`; answers its exit code and what it printed.
class probe_process {
public:
    explicit probe_process(const std::wstring& arguments) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE write_end = nullptr;
        CreatePipe(&m_read_end, &write_end, &inherit, 0);
        SetHandleInformation(m_read_end, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write_end;
        startup.hStdError = write_end;
        std::wstring command = L"\"" + probe_path() + L"\" " + arguments;
        m_started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                   &m_process) != 0;
        CloseHandle(write_end);
    }
    ~probe_process() {
        CloseHandle(m_read_end);
        if (!m_started) return;
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    bool started() const { return m_started; }

    // Reads to the end of the output, then waits for the exit.
    DWORD finish(std::string& output) {
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(m_read_end, buffer, sizeof buffer, &got, nullptr) && got) output.append(buffer, got);
        WaitForSingleObject(m_process.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

private:
    HANDLE m_read_end = nullptr;
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

// The "name=value" figures of the probe's line.
std::map<std::string, double> figures(const std::string& line) {
    std::map<std::string, double> out;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const auto equals = word.find('=');
        if (equals != std::string::npos) out[word.substr(0, equals)] = std::stod(word.substr(equals + 1));
    }
    return out;
}

bool wait_for_probes(int count) {
    for (int i = 0; i < 6000 && g_probes_seen < count; ++i) Sleep(10);
    return g_probes_seen >= count;
}

TEST(WindowAnswerProbe, ReportsTheWaitOfAWindowThatStoppedAnsweringAndEndsWithTheWindow) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring waits_path = std::wstring(folder) + L"window_answer_probe_test_waits.txt";
    DeleteFileW(waits_path.c_str());
    std::string output;
    DWORD code = 1;
    {
        window_thread target;
        probe_process probe(std::wstring(L"--class ") + kClassName + L" --find-seconds 60 --bound-seconds 120" +
                            L" --waits \"" + waits_path + L"\"");
        ASSERT_TRUE(probe.started()) << GetLastError();
        ASSERT_TRUE(wait_for_probes(3)) << "the probe sent nothing";
        const int before_block = g_probes_seen;
        PostMessageW(target.window(), kBlock, 0, 0);
        ASSERT_TRUE(wait_for_probes(before_block + 10));
        PostMessageW(target.window(), WM_CLOSE, 0, 0);
        code = probe.finish(output);
    }
    std::printf("%s", output.c_str());
    ASSERT_EQ(0u, code) << output;
    ASSERT_EQ(0u, output.rfind("window answer: ", 0)) << output;
    const std::map<std::string, double> f = figures(output);
    // A message sent at most one interval after the window stopped answering waits for
    // the rest of the stop.
    EXPECT_GE(f.at("max_ms"), kBlockMilliseconds - 100.0) << output;
    EXPECT_GE(f.at("over_100ms"), 1.0) << output;
    // Only a message in flight as the window closed can go unanswered.
    EXPECT_LE(f.at("unanswered"), 1.0) << output;
    EXPECT_GE(f.at("probes"), 13.0) << output;
    EXPECT_GT(f.at("longest_at_s"), 0.0) << output;
    EXPECT_LT(f.at("median_ms"), f.at("max_ms")) << output;

    // Every wait in the file, the long one among them, sent within the last minutes.
    FILE* file = _wfopen(waits_path.c_str(), L"r");
    ASSERT_NE(nullptr, file);
    const double now = static_cast<double>(time(nullptr));
    double sent = 0, milliseconds = 0, longest = 0;
    int answered = 0, lines = 0;
    while (std::fscanf(file, "%lf %lf %d", &sent, &milliseconds, &answered) == 3) {
        ++lines;
        longest = std::max(longest, milliseconds);
        EXPECT_GE(sent, now - 120);
        EXPECT_LE(sent, now + 1);  // `now` is in whole seconds
    }
    std::fclose(file);
    DeleteFileW(waits_path.c_str());
    EXPECT_EQ(f.at("probes"), lines);
    EXPECT_NEAR(f.at("max_ms"), longest, 0.1);
}

TEST(WindowAnswerProbe, SaysSoWhenNoSuchWindowAppears) {
    probe_process probe(L"--class NoSuchWindowClassAnywhere --find-seconds 0.2");
    ASSERT_TRUE(probe.started());
    std::string output;
    EXPECT_EQ(2u, probe.finish(output)) << output;
    EXPECT_NE(std::string::npos, output.find("no window of class NoSuchWindowClassAnywhere")) << output;
}

}  // namespace
