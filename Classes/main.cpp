#include <cstdio>
#include "Runtime/Core/Log/Log.h"

int main(int argc, char** argv)
{
    PrintConsole("Velmo engine core\n");
    return 0;
}
