/*
 * Tests the disk cache of linked program binaries by creating the same text twice and counting GL
 * calls: two shader compiles mean a build from text, one binary load means the file was used.
 * Create fills a Creation record, BinaryPathOf finds the program's file, and ReadFile and
 * WriteFile inspect or spoil it. The order within a test matters, because the first creation
 * leaves the file that the second one meets. One test starts the executable twice to show that the
 * file also serves a later process.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/GpuProgramsGLESTestSupport.h"

namespace gpu_program_tests
{
namespace
{
namespace fs = std::filesystem;

// Texts unique per use, so no two tests meet in the process's cache folder.
std::string CacheTestText(const std::string& tag)
{
    // The tag sits in a comment of the vertex section, so it changes the text and the path made
    // from it but not what the shader does.
    return ProgramText("// " + tag + "\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\n"
                       "varying lowp vec4 v_color;\n"
                       "void main() { gl_Position = _glesVertex; v_color = _glesColor; }\n",
                       "uniform lowp vec4 _Color;\nvarying lowp vec4 v_color;\n"
                       "void main() { gl_FragColor = v_color * _Color; }\n");
}

std::vector<char> ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, just like an empty file, so check the
    // size before reading from the result.
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<char>& data)
{
    // With trunc an empty vector leaves a file of zero bytes. The temporary stream closes at the
    // end of the statement, before the next creation looks at the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data.data(), std::streamsize(data.size()));
}

std::vector<GLint> OfferedFormats()
{
    // Stays 0 when GL rejects the query, which then reads as no formats.
    GLint count = 0;
    gGL.GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &count);
    std::vector<GLint> formats(size_t(std::max(count, 0)));
    if (count > 0)
        gGL.GetIntegerv(GL_PROGRAM_BINARY_FORMATS_OES, formats.data());
    return formats;
}

// What one creation did: compiled from text or loaded a binary.
struct Creation
{
    std::unique_ptr<GlslGpuProgramGLES> program;
    CreateGpuProgramOutput output;
    uint64_t compiles = 0;
    uint64_t binaryLoads = 0;
};
void Create(const std::string& text, Creation& creation)
{
    // Counter and wrapper are new for each call, so the counts belong to this one creation.
    GLCallCounter counter;
    GLFunctionsWrapper wrapper(&counter);
    creation.program = MakeProgram(text, creation.output);
    creation.compiles = counter.Count("glCompileShader");
    // The binary may go in through either entry point, so the sum is what tells a load.
    creation.binaryLoads = counter.Count("glProgramBinary") + counter.Count("glProgramBinaryOES");
}

class ProgramBinaryCache : public GpuProgramsTest
{
protected:
    void SetUp() override
    {
        GpuProgramsTest::SetUp();
        // The base may have skipped the test already; the capability is looked at only if it did
        // not.
        if (!IsSkipped() && !gGraphicsCaps.hasProgramBinary)
            GTEST_SKIP() << "no program binaries on this context";
    }
};

// Split the way the program splits, for the cache file's name.
std::string BinaryPathOf(const GlslGpuProgramGLES& program)
{
    return GetProgramBinaryPath(program.GetVertexText(), program.GetFragmentText());
}

TEST_F(ProgramBinaryCache, WrittenAfterLinkingAndLoadedNextTime)
{
    const std::string text = CacheTestText("written then loaded");
    Creation first;
    Create(text, first);
    ASSERT_TRUE(first.program && first.program->IsSupported());
    EXPECT_EQ(2u, first.compiles);
    const std::string path = BinaryPathOf(*first.program);
    EXPECT_EQ(0u, path.find(GetProgramBinaryCacheFolder()));
    EXPECT_EQ(GetProgramBinaryCacheFolder().size() + 32, path.size());
    const std::vector<char> data = ReadFile(path);
    ASSERT_GT(data.size(), 4u);
    GLint format;
    // The file starts with the binary's format as a four-byte integer, and it has to be one the
    // driver offers.
    memcpy(&format, data.data(), 4);
    const std::vector<GLint> formats = OfferedFormats();
    EXPECT_NE(formats.end(), std::find(formats.begin(), formats.end(), format));

    Creation second;
    Create(text, second);
    ASSERT_TRUE(second.program && second.program->IsSupported());
    EXPECT_EQ(0u, second.compiles);
    EXPECT_EQ(1u, second.binaryLoads);
    // A program loaded from the file has to report the same channels and parameters as the one
    // compiled from text.
    EXPECT_EQ(*first.output.channels, *second.output.channels);
    const GLuint loaded = second.program->GetGLProgram(0);
    // Attribute locations are fixed at link time and come back with the binary.
    EXPECT_EQ(0, gGL.GetAttribLocation(loaded, "_glesVertex"));
    EXPECT_EQ(1, gGL.GetAttribLocation(loaded, "_glesColor"));
    ASSERT_EQ(first.output.parameters->GetValueParams().size(), second.output.parameters->GetValueParams().size());
    EXPECT_EQ(first.output.parameters->GetValueParams()[0].name, second.output.parameters->GetValueParams()[0].name);

    // Fog variants have their own files.
    GpuProgramParameters params;
    ChannelAssigns channels;
    ASSERT_EQ(kFogExp, second.program->GetFogProgram(kFogExp, params, channels));
    size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(GetProgramBinaryCacheFolder()))
        files += entry.is_regular_file() ? 1 : 0;
    // Other tests write to the same folder, so only a lower bound holds: the plain program's file
    // and the fog variant's.
    EXPECT_GE(files, 2u);
}

// A file that cannot be a binary, or whose binary does not link, is
// ignored: the program compiles from text and the file is written anew.
TEST_F(ProgramBinaryCache, UnusableFilesFallBackToText)
{
    const std::vector<GLint> formats = OfferedFormats();
    ASSERT_FALSE(formats.empty());
    // Builds content in the cache's layout, a four-byte format and then filler: 256 bytes of
    // filler make a file of 260.
    auto withFormat = [](GLint format, size_t bytes) {
        std::vector<char> data(4 + bytes, 'x');
        memcpy(data.data(), &format, 4);
        return data;
    };
    struct Case
    {
        const char* name;
        std::vector<char> content;
    };
    // The cases go from no header, over a header without a body and an unknown format, to a good
    // format where only the body is useless.
    const Case cases[] = {
        {"empty", {}},
        {"four bytes", withFormat(formats[0], 0)},
        {"format not offered", withFormat(0x7eadbeef, 64)},
        {"binary that does not link", withFormat(formats[0], 256)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = CacheTestText(std::string("unusable ") + c.name);
        Creation probe; // learns the file name, then the file is replaced
        Create(text, probe);
        ASSERT_TRUE(probe.program);
        const std::string path = BinaryPathOf(*probe.program);
        WriteFile(path, c.content);

        Creation creation;
        Create(text, creation);
        ASSERT_TRUE(creation.program && creation.program->IsSupported());
        EXPECT_EQ(2u, creation.compiles);
        // The largest spoiled file has 4 + 256 = 260 bytes, so a larger one shows that it was
        // written anew.
        EXPECT_GT(ReadFile(path).size(), 4u + 256u);
    }
}

TEST_F(ProgramBinaryCache, UnwritableFileIsSkipped)
{
    const std::string text = CacheTestText("unwritable");
    Creation probe;
    Create(text, probe);
    ASSERT_TRUE(probe.program);
    const std::string path = BinaryPathOf(*probe.program);
    // The first creation left a regular file here, which has to go before a folder can take its
    // name. A folder cannot be opened for writing even by root, so the write fails for every user.
    fs::remove(path);
    fs::create_directory(path); // a folder where the file would go
    Creation creation;
    Create(text, creation);
    ASSERT_TRUE(creation.program && creation.program->IsSupported());
    EXPECT_EQ(2u, creation.compiles);
    EXPECT_TRUE(fs::is_directory(path));
}

// Run twice by the test below as a process of its own with the caches folder
// it is given: the first run compiles and writes, the second loads.
TEST_F(ProgramBinaryCache, DISABLED_SecondProcessChild)
{
    const char* folder = getenv("VELMO_TEST_SHARED_CACHES");
    const char* expect = getenv("VELMO_TEST_EXPECT");
    ASSERT_TRUE(folder != nullptr && expect != nullptr);
    // Set before InitProgramBinaryCache is called, so that the cache opens in the parent's folder,
    // where the parent looks for it afterwards.
    setenv("VELMO_CACHES_PATH", folder, 1);
    ASSERT_TRUE(InitProgramBinaryCache());
    Creation creation;
    Create(CacheTestText("second process"), creation);
    ASSERT_TRUE(creation.program && creation.program->IsSupported());
    const bool loads = strcmp(expect, "load") == 0;
    EXPECT_EQ(loads ? 0u : 2u, creation.compiles);
    EXPECT_EQ(loads ? 1u : 0u, creation.binaryLoads);
}

TEST_F(ProgramBinaryCache, HitFromASecondProcess)
{
    const fs::path shared = fs::path(GetGfxTestTemporaryFolder()) / "second-process-caches";
    fs::create_directories(shared);
    // The link names the running executable, so the child is the same build. It exists on Linux
    // only.
    const std::string executable = fs::read_symlink("/proc/self/exe").string();
    std::string caps;
    // The child gets the parent's level and overrides: another level would give another program
    // text and so another file.
    if (!GetGfxTestOptions().overrides.empty())
        caps = " --caps '" + GetGfxTestOptions().overrides + "'";
    // The order counts: "compile" needs a folder without this program's file, and "load" then
    // finds what the first run wrote.
    for (const char* expect : {"compile", "load"})
    {
        SCOPED_TRACE(expect);
        const std::string output = (shared / (std::string(expect) + ".log")).string();
        const std::string command = "VELMO_TEST_SHARED_CACHES='" + shared.string() + "' VELMO_TEST_EXPECT=" + expect +
                                    " '" + executable + "' --level " + std::to_string(GetGfxTestLevel()) + caps +
                                    " --gtest_also_run_disabled_tests"
                                    " --gtest_filter=ProgramBinaryCache.DISABLED_SecondProcessChild > '" +
                                    output + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::vector<char> log = ReadFile(output);
        const std::string text(log.begin(), log.end());
        EXPECT_EQ(0, status) << text;
        // Exit status 0 is not enough, since a run that matches no test or skips it also ends with
        // 0. The summary line shows that the child test really passed.
        EXPECT_NE(std::string::npos, text.find("[  PASSED  ] 1 test")) << text;
    }
    EXPECT_TRUE(fs::is_directory(shared / "VelmoShaderCache"));
}
} // namespace
} // namespace gpu_program_tests
