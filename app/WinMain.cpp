// The music disk's entry point as a Windows program without a console; it
// takes no options.
#include "app/MusicDisk.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return RunMusicDisk();
}
