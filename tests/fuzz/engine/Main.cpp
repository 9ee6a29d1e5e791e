// Runs one target under libFuzzer. The project is compiled by GCC, whose kind of coverage is translated here.

#include "fuzz/targets/Target.h"

#include <link.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <span>

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*run)(const uint8_t*, size_t));
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t capacity);

namespace {

[[gnu::section("__libfuzzer_extra_counters"), gnu::used]] uint8_t s_counters[1 << 16];
Fuzz::Target* s_target = nullptr;

/// The code of a loaded library. A place in it is known by its offset there and the code's number, the same in every
/// process wherever the library was loaded: libFuzzer compares what inputs reach in different processes, such as those
/// of a merge that starts again after a crash.
struct Code {
    uintptr_t begin, end, origin;
};
std::vector<Code> s_code;
thread_local const Code* t_lastCode = nullptr;

void findCode()
{
    dl_iterate_phdr(
        [](dl_phdr_info* library, size_t, void*) {
            for (const auto& segment : std::span(library->dlpi_phdr, library->dlpi_phnum)) {
                if (segment.p_type == PT_LOAD && segment.p_flags & PF_X) {
                    const uintptr_t begin = library->dlpi_addr + segment.p_vaddr;
                    s_code.push_back({begin, begin + segment.p_memsz, library->dlpi_addr - (s_code.size() << 40)});
                }
            }
            return 0;
        },
        nullptr);
}

/// What lies between the two separators around a random place.
std::string_view anyPiece(std::string_view text, std::string_view separators, std::minstd_rand& random)
{
    text.remove_prefix(text.find_last_of(separators, random() % text.size()) + 1);
    return text.substr(0, text.find_first_of(separators));
}

/// Changing bytes seldom leaves a text well-formed; changing a whole number, word or line does.
std::string withOnePieceChanged(std::string_view text, std::minstd_rand& random)
{
    static constexpr const char* Extremes[]{
        "0",      "1",     "-1",         "2",           "3",          "7",
        "255",    "65536", "2147483647", "-2147483648", "4294967295", "18446744073709551615",
        "1e-320", "1e-30", "1e9",        "1e18",        "3e38",       "-3e38",
        "1e154",  "1e308", "-1e308",     "+inf",        "-inf",       "+nan"};
    constexpr int Tries = 20;
    const std::string_view separators = random() % 4 ? " /\t\n" : "\n";
    std::string_view old = anyPiece(text, separators, random), replacement = anyPiece(text, separators, random);
    if (separators.size() > 1 && random() % 4) {
        for (int i = 0; i < Tries && old.find_first_of("+-0123456789") != 0; ++i)
            old = anyPiece(text, separators, random);
        replacement = Extremes[random() % std::size(Extremes)];
    }
    return std::string(text).replace(size_t(old.data() - text.data()), old.size(), replacement);
}

int runOne(const uint8_t* data, size_t size) noexcept
{
    s_target->run({reinterpret_cast<const char*>(data), size});
    return 0;
}

} // namespace

extern "C" [[gnu::no_sanitize("address", "undefined")]] void __wrap___sanitizer_cov_trace_pc()
{
    uintptr_t place = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    const Code* code = t_lastCode;
    if (!code || place - code->begin >= code->end - code->begin) {
        code = nullptr;
        for (const Code& candidate : s_code)
            if (place - candidate.begin < candidate.end - candidate.begin)
                code = &candidate;
        t_lastCode = code;
    }
    if (code)
        place -= code->origin;
    // A count that wrapped would make a place reached 256 times look as if it were not reached.
    uint8_t& counter = s_counters[place * 0x9E3779B97F4A7C15 >> 48];
    counter += counter != 255;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t capacity, unsigned seed)
{
    std::minstd_rand random(seed);
    if (size == 0 || random() % 2)
        return LLVMFuzzerMutate(data, size, capacity);
    char* const text = reinterpret_cast<char*>(data);
    return withOnePieceChanged({text, size}, random).copy(text, capacity);
}

namespace {

/// libFuzzer starts this program again for a merge, a fork or a crash to minimise, with its own arguments only: the
/// target's name reaches those runs through the environment.
constexpr const char* TargetVariable = "YX3D_FUZZ_TARGET";

bool isMerge(std::span<char*> arguments)
{
    return std::ranges::any_of(
        arguments, [](std::string_view argument) { return argument.starts_with("-merge=") && argument != "-merge=0"; });
}

/// The first folder named is the corpus; a new one starts from the seeds, or empty as the output of a merge.
void makeMissingCorpus(std::span<char*> arguments)
{
    const auto corpus =
        std::ranges::find_if(arguments, [](std::string_view argument) { return !argument.starts_with('-'); });
    if (corpus == arguments.end() || std::filesystem::exists(*corpus))
        return;
    const std::filesystem::path folder = *corpus;
    create_directories(folder);
    if (isMerge(arguments))
        return;
    for (int number = 0; const std::string& seed : s_target->seeds())
        std::ofstream(folder / ("seed-" + std::to_string(++number)), std::ios::binary) << seed;
}

} // namespace

int main(int argc, char** argv)
{
    const auto& targets = Fuzz::Target::all();
    const bool named = argc > 2 && targets.contains(argv[1]);
    const char* const inherited = getenv(TargetVariable);
    const auto chosen = targets.find(named ? argv[1] : inherited ? inherited : "");
    if (chosen == targets.end()) {
        std::cerr << "usage: yx3d-fuzz TARGET CORPUS_FOLDER|FILE [libFuzzer's options]\n";
        return 2;
    }
    setenv(TargetVariable, chosen->first.c_str(), true);
    if (named) {
        argv[1] = argv[0];
        --argc, ++argv;
    }
    // Before any target code runs, which might start a thread that reaches the coverage hook.
    findCode();
    s_target = chosen->second().release();
    makeMissingCorpus({argv + 1, size_t(argc - 1)});
    return LLVMFuzzerRunDriver(&argc, &argv, runOne);
}
