// Our texts for the kit's result codes.
#include "Platform/SoundKit/SoundKit.h"

namespace soundkit
{

namespace
{
// One row of the table below: a result code beside its text. The code is there for whoever edits
// the table, since the lookup goes by position and does not compare it.
struct KitErrorText
{
    Result code;
    // Points at a string literal, which lives as long as the program. ErrorString hands this
    // pointer out as it is, so its callers must not free it and may keep it.
    const char* text;
};

// Row n must hold the text of code n, because ErrorString uses the code itself as the index. Code
// 23, for example, picks the row at index 23, "The file could not be found." A row put in or taken
// out in the middle would give every later code its neighbour's text.
const KitErrorText kKitErrorTexts[] = {
    {0, "No error."},
    {1, "The sound could not be played back: the voice was lost."},
    {2, "A callback of the caller failed."},
    {3, "The output device could not be opened for the buffer size asked for."},
    {4, "A channel was used after its sound was gone."},
    {5, "The DSP connection could not be made."},
    {6, "The DSP unit reported a failure."},
    {7, "The DSP unit is in a state that does not allow this."},
    {8, "The DSP unit cannot be found."},
    {9, "No voice is free and none could be taken."},
    {10, "The DSP unit is already connected."},
    {11, "The DSP connection would make a loop."},
    {12, "The DSP unit has too many inputs."},
    {13, "The output format is not supported."},
    {14, "Recording is not available."},
    {15, "The file is not a sound the kit knows."},
    {16, "A sound read from the file is damaged."},
    {17, "The file holds an unsupported sound encoding."},
    {18, "The file has more channels than the kit can play."},
    {19, "The file could not be read."},
    {20, "The file cannot be repositioned (seek failed)."},
    {21, "The file's read went wrong."},
    {22, "The end of the file was reached while data was still expected."},
    {23, "The file could not be found."},
    {24, "The file could not be opened for writing."},
    {25, "The sound's format is not supported."},
    {26, "The header of the file is damaged."},
    {27, "The remote data could not be fetched."},
    {28, "An internal error of the sound kit."},
    {29, "A hardware resource ran out."},
    {30, "A hardware voice could not be had."},
    {31, "A network connection failed."},
    {32, "The remote server refused the request."},
    {33, "The system is already started; close it first."},
    {34, "The system is not started."},
    {35, "A sound could not be created from this kind of data in hardware."},
    {36, "An invalid object handle was used."},
    {37, "An invalid parameter was passed to this function."},
    {38, "The speaker mode does not fit this operation."},
    {39, "The position given lies outside the sound."},
    {40, "The sync point given is not valid."},
    {41, "The buffer given is not valid."},
    {42, "The vector given is not valid (not a number or not normalised)."},
    {43, "Not enough memory."},
    {44, "The memory could not be aligned as required."},
    {45, "The data lies past the end of the memory given."},
    {46, "A channel needs 3D mode for this."},
    {47, "A channel needs 2D mode for this."},
    {48, "This needs a software sound."},
    {49, "The name is too long."},
    {50, "The network stream ended."},
    {51, "The network could not be reached."},
    {52, "The network request timed out."},
    {53, "The output plug-in could not be loaded."},
    {54, "Operation could not be performed because specified sound/DSP connection is not ready."},
    {55, "The output device is busy."},
    {56, "The output device could not allocate a buffer."},
    {57, "The output device failed."},
    {58, "The output device refused its format."},
    {59, "The output device could not be handed to the kit."},
    {60, "The output could not be started."},
    {61, "The output does not support this."},
    {62, "The plug-in failed."},
    {63, "The plug-in is missing."},
    {64, "The plug-in has run out of resources."},
    {65, "The plug-in version does not match."},
    {66, "The recording device failed."},
    {67, "The reverb instance is not valid."},
    {68, "The subsound is already in use."},
    {69, "The subsound cannot be shared."},
    {70, "The subsound was asked for out of range."},
    {71, "The sound tag was not found."},
    {72, "There are too many channels for this."},
    {73, "The sound kit is being shut down."},
    {74, "The call was made on the wrong thread."},
    {75, "The version of the system and its data do not match."},
    {76, "The event could not be found."},
    {77, "This operation is not supported."},
    {78, "The record could not be found."},
    {79, "The system has not been initialised."},
    {80, "A media player error."},
    {81, "The music data is damaged."},
    {82, "The music data could not be found."},
    {83, "The music has no callback for this."},
    {84, "The memory pool cannot be set now."},
    {85, "A file entry of the project was not found."},
    {86, "The stream ran dry before more data came."},
    {87, "The event is still loading."},
    {88, "The system's state does not allow this call."},
    {89, "The effect is not loaded."},
    {90, "The group is not loaded."},
    {91, "The data is already loaded."},
    {92, "The data is being unloaded."},
    {93, "The bank is not valid."},
    {94, "The bank was made by a newer version."},
    {95, "The object has been released."},
};
// Stops the build when a row is missing or extra, since the array takes its size from its rows. It
// counts and does not look at the order: two swapped rows still make 96 and would pass. A new code
// 96 needs its row at the end, a count of 97 here and a bound of 96 in ErrorString, changed
// together.
static_assert(sizeof(kKitErrorTexts) / sizeof(kKitErrorTexts[0]) == 96, "a text for each code 0-95");
} // namespace

// Answers a text for any input and never null, so the result can go straight to a log. It reads
// constant data, takes no lock and does not go through EnterCall, so it can be used while another
// call is failing.
const char* ErrorString(Result result)
{
    // Both ends need the check, as the value is about to index the table: -1 would read before the
    // first row and 96 past the last. Both get the general text, while 0 and 95 are still looked
    // up.
    if (result < 0 || result > 95)
        return "Unknown error.";
    // The index is between 0 and 95 here, which the static_assert above matches to the table's
    // size.
    return kKitErrorTexts[result].text;
}

} // namespace soundkit
