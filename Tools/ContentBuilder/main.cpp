// velmo-content: builds serialized files from JSON descriptions, dumps them
// back as JSON, packs files into web files, writes the fuzzer's seed corpus
// and renders bitmap fonts.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Game/Demo/DemoScripts.h"
#include "Game/Level/GameImage.h"
#include "Game/Sprites/SpritesImage.h"
#include "GuiKit/GuiKitImage.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Tools/ContentBuilder/BMFontCommand.h"
#include "Tools/ContentBuilder/BundleCommand.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/WebFileWriter.h"
#include "Tween/Tweener.h"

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

// The engine's console (messages, the scripting start-up) goes to standard
// error: standard output carries the dump.
int PrintToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: velmo-content build DESCRIPTION.json OUTPUT [GENERATED]\n"
                 "       velmo-content bundle MANIFEST.json FOLDER [GENERATED]\n"
                 "       velmo-content dump FILE\n"
                 "       velmo-content seeds FOLDER\n"
                 "       velmo-content webfile [--raw] OUTPUT NAME=PATH|NAME=@DESCRIPTION.json...\n"
                 "       velmo-content bmfont TTF SIZE CHARS OUT\n"
                 "GENERATED: the folder of sources the build made (bitmap fonts), looked in for a relative\n"
                 "source path that has no file beside its description.\n");
    return 2;
}

int Run(int argc, char** argv)
{
    const char* command = argv[1];

    const bool withGenerated = (std::strcmp(command, "build") == 0 || std::strcmp(command, "bundle") == 0) && argc == 5;
    if (withGenerated)
        SetContentGeneratedFolder(AbsoluteArgument(argv[4]));
    if (std::strcmp(command, "build") == 0 && (argc == 4 || withGenerated))
    {
        EngineString description;
        if (!ReadStringFromFile(&description, AbsoluteArgument(argv[2])))
        {
            std::fprintf(stderr, "velmo-content: cannot read %s\n", argv[2]);
            return 1;
        }
        SetContentSourceFolder(DeleteLastPathNameComponent(AbsoluteArgument(argv[2]))); // texture sources
        return BuildSerializedFile(description, AbsoluteArgument(argv[3])) ? 0 : 1;
    }
    if (std::strcmp(command, "bundle") == 0 && (argc == 4 || withGenerated))
        return BuildBundle(AbsoluteArgument(argv[2]), AbsoluteArgument(argv[3])) ? 0 : 1;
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
    if (std::strcmp(command, "bmfont") == 0)
    {
        if (argc != 6)
            return Usage();
        const int result =
            RunBMFontCommand({AbsoluteArgument(argv[2]), argv[3], argv[4], AbsoluteArgument(argv[5])});
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(command, "webfile") == 0)
    {
        const int result = RunWebFileCommand(std::vector<EngineString>(argv + 2, argv + argc), &AbsoluteArgument);
        return result == 2 ? Usage() : result;
    }
    return Usage();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const char* command = argv[1];
    const bool build = std::strcmp(command, "build") == 0 || std::strcmp(command, "bundle") == 0;
    if (std::strcmp(command, "webfile") != 0 && std::strcmp(command, "bmfont") != 0 && argc > (build ? 5 : 4))
        return Usage();
    SetConsolePrintHook(&PrintToStandardError);
    RuntimeInitialize();
    bool scripts = std::strcmp(command, "build") == 0 || std::strcmp(command, "bundle") == 0 ||
                   std::strcmp(command, "dump") == 0;
    // A web file needs scripting only for the serialized files it builds.
    for (int i = 2; i < argc && std::strcmp(command, "webfile") == 0; ++i)
        scripts = scripts || std::strstr(argv[i], "=@") != nullptr;
    char folderTemplate[] = "/tmp/velmo-content-XXXXXX";
    const char* folder = scripts ? mkdtemp(folderTemplate) : nullptr;
    if (folder != nullptr)
    {
        // Script components of the game's scripts get their fields.
        Game::RegisterDemoScriptsImage();
        Tween::RegisterTweenImage(); // scenes hold the kit's paths and stored tweens
        Game::RegisterSpritesImage(); // and the sprite kit's components
        Game::RegisterGameImage(); // and the game's own
        GuiKit::RegisterGuiKitImage(); // and the UI kit's controls, roots and atlases
        // Declared with the engine's classes, so the scripts' 3D and 2D message parameters are known when they load.
        // No start hooks: the tool runs no module's script bindings.
        InstallBuiltModules(false);
        if (StartContentBuilderScripting(EngineString(folder) + "/Data", {Game::kDemoScriptsImageName, Tween::kTweenImageName,
                                                                         Game::kSpritesImageName, Game::kGameImageName,
                                                                         GuiKit::kGuiKitImageName}))
            RegisterIMGUIScriptBindings(); // GUI styles and offsets in script fields, as in the player
        else
            std::fprintf(stderr, "velmo-content: scripting did not start; script components keep their own fields only\n");
    }
    StartContentBuilderEngine();
    const int result = Run(argc, argv);
    if (folder != nullptr)
        DeletePathRecursive(folder);
    return result;
}
