/* Renders one pass of a Zelk song to standard output as raw 16-bit mono
 * samples at 44,100 Hz, ready for a player:
 *
 *     render_raw SONG.zlk | aplay -q -f S16_LE -r 44100 -c 1
 *
 * Build: cc render_raw.c $(pkg-config --cflags --libs zelk) -o render_raw
 */
#include <zelk/zelk.h>

#include <stdio.h>
#include <stdlib.h>

static unsigned char bytes[1 << 20]; /* songs are far smaller */

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: render_raw SONG.zlk > OUT.raw\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    size_t size = fread(bytes, 1, sizeof bytes, file);
    fclose(file);

    char error[256];
    zelk_song* song = zelk_open(bytes, size, error, sizeof error);
    if (!song) {
        fprintf(stderr, "%s: %s\n", argv[1], error);
        return 1;
    }
    int16_t samples[4096];
    int frames;
    while ((frames = zelk_render_s16(song, samples, 4096)) > 0) {
        fwrite(samples, sizeof samples[0], (size_t)frames, stdout);
    }
    zelk_close(song);
    return frames < 0 ? 1 : 0;
}
