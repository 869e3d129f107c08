// What one password guess costs an attacker who holds a stolen archive, in
// each format, on one core (guesses per second are the items per second):
//   legacy:        the key of the legacy format (DeriveArchiveKey) and
//                  the PWDTEST check (four AES-128 blocks and a sum), which
//                  is all that tells a wrong guess;
//   authenticated: the keys of the authenticated format (PBKDF2-HMAC-SHA256,
//                  600,000 iterations, and two HMACs), the least a guess needs
//                  before it can test anything (the payload's first block
//                  decrypted to "PK\3\4", or the tag).
// The stub's own code for both, nettle under the second, as the stub runs it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveKey.h"
#include "ArchiveKeyTables.h"
#include "ArchiveProject.h"
#include "PayloadProtection.h"

namespace {

std::string Guess(std::int64_t n) { return "guess-" + std::to_string(n) + "-Horse"; }

void BM_LegacyGuess(benchmark::State& state) {
    CArchiveProject project;
    project.PasswordProtected = 1;
    project.PwdTest = {0x12345678, 0x9abcdef0, 0x0fedcba9, 0x87654321, 1, 2, 3, 4,
                       5,          6,          7,          8,          9, 10, 11, 12};
    std::int64_t n = 0;
    for (auto _ : state) {
        const std::string guess = Guess(n++);
        benchmark::DoNotOptimize(project.VerifyPassword(guess.c_str()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LegacyGuess);

void BM_AuthenticatedGuess(benchmark::State& state) {
    CPayloadProtection protection;
    protection.m_nIterations = kProtectionIterations;
    protection.m_salt.fill(0x5a);
    std::int64_t n = 0;
    for (auto _ : state) {
        const CProtectionKeys keys = DeriveProtectionKeys(Guess(n++), protection);
        benchmark::DoNotOptimize(keys.m_encryption.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AuthenticatedGuess)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
