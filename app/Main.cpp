// The music disk's entry point: it takes no options.
#include "app/MusicDisk.h"

int main()
{
    return RunMusicDisk();
}
