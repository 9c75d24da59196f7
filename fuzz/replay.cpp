// A fuzz target without libFuzzer: every file named on the command line is
// given to the target's LLVMFuzzerTestOneInput once, as libFuzzer runs its
// seeds before it fuzzes. Built with the tests (any compiler), so that every
// ctest run checks the seeds of fuzz/corpus, the findings made seeds among
// them; a broken rule aborts the program as it ends a fuzzing run.
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s INPUT...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; i++) {
        std::string input = ReadWholeFile(argv[i]);
        fprintf(stderr, "replaying %s (%zu bytes)\n", argv[i], input.size());
        LLVMFuzzerTestOneInput((const uint8_t*)input.data(), input.size());
    }
    return 0;
}
