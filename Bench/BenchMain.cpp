/*
 * Holds the one benchmark program that registers itself during static initialisation and runs it
 * from main. Set-up comes first and can end the process with a failure; then the benchmarks run,
 * and the report reads their times from the reporter. Tear-down comes last.
 */
#include "Bench/BenchMain.h"

#include <cstdio>
#include <cstdlib>
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"

namespace {
bench::Program& Registered()
{
    // A function-local static, so it is constructed even when another source file's initialiser
    // registers first.
    static bench::Program program;
    return program;
}
bool s_HasProgram = false;
} // namespace

namespace bench {

bool Register(Program program)
{
    if (s_HasProgram)
    {
        std::fprintf(stderr, "Only one benchmark program may register; the second is ignored\n");
        return false;
    }
    s_HasProgram = true;
    Registered() = std::move(program);
    return true;
}

void PrintRatio(const RatioReporter& reporter, const char* label, const std::string& name, const std::string& anchor)
{
    // A ratio that is not positive prints nothing.
    const double ratio = reporter.Ratio(name, anchor);
    if (ratio > 0.0)
        std::printf("  %s: %.2f\n", label, ratio);
}

} // namespace bench

int main(int argc, char** argv)
{
    const bench::Program& program = Registered();
    RuntimeInitialize();
    // The modules' start hooks run when a benchmark starts scripting, as in the program.
    InstallBuiltModules();
    if (program.setUp && !program.setUp())
        return EXIT_FAILURE;

    std::vector<char*> arguments(argv, argv + argc);
    std::vector<std::string> options = program.options;
    // Options go right after the program name, ahead of the user's arguments. The pointers refer
    // into options, which must outlive them.
    for (size_t i = 0; i < options.size(); ++i)
        arguments.insert(arguments.begin() + 1 + static_cast<std::ptrdiff_t>(i), options[i].data());
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (program.report)
    {
        std::printf("\n");
        program.report(reporter);
    }
    benchmark::Shutdown();
    if (program.tearDown)
        program.tearDown();
    return EXIT_SUCCESS;
}
