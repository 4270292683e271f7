// velmo-content: builds serialized files from JSON descriptions, dumps them
// back as JSON and writes the fuzzer's seed corpus.
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
// The engine resolves relative paths against its data folder; the command's
// arguments are relative to the working directory.
EngineString AbsoluteArgument(const char* argument)
{
    if (argument[0] == '/')
        return argument;
    char folder[4096];
    if (getcwd(folder, sizeof(folder)) == nullptr)
        return argument;
    return AppendPathName(folder, argument);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: velmo-content build DESCRIPTION.json OUTPUT\n"
                 "       velmo-content dump FILE\n"
                 "       velmo-content seeds FOLDER\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return Usage();
    const char* command = argv[1];
    RuntimeInitialize();
    StartContentBuilderEngine();

    if (std::strcmp(command, "build") == 0 && argc == 4)
    {
        EngineString description;
        if (!ReadStringFromFile(&description, AbsoluteArgument(argv[2])))
        {
            std::fprintf(stderr, "velmo-content: cannot read %s\n", argv[2]);
            return 1;
        }
        return BuildSerializedFile(description, AbsoluteArgument(argv[3])) ? 0 : 1;
    }
    if (std::strcmp(command, "dump") == 0 && argc == 3)
    {
        EngineString text;
        if (!DumpSerializedFile(AbsoluteArgument(argv[2]), text))
            return 1;
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (std::strcmp(command, "seeds") == 0 && argc == 3)
    {
        int count = WriteSerializedFileSeeds(AbsoluteArgument(argv[2]));
        std::printf("velmo-content: %d seed files in %s\n", count, argv[2]);
        return count > 0 ? 0 : 1;
    }
    return Usage();
}
