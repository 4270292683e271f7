#pragma once
// The process-wide GL function table: every GL call of the device goes
// through gGL (gGL.BindTexture(...)), never through a linked GL symbol, so
// that tests can count, time, record or replace calls by swapping the loader
// the table is filled from. Main (rendering) thread only.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1 // the prototypes only give the table its types
#endif
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include "Runtime/GfxDevice/GLES/GLESFunctionList.h"

struct GLESFunctions
{
#define GLES_SLOT(Name) decltype(&::gl##Name) Name = nullptr;
#define GLES_EXTENSION_SLOT(Name, extensions) GLES_SLOT(Name)
    GLES_FUNCTIONS_CORE2(GLES_SLOT)
    GLES_FUNCTIONS_CORE3(GLES_SLOT)
    GLES_FUNCTIONS_EXTENSION(GLES_EXTENSION_SLOT)
#undef GLES_EXTENSION_SLOT
#undef GLES_SLOT
};

extern GLESFunctions gGL;

// One index per GL name the table knows (its slots, then the aliases).
enum GLFunctionIndex : int
{
#define GLES_INDEX(Name, ...) kGLFunction_##Name,
    GLES_FUNCTIONS_CORE2(GLES_INDEX)
    GLES_FUNCTIONS_CORE3(GLES_INDEX)
    GLES_FUNCTIONS_EXTENSION(GLES_INDEX)
    GLES_FUNCTIONS_ALIAS(GLES_INDEX)
#undef GLES_INDEX
    kGLFunctionCount
};

// "glBindTexture" for kGLFunction_BindTexture; null outside the range.
const char* GetGLFunctionName(int index);
// The index of a GL name, -1 when the table does not know it.
int FindGLFunctionIndex(const char* name);

// Where entry points come from: name -> function or null. The default is the
// platform's (EGL) lookup. Returns the previous loader; null restores the default.
typedef void* (*GLProcLoader)(const char* name);
GLProcLoader SetGLProcLoader(GLProcLoader loader);

// Fills the table for a context of the given level (2 or 3): the ES 2.0
// functions, the ES 3.0 ones on level 3 (null on level 2), the extension
// slots null. InitGLES2ExtensionFunctions and InitGLES3ExtensionFunctions
// call it; ReloadGLESFunctions repeats the last fill (a new loader, a new
// context) including the extension slots.
void LoadGLESFunctions(int level);
void ReloadGLESFunctions();
// The level of the last fill, 0 before any.
int GetGLESFunctionsLevel();

// Whether name occurs as a whole blank-separated word of the extension
// string. The string is read (and copied) once per context; a missing string
// answers false and is asked for again next time. A null, empty or
// blank-holding name is never supported.
bool IsGLExtensionSupported(const char* name);
// Forgets the copied extension string (a new context, a replaced GetString).
void ForgetGLExtensionString();

// An entry point by name, null when absent: an ES 2.0 name; an ES 3.0 name on
// a level-3 table; an extension name of the table whose extension is present.
// The platform's lookup answers every name, so presence is decided here.
void* GetGLProcAddress(const char* name);

// Fill the extension slots by the rules of each level (after LoadGLESFunctions):
// level 2 finds queries and buffer mapping under their plain name or with the
// suffixes KHR, OES, EXT, NV, program binaries under their OES names;
// level 3 takes the ES 3.0 functions. The multisample slots stay null (the
// capability code fills them).
void InitGLES2ExtensionFunctions();
void InitGLES3ExtensionFunctions();

// Level 2's multisample entry points: the APPLE pair with its extension, and
// the render-to-texture pair with the IMG extension (preferred) or the EXT
// one; a pair lacking one function is left null. Answers which were found.
enum GLES2MultisampleKind : int
{
    kGLES2MultisampleNone = 0,
    kGLES2MultisampleApple = 1,
    kGLES2MultisampleIMG = 2,
    kGLES2MultisampleEXT = 4,
};
GLES2MultisampleKind InitGLES2MultisampleFunctions();
