// The client's cost of checking an answer's strong signature, as a check pays it once:
// CNG loaded, SHA-256 of the body, the key imported, the signature verified. Run by
// hand (README, "Benchmarks"): strong_signature_bench [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "signed_answer.h"
#include "upkeep/checking/strong_signature_win.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::vector<uint8_t> body(kBody, kBody + sizeof kBody);
    std::vector<uint8_t> signature(kSignature, kSignature + sizeof kSignature);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        bool valid = strong_signature_valid(body, signature, kPublicPoint);
        QueryPerformanceCounter(&end);
        if (!valid) {
            std::printf("FAIL: the signature did not verify\n");
            return 1;
        }
        ms.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                     static_cast<double>(frequency.QuadPart));
    }
    signature[10] ^= 1;
    if (strong_signature_valid(body, signature, kPublicPoint)) {
        std::printf("FAIL: a changed signature verified\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "strong signature check of a %u-byte answer, %d runs (%d-bit build): min %.3f ms, median %.3f ms, "
        "max %.3f ms (the first run loads CNG)\n",
        static_cast<unsigned>(sizeof kBody), runs, static_cast<int>(sizeof(void*) * 8), ms.front(), ms[ms.size() / 2],
        ms.back());
    return 0;
}
